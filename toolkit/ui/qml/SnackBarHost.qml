import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// Shows the process's snack bars (SnackBars) one at a time at the bottom of the window, each
// for its duration. The bar lives in the window's overlay above every popup, so it is seen over
// an open sheet or dialog too; it takes no input, so it never blocks what lies under it.
Item {
    id: root
    readonly property UiTheme theme: Theme.current
    // The layer the bar is drawn in: the window's overlay once the host is in a window.
    readonly property Item barLayer: Window.window ? Overlay.overlay as Item : root

    Item {
        id: area
        parent: root.barLayer
        anchors.fill: parent
        // Above the popups of the overlay (they stack from 0 upwards, by their z).
        z: 1e7

        Rectangle {
            id: bar
            objectName: "snackBar"
            visible: SnackBars.active
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            width: Math.min(parent.width - 24, Math.max(344, label.implicitWidth + 32))
            height: Math.max(48, label.implicitHeight + 28)
            radius: 4
            color: root.theme.snackBarBackground
            Accessible.role: Accessible.AlertMessage
            Accessible.name: SnackBars.text
            Elevation { level: 3; radius: 4 }
            PlainText {
                id: label
                objectName: "snackBarText"
                anchors.verticalCenter: parent.verticalCenter
                x: 16
                width: parent.width - 32
                text: SnackBars.text
                wrapMode: Text.Wrap
                color: root.theme.snackBarForeground
                font: root.theme.bodyMedium
                Accessible.ignored: true
            }
        }
    }
    Timer {
        id: timer
        interval: SnackBars.durationMs
        running: SnackBars.active
        // A new bar (serial) restarts the time.
        property int serial: SnackBars.serial
        onSerialChanged: if (SnackBars.active) restart()
        onTriggered: SnackBars.dismissCurrent()
    }
}
