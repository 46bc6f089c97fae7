import QtQuick
import Vantorel.Ui

// A small check mark and "Watched" in the muted colour.
Row {
    id: root
    property string text
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    spacing: 4
    Icon {
        anchors.verticalCenter: parent.verticalCenter
        name: "check"
        size: 14
        color: root.theme.onSurfaceVariant
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        Accessible.ignored: true  // the upload row it sits in reads the text
        font: root.theme.bodySmall
        color: root.theme.onSurfaceVariant
    }
}
