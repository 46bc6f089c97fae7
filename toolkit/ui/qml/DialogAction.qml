import QtQml

// One button of a KitDialog: its text and its KitButton variant.
QtObject {
    property string text
    property string variant: "text"
}
