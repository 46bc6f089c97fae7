import QtQuick
import Vantorel.Ui

// The keyboard-focus outline drawn around the parent.
Rectangle {
    id: root
    // Any item; a `radius` and a `visualFocus` of its own are used when it has them.
    property var target: parent
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    anchors.fill: parent
    anchors.margins: -3
    radius: (target && target.radius !== undefined ? target.radius : 4) + 3
    color: "transparent"
    border.color: theme.focusRing
    border.width: 2
    visible: target && target.visualFocus === true
}
