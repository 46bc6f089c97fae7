import QtQuick
import Vantorel.Ui

// A outlined button (see KitButton).
KitButton { variant: "outlined" }
