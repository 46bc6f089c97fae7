import QtQuick

// A Text that is always plain text: markup in what it shows stays visible as characters and is
// never read as rich text or as a link. Every text that can come from outside (the back end,
// an account, an update manifest) is shown through it or through PlainLabel; scripts/test
// refuses a Text or Label in the product's QML that fixes no format, and a PlainText or
// PlainLabel that sets one.
// It is on the accessibility bus as static text named by what it shows (a plain Text is not);
// a heading or an alert sets its own Accessible.role, and a text that a row or a control already
// reads sets Accessible.ignored.
Text {
    textFormat: Text.PlainText
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
