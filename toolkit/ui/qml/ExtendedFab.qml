import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// The extended floating action button: an icon and a label.
AbstractButton {
    id: root
    property string iconName
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property real radius: theme.fabRadius
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: 56
    implicitWidth: row.implicitWidth + 36
    Accessible.role: Accessible.Button
    // Enter acts as Space does.
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.name: text

    contentItem: Item { // qmllint disable deferred-property-id
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 12
            Icon { name: root.iconName; color: root.theme.fabForeground; anchors.verticalCenter: parent.verticalCenter }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                Accessible.ignored: true  // the button reads it
                color: root.theme.fabForeground
                font: root.theme.labelLarge
            }
        }
    }
    background: Rectangle {
        radius: root.radius
        color: root.theme.fabBackground
        Elevation { level: root.pressed ? 4 : 3; radius: root.radius }
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.theme.fabForeground
            opacity: root.pressed ? 0.12 : (root.hovered ? 0.08 : 0)
        }
        FocusRing { target: root }
    }
}
