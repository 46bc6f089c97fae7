import QtQuick
import Vantorel.Ui

// A list row with a radio mark before its texts; a click chooses it via `chosen`.
ListTile {
    id: root
    property bool selected: false
    signal chosen()
    accessibleRole: Accessible.RadioButton
    accessibleChecked: selected
    // ListTile's Loader loads this component, and a Loader cannot load a bound one in Qt 6.4.
    leading: Component { KitRadio { checked: root.selected; enabled_: root.enabled } } // qmllint disable unqualified
    onClicked: chosen()
}
