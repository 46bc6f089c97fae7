import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// A round icon button with a tooltip; the tooltip is also its accessible name.
AbstractButton {
    id: root
    property string iconName
    property string toolTip
    property real iconSize: 24
    property bool compact: false
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    property color color: theme.iconColor
    readonly property real radius: width / 2

    implicitWidth: compact ? 32 : 40
    implicitHeight: implicitWidth
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.role: Accessible.Button
    // Enter acts as Space does.
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.name: toolTip

    contentItem: Icon {
        name: root.iconName
        size: root.compact ? 20 : root.iconSize
        color: root.color
        opacity: root.enabled ? 1 : 0.38
    }
    background: Rectangle {
        radius: width / 2
        color: root.color
        opacity: root.pressed ? 0.16 : (root.hovered || root.visualFocus ? 0.08 : 0)
        FocusRing { target: root }
    }
    KitToolTip {
        visible: root.toolTip !== "" && (root.hovered || root.visualFocus)
        text: root.toolTip
    }
}
