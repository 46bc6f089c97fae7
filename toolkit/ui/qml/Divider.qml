import QtQuick
import Vantorel.Ui

// A horizontal rule in the theme's divider colour and thickness.
Item {
    id: root
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    property real indent: 0
    implicitHeight: 16
    implicitWidth: 100
    Rectangle {
        x: root.indent
        width: parent.width - root.indent
        anchors.verticalCenter: parent.verticalCenter
        height: root.theme.dividerThickness
        color: root.theme.dividerColor
    }
}
