import QtQuick
import Vantorel.Ui as Ui

// A channel's round picture (radius 22) or the person icon; a live channel has a red dot with
// a ring in the surface colour on its lower right.
Item {
    id: root
    property string source
    property bool live: false
    readonly property Ui.UiTheme theme: Ui.Theme.of(root, Ui.Theme.current)
    implicitWidth: 44
    implicitHeight: 44
    Accessible.ignored: true

    Ui.Avatar {
        anchors.fill: parent
        radius: 22
        source: root.source
    }
    Rectangle {
        objectName: "liveDot"
        visible: root.live
        width: 14
        height: 14
        radius: 7
        x: parent.width - width
        y: parent.height - height
        color: "red"
        border.width: 2
        border.color: root.theme.surface
    }
}
