pragma ComponentBehavior: Bound
import QtQuick
import Vantorel.Ui

// A list row with a radio mark before its texts; a click chooses it via `chosen`.
ListTile {
    id: root
    property bool selected: false
    signal chosen()
    accessibleRole: Accessible.RadioButton
    accessibleChecked: selected
    leading: Component { KitRadio { checked: root.selected; enabled_: root.enabled } }
    onClicked: chosen()
}
