import QtQuick
import Vantorel.Ui

// A Material icon by name, drawn from the icon font.
Text {
    id: root
    property string name
    property real size: 24
    readonly property var theme: Theme.of(root, Theme.current)
    color: theme.iconColor
    font.family: Icons.family
    font.pixelSize: size
    text: Icons.glyph(name)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    Accessible.ignored: true
}
