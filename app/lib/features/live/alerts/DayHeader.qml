import QtQuick
import Vantorel.Ui

// The heading of one day's group: the label in capitals, letter-spaced, in the muted colour.
Item {
    id: root
    property string label
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitHeight: text.implicitHeight + 20
    implicitWidth: text.implicitWidth
    Accessible.role: Accessible.Heading
    Accessible.name: label

    Text {
        id: text
        objectName: "dayHeading"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 8
        text: root.label.toUpperCase()
        textFormat: Text.PlainText
        Accessible.ignored: true  // the heading above reads the label as written
        elide: Text.ElideRight
        color: root.theme.mutedText
        font.family: root.theme.labelLarge.family
        font.pixelSize: root.theme.labelLarge.pixelSize
        font.weight: root.theme.labelLarge.weight
        font.letterSpacing: 1.1
    }
}
