import QtQuick
import Vantorel.Ui

// A Material icon by name, drawn from the icon font (`outlined`: from its outlined variant).
PlainText {
    id: root
    property string name
    property bool outlined: false
    property real size: 24
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    color: theme.iconColor
    font.family: outlined ? Icons.outlinedFamily : Icons.family
    font.pixelSize: size
    text: Icons.glyph(name)
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    width: size
    height: size
    Accessible.ignored: true
}
