import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// A tooltip in the theme's tooltip colours.
ToolTip {
    id: root
    readonly property UiTheme theme: Theme.of(root.parent, Theme.current)
    delay: 500
    contentItem: PlainText {
        text: root.text
        Accessible.ignored: true  // the control it belongs to reads it as its name
        color: root.theme.tooltipForeground
        font: root.theme.bodySmall
    }
    background: Rectangle {
        color: root.theme.tooltipBackground
        radius: 4
    }
}
