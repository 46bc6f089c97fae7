import QtQuick
import Vantorel.Ui
import Tarvik.UpdateChecker

// "TEST BUILD" while the running build is a test build; nothing otherwise.
Item {
    id: badge
    objectName: "testBuildBadge"
    property real margin: 0

    visible: badgeState.shown
    implicitWidth: visible ? pill.width + 2 * margin : 0
    implicitHeight: visible ? pill.height + 2 * margin : 0

    TestBuildBadgeState { id: badgeState }

    Rectangle {
        id: pill
        x: badge.margin
        y: badge.margin
        width: label.implicitWidth + 16
        height: label.implicitHeight + 6
        radius: 6
        color: "#B45309"
        border.color: "#F59E0B"
        border.width: 1

        PlainText {
            id: label
            anchors.centerIn: parent
            text: badgeState.text
            color: "white"
            font.bold: true
            font.pixelSize: 11
            font.letterSpacing: 0.6
        }
    }
}
