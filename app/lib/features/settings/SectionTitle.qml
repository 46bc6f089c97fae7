import QtQuick
import Vantorel.Ui

// The title of a group of settings.
Item {
    id: root
    property string text
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitHeight: label.implicitHeight + 16
    implicitWidth: label.implicitWidth + 32
    Accessible.role: Accessible.Heading
    Accessible.name: text

    PlainText {
        id: label
        x: 16
        width: parent.width - 32
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        Accessible.ignored: true  // the heading above reads it
        elide: Text.ElideRight
        color: root.theme.primary
        font: root.theme.titleSmall
    }
}
