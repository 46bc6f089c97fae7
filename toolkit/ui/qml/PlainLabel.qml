import QtQuick
import QtQuick.Controls

// PlainText as a Qt Quick Controls Label: the style's font and foreground colour, always plain
// text (see PlainText.qml).
Label {
    textFormat: Text.PlainText
}
