pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Templates as T
import Vantorel.Ui

// A row of segments of which one is selected. `segments`: their texts. Clicking a segment emits `selected(index)`; the owner sets `currentIndex`.
// One outline is drawn over the segments, so that neither an opaque nor a translucent selected
// fill covers or doubles it.
Item {
    id: root
    property var segments: []  // a list of texts (Qt 6.4's qmllint takes no QStringList for a list<string>)
    property int currentIndex: 0
    // A check mark in front of the selected segment's label.
    property bool showCheckmark: true
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    signal selected(int index)
    implicitHeight: 40
    implicitWidth: segRow.implicitWidth
    width: implicitWidth

    Row {
        id: segRow
        height: parent.height
        Repeater {
            model: root.segments
            // A radio button (so assistive tools get that role) whose value the owner holds.
            T.RadioButton {
                id: seg
                required property string modelData
                required property int index
                readonly property string label: modelData
                readonly property bool isSelected: index === root.currentIndex
                readonly property bool first: index === 0
                readonly property bool last: index === root.segments.length - 1
                readonly property real radius: height / 2
                objectName: "segment" + index
                height: root.height
                // With check marks, room for one in every segment, so selecting does not move the others.
                width: segText.implicitWidth + (root.showCheckmark ? 26 + 32 : 48)
                focusPolicy: Qt.StrongFocus
                hoverEnabled: true
                checkable: false
                autoExclusive: false
                checked: isSelected
                Accessible.name: label
                // Enter acts as Space does.
                Keys.onReturnPressed: if (enabled) clicked()
                Keys.onEnterPressed: if (enabled) clicked()
                Accessible.checkable: true
                Accessible.onPressAction: if (enabled) clicked()
                Accessible.onToggleAction: if (enabled) clicked()
                onClicked: root.selected(index)
                background: Item {
                    clip: true
                    Rectangle {
                        // Rounded only at the outer ends.
                        x: seg.first ? 0 : -seg.height
                        width: parent.width + (seg.first ? 0 : seg.height) + (seg.last ? 0 : seg.height)
                        height: parent.height
                        radius: seg.height / 2
                        color: seg.isSelected ? root.theme.segmentSelectedBackground : "transparent"
                        Rectangle {
                            anchors.fill: parent
                            radius: parent.radius
                            color: root.theme.onSurface
                            opacity: seg.pressed ? 0.12 : (seg.hovered ? 0.06 : 0)
                        }
                    }
                    Rectangle {
                        // Between the outline's top and bottom lines, not over them.
                        visible: !seg.last
                        anchors.right: parent.right
                        y: 1
                        width: 1; height: parent.height - 2
                        color: root.theme.segmentBorderColor
                    }
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: seg.height / 2
                        color: "transparent"
                        border.color: root.theme.focusRing
                        border.width: 2
                        visible: seg.visualFocus
                    }
                }
                contentItem: Item { // qmllint disable deferred-property-id
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Icon {
                            visible: seg.isSelected && root.showCheckmark
                            name: "check"
                            size: 18
                            color: root.theme.segmentSelectedForeground
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        PlainText {
                            id: segText
                            anchors.verticalCenter: parent.verticalCenter
                            text: seg.label
                            Accessible.ignored: true  // the segment reads it
                            color: seg.isSelected ? root.theme.segmentSelectedForeground : root.theme.onSurface
                            font: root.theme.labelLarge
                        }
                    }
                }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: "transparent"
        border.color: root.theme.segmentBorderColor
        border.width: 1
    }
}
