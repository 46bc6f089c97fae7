import QtQuick
import Vantorel.Ui
import Vantorel.Live.Alerts

// The video's small thumbnail, 72 x 40 with rounded corners. Nothing is drawn while it loads;
// when it cannot be loaded (or there is no usable address) a play icon on a plain box. The box
// takes the page's theme, not the card's, so that the icon stays readable on it.
Item {
    id: root
    property string source
    readonly property UiTheme theme: Theme.current
    readonly property bool failed: source === "" || image.status === CircleImage.Error
    implicitWidth: 72
    implicitHeight: 40
    Accessible.ignored: true

    CircleImage {
        id: image
        objectName: "thumbImage"
        anchors.fill: parent
        cornerRadius: 6
        source: root.source
    }
    Rectangle {
        objectName: "thumbFallback"
        anchors.fill: parent
        radius: 6
        visible: root.failed
        color: root.theme.surfaceContainerHighest
        Icon {
            anchors.centerIn: parent
            name: "play_circle_outline"
            size: 18
            color: root.theme.mutedText
        }
    }
}
