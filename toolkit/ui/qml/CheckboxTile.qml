import QtQuick
import Vantorel.Ui

// A list row with a check box before its texts; clicks ask for the other value via `toggled`.
ListTile {
    id: root
    checkable: false  // `checked` is set by the owner
    signal toggled(bool value)
    accessibleRole: Accessible.CheckBox
    accessibleChecked: checked
    // ListTile's Loader loads this component, and a Loader cannot load a bound one in Qt 6.4.
    leading: Component { KitCheckbox { checked: root.checked; enabled_: root.enabled } } // qmllint disable unqualified
    onClicked: toggled(!checked)
}
