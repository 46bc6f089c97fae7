import QtQuick
import Vantorel.Ui

// A section's label in upper case, in the muted colour.
Text {
    id: root
    property string label
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    text: label
    textFormat: Text.PlainText
    topPadding: 6
    bottomPadding: 10
    font.family: theme.labelLarge.family
    font.pixelSize: theme.labelLarge.pixelSize
    font.weight: theme.labelLarge.weight
    font.letterSpacing: 1.1
    color: theme.onSurfaceVariant
    Accessible.role: Accessible.Heading
    Accessible.name: label
}
