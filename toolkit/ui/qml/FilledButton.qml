import QtQuick
import Vantorel.Ui

// A filled button (see KitButton).
KitButton { variant: "filled" }
