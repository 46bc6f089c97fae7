pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui

// A modal dialog with a title, a text and buttons given as `DialogAction`s in `actions`;
// `actionTriggered(index)` tells which was pressed, then the dialog closes.
Popup {
    id: root
    property string title
    property string text
    property list<DialogAction> actions
    readonly property UiTheme theme: Theme.of(root.parent, Theme.current)
    signal actionTriggered(int index)
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(parent ? parent.width - 48 : 400, 480)
    padding: 24
    closePolicy: Popup.CloseOnEscape
    onAboutToShow: focusOnClose = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    // Closing (Escape too) gives the keyboard focus back to what had it when this opened.
    property Item focusOnClose: null
    onClosed: if (focusOnClose) { focusOnClose.forceActiveFocus(); focusOnClose = null }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }
    background: Rectangle { color: root.theme.dialogBackground; radius: root.theme.dialogRadius }
    contentItem: ColumnLayout {
        spacing: 16
        PlainText {
            Layout.fillWidth: true
            text: root.title
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font: root.theme.headlineSmall
            Accessible.role: Accessible.Heading
        }
        PlainText {
            Layout.fillWidth: true
            text: root.text
            wrapMode: Text.Wrap
            color: root.theme.mutedText
            font: root.theme.bodyMedium
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            Repeater {
                model: root.actions
                KitButton {
                    required property DialogAction modelData
                    required property int index
                    text: modelData.text
                    variant: modelData.variant
                    onClicked: { root.actionTriggered(index); root.close() }
                }
            }
        }
    }
}
