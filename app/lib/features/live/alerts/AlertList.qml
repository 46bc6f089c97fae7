pragma ComponentBehavior: Bound
import QtQuick
import Vantorel.Live.Alerts

// The loaded list: one column per day group, its heading above the group's cards, at most 880
// wide and centred.
Item {
    id: root
    required property AlertsHistoryScreenState screenState
    objectName: "alertList"
    implicitHeight: groupsColumn.implicitHeight + 32

    Column {
        id: groupsColumn
        y: 8
        width: Math.min(root.width - 32, 880)
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 16
        Repeater {
            model: root.screenState.groups
            Column {
                id: group
                required property alertGroupRow row
                objectName: "dayGroup"
                width: groupsColumn.width
                spacing: 8
                DayHeader {
                    width: group.width
                    label: group.row.label
                }
                Repeater {
                    model: group.row.cards
                    AlertCard {
                        required property alertCardRow modelData
                        objectName: "alertCard"
                        width: group.width
                        card: modelData
                        onOpenRequested: root.screenState.open(modelData.index)
                    }
                }
            }
        }
    }
}
