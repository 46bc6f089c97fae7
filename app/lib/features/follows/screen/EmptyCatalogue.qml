import QtQuick
import QtQuick.Layouts
import Vantorel.Ui

// The channels screen with an empty catalogue: scrollable, so pull-to-refresh works on it.
Flickable {
    id: root
    property string title
    property string text
    property string buttonLabel
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    signal requestClicked()
    contentWidth: width
    contentHeight: Math.max(height, column.implicitHeight + 120 + 24)
    flickableDirection: Flickable.VerticalFlick

    ColumnLayout {
        id: column
        y: 120
        width: Math.min(480, root.width - 48)
        x: (root.width - width) / 2
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "playlist_add"
            size: 64
            color: root.theme.mutedText
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            font: root.theme.titleLarge
            color: root.theme.titleLargeColor
        }
        Text {
            Layout.fillWidth: true
            text: root.text
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            font: root.theme.bodyMedium
            color: root.theme.mutedText
        }
        FilledButton {
            objectName: "emptyRequestButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 8
            iconName: "add"
            text: root.buttonLabel
            onClicked: root.requestClicked()
        }
    }
}
