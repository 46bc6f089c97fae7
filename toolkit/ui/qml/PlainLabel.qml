import QtQuick
import QtQuick.Controls

// PlainText as a Qt Quick Controls Label: the style's font and foreground colour, always plain
// text, on the accessibility bus in the same way (see PlainText.qml).
Label {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
