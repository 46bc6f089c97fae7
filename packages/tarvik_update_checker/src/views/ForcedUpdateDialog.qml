import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tarvik.UpdateChecker
import Vantorel.Ui

// The update-required dialog: modal, and neither a tap outside, Escape nor back closes it.
Dialog {
    id: dialog
    objectName: "forcedUpdateDialog"
    required property UpdateBannerState model
    // A popup in the overlay inherits nothing from the page: it takes the current theme itself.
    readonly property UiTheme theme: Theme.current
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.accent: theme.primary
    Material.primary: theme.primary
    Material.foreground: theme.onSurface
    Material.background: theme.dialogBackground
    background: Rectangle { color: dialog.theme.dialogBackground; radius: dialog.theme.dialogRadius }
    // The title without a background of its own, so the rounded corners show.
    // A PlainText: a Label keeps the label role whatever Accessible.role says.
    header: PlainText {
        objectName: "dialogTitle"
        text: dialog.title
        Accessible.role: Accessible.Heading
        wrapMode: Text.Wrap
        padding: 24
        bottomPadding: 0
        font.bold: true
        font.pixelSize: 16
        color: dialog.theme.onSurface
    }

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: model.dialogTitle

    onClosed: model.dialogClosed()

    contentItem: ColumnLayout {
        spacing: 12
        PlainLabel {
            text: dialog.model.dialogText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        PlainText {
            objectName: "dialogError"
            visible: text !== ""
            text: dialog.model.dialogError
            Accessible.role: Accessible.AlertMessage
            wrapMode: Text.Wrap
            color: "#C62828"
            Layout.fillWidth: true
        }
    }

    footer: Item {
        implicitHeight: actions.implicitHeight + 16
        RowLayout {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            FilledButton {
                objectName: "dialogButton"
                visible: !dialog.model.downloading
                text: dialog.model.dialogButtonLabel
                onClicked: dialog.model.performUpdate()
            }
            PlainLabel {
                objectName: "dialogProgress"
                visible: dialog.model.downloading
                text: dialog.model.dialogProgressText
            }
        }
    }
}
