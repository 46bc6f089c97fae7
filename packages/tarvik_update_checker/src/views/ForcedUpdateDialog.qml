import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Tarvik.UpdateChecker

// The update-required dialog: modal, and neither a tap outside, Escape nor back closes it.
Dialog {
    id: dialog
    objectName: "forcedUpdateDialog"
    required property UpdateBannerState model

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(parent ? parent.width - 48 : 420, 420)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: model.dialogTitle

    onClosed: model.dialogClosed()

    contentItem: ColumnLayout {
        spacing: 12
        Label {
            text: dialog.model.dialogText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Label {
            objectName: "dialogError"
            visible: text !== ""
            text: dialog.model.dialogError
            textFormat: Text.PlainText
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
            Button {
                objectName: "dialogButton"
                visible: !dialog.model.downloading
                highlighted: true
                font.capitalization: Font.MixedCase
                text: dialog.model.dialogButtonLabel
                onClicked: dialog.model.performUpdate()
            }
            Label {
                objectName: "dialogProgress"
                visible: dialog.model.downloading
                text: dialog.model.dialogProgressText
            }
        }
    }
}
