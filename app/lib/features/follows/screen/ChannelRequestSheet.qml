import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Follows

// One opening of the request sheet, with its own state and text field.
ModalBottomSheet {
    id: root
    objectName: "channelRequestSheet"
    readonly property alias sheetState: sheetState
    readonly property alias field: field

    ChannelRequestSheetState {
        id: sheetState
        onCloseRequested: root.close()
    }

    onOpened: field.field.forceActiveFocus()
    onClosed: sheetState.markClosed()

    ColumnLayout {
        spacing: 12
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 24
        anchors.rightMargin: 24

        Text {
            Layout.fillWidth: true
            text: sheetState.title
            textFormat: Text.PlainText
            font: root.theme.titleLarge
            color: root.theme.titleLargeColor
            wrapMode: Text.Wrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            Layout.fillWidth: true
            text: sheetState.intro
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            wrapMode: Text.WordWrap
            font: root.theme.bodyMedium
            color: root.theme.mutedText
        }
        OutlinedTextField {
            id: field
            objectName: "channelField"
            Layout.fillWidth: true
            Layout.topMargin: 8
            label: sheetState.fieldLabel
            hint: sheetState.fieldHint
            prefixIconName: "alternate_email"
            errorText: sheetState.errorText
            onAccepted: sheetState.send(field.text)
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            FilledButton {
                objectName: "sendButton"
                text: sheetState.buttonText
                iconName: sheetState.buttonIcon
                busy: sheetState.sending
                enabled: !sheetState.sending
                onClicked: sheetState.send(field.text)
            }
        }
        // Keeps the content above an on-screen keyboard.
        Item { implicitHeight: sheetState.keyboardHeight }
    }
}
