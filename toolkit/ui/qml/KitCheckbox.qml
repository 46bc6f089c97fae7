import QtQuick
import Vantorel.Ui

// The check-box graphic; tiles own the interaction.
Item {
    id: root
    property bool checked: false
    property bool enabled_: true
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitWidth: 18
    implicitHeight: 18
    Accessible.ignored: true
    Rectangle {
        anchors.fill: parent
        radius: 2
        opacity: root.enabled_ ? 1 : 0.38
        color: root.checked ? root.theme.toggleActive : "transparent"
        border.width: root.checked ? 0 : 2
        border.color: root.theme.onSurfaceVariant
        Icon {
            anchors.centerIn: parent
            visible: root.checked
            name: "check"
            size: 16
            color: root.theme.toggleActiveForeground
        }
    }
}
