import QtQuick
import Vantorel.Ui

// A circular image from an address (https, qrc or file), or a person icon when there is none
// or it cannot be loaded.
Item {
    id: root
    property url source
    property real radius: 20
    property string fallbackIcon: "person"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property bool loaded: image.status === CircleImage.Ready
    implicitWidth: radius * 2
    implicitHeight: radius * 2
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.theme.secondaryContainer
        visible: !root.loaded
        Icon {
            anchors.centerIn: parent
            name: root.fallbackIcon
            size: root.radius * 1.1
            color: root.theme.onSecondaryContainer
        }
    }
    CircleImage {
        id: image
        anchors.fill: parent
        source: root.source
    }
}
