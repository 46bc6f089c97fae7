pragma ComponentBehavior: Bound
import QtQuick

// A soft shadow under a rounded rectangle of the parent's size (level 0 draws nothing).
Item {
    id: root
    property int level: 0
    property real radius: 0
    anchors.fill: parent
    visible: level > 0
    z: -1
    Repeater {
        model: root.level > 0 ? 3 : 0
        Rectangle {
            required property int index
            anchors.fill: parent
            anchors.margins: -(index + 1) * 0.5 * Math.min(root.level, 6) / 3
            anchors.topMargin: -(index) * 0.3
            anchors.bottomMargin: -(index + 1) * Math.min(root.level, 8) * 0.45
            radius: root.radius + (index + 1)
            color: Qt.rgba(0, 0, 0, 0.07 - index * 0.018)
        }
    }
}
