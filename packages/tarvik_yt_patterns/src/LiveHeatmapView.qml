import QtQuick
import QtQuick.Controls
import Tarvik.YtPatterns

// One week grid with its single tooltip. Narrower than the grid's rows, it clips.
Item {
    id: root
    property var counts: []
    property var slotClasses: null
    property bool overlay: false
    property bool dark: false
    property color labelColor: "#49454F"
    property string fontFamily: ""
    readonly property alias heatmap: heat

    implicitWidth: heat.implicitWidth
    implicitHeight: heat.implicitHeight
    clip: true

    LiveHeatmap {
        id: heat
        width: root.width
        height: implicitHeight
        counts: root.counts
        slotClasses: root.slotClasses
        overlay: root.overlay
        dark: root.dark
        labelColor: root.labelColor
        labelFontFamily: root.fontFamily
    }

    ToolTip {
        parent: heat
        visible: heat.toolTipVisible
        text: heat.toolTipText
        delay: 0
        x: Math.max(0, heat.toolTipX - width / 2)
        y: heat.toolTipY - height - 6
        contentItem: Text {
            text: heat.toolTipText
            textFormat: Text.PlainText
            color: root.dark ? "#1C1B1F" : "#F4EFF4"
            font.pixelSize: 12
            font.family: root.fontFamily
        }
        background: Rectangle {
            radius: 4
            color: root.dark ? "#E6E1E5" : "#313033"
        }
    }
}
