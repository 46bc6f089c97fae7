import QtQuick
import QtQuick.Layouts
import Vantorel.Ui

// Shown when there is no alert: a history icon, the title and the explanation, centred.
Item {
    id: root
    property string title
    property string text
    property real availableHeight: 0
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitHeight: Math.max(availableHeight, column.implicitHeight + 64)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "history"
            size: 64
            color: root.theme.mutedText
        }
        Text {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font: root.theme.titleMedium
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "emptyText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.theme.mutedText
            font: root.theme.bodyMedium
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
