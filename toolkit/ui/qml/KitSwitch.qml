import QtQuick
import Vantorel.Ui

// The switch graphic (track and thumb); tiles own the interaction.
Item {
    id: root
    property bool checked: false
    property bool enabled_: true
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitWidth: 52
    implicitHeight: 32
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        opacity: root.enabled_ ? 1 : 0.38
        color: root.checked ? root.theme.toggleActive : root.theme.toggleInactiveTrack
        border.width: root.checked ? 0 : 2
        border.color: root.theme.toggleInactiveBorder
        Rectangle {
            readonly property real d: root.checked ? 24 : 16
            width: d; height: d; radius: d / 2
            anchors.verticalCenter: parent.verticalCenter
            x: root.checked ? parent.width - d - 4 : 8
            color: root.checked ? root.theme.toggleActiveForeground : root.theme.toggleInactiveBorder
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
}
