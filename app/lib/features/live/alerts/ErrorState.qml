import QtQuick
import QtQuick.Layouts
import Vantorel.Ui

// Shown when the load failed: an error icon, the title and "Retry". The failure's text is not shown.
Item {
    id: root
    property string title
    property string retryText
    property real availableHeight: 0
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property alias retryButton: retry
    signal retryRequested()
    implicitHeight: Math.max(availableHeight, column.implicitHeight + 64)

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error_outline"
            size: 64
            color: root.theme.error
        }
        Text {
            objectName: "errorTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: root.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: root.theme.onSurface
            font: root.theme.titleMedium
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        FilledButton {
            id: retry
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            iconName: "refresh"
            text: root.retryText
            onClicked: root.retryRequested()
        }
    }
}
