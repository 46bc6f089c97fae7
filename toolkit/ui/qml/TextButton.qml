import QtQuick
import Vantorel.Ui

// A text button (see KitButton).
KitButton { variant: "text" }
