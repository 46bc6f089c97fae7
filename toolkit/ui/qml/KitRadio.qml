import QtQuick
import Vantorel.Ui

// The radio graphic; tiles own the interaction.
Item {
    id: root
    property bool checked: false
    property bool enabled_: true
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitWidth: 20
    implicitHeight: 20
    Accessible.ignored: true
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        opacity: root.enabled_ ? 1 : 0.38
        color: "transparent"
        border.width: 2
        border.color: root.checked ? root.theme.toggleActive : root.theme.onSurfaceVariant
        Rectangle {
            anchors.centerIn: parent
            width: 10; height: 10; radius: 5
            visible: root.checked
            color: root.theme.toggleActive
        }
    }
}
