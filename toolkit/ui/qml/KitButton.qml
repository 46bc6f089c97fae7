import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// A button of one of four kinds: "filled", "tonal", "outlined" or "text". The icon slot holds
// an icon, or a small progress indicator while `busy` is on.
AbstractButton {
    id: root
    property string variant: "filled"
    property string iconName
    property bool busy: false
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property real radius: variant === "filled" ? theme.filledButtonRadius : theme.buttonRadius

    readonly property color foregroundColor: !enabled ? theme.disabledForeground
        : variant === "filled" ? theme.filledButtonForeground
        : variant === "tonal" ? theme.tonalButtonForeground
        : variant === "outlined" ? theme.outlinedButtonForeground
        : theme.textButtonForeground
    readonly property color backgroundColor: variant === "filled" ? (enabled ? theme.filledButtonBackground : theme.disabledBackground)
        : variant === "tonal" ? (enabled ? theme.tonalButtonBackground : theme.disabledBackground)
        : "transparent"

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    implicitHeight: 40
    implicitWidth: Math.max(64, row.implicitWidth + leftPadding + rightPadding)
    leftPadding: variant === "text" ? 12 : ((iconName !== "" || busy) ? 16 : 24)
    rightPadding: variant === "text" ? 12 : 24
    Accessible.role: Accessible.Button
    // Enter acts as Space does.
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()
    Accessible.onPressAction: if (enabled) clicked()
    Accessible.name: text

    contentItem: Item { // qmllint disable deferred-property-id
        implicitWidth: row.implicitWidth
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            Item {
                width: 18; height: 18
                anchors.verticalCenter: parent.verticalCenter
                visible: root.busy || root.iconName !== ""
                Icon {
                    anchors.centerIn: parent
                    visible: !root.busy
                    name: root.iconName
                    size: 18
                    color: root.foregroundColor
                }
                ProgressRing {
                    objectName: "buttonProgress"
                    anchors.centerIn: parent
                    visible: root.busy
                    size: 18
                    strokeWidth: 2
                    color: root.foregroundColor
                }
            }
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: root.text
                Accessible.ignored: true  // the button reads it
                color: root.foregroundColor
                font.family: root.theme.fontFamily
                font.pixelSize: root.variant === "filled" ? root.theme.filledButtonLabelSize
                              : root.variant === "text" ? root.theme.textButtonLabelSize : root.theme.labelLarge.pixelSize
                font.weight: root.variant === "filled" ? root.theme.filledButtonLabelWeight
                           : root.variant === "text" ? root.theme.textButtonLabelWeight : root.theme.labelLarge.weight
            }
        }
    }
    background: Rectangle {
        radius: root.radius
        color: root.backgroundColor
        border.width: root.variant === "outlined" ? root.theme.outlinedButtonBorderWidth
                    : root.variant === "filled" ? root.theme.filledButtonBorderWidth : 0
        border.color: root.variant === "outlined" ? (root.enabled ? root.theme.outlinedButtonBorderColor : root.theme.disabledBackground)
                    : root.theme.filledButtonBorderColor
        Rectangle {
            anchors.fill: parent
            radius: parent.radius
            color: root.foregroundColor
            opacity: root.pressed ? 0.12 : (root.hovered ? 0.08 : 0)
        }
        FocusRing { target: root }
    }
}
