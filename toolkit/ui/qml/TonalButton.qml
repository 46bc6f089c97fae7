import QtQuick
import Vantorel.Ui

// A tonal button (see KitButton).
KitButton { variant: "tonal" }
