import QtQuick
import Vantorel.Ui

// A list row with a switch at its end. `checked` shows the value; a click or Space asks for the
// other value through `toggled` (the owner stores it, so a refused change shows the old value).
ListTile {
    id: root
    checkable: false  // `checked` is set by the owner
    signal toggled(bool value)
    accessibleRole: Accessible.CheckBox
    accessibleChecked: checked
    // ListTile's Loader loads this component, and a Loader cannot load a bound one in Qt 6.4.
    trailing: Component { KitSwitch { checked: root.checked; enabled_: root.enabled } } // qmllint disable unqualified
    onClicked: toggled(!checked)
}
