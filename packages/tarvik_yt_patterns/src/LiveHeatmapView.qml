import QtQuick
import QtQuick.Controls
import Vantorel.Ui
import Tarvik.YtPatterns

// One week grid with its single tooltip. Narrower than the grid's rows, it clips.
Item {
    id: root
    property var counts: []
    property var slotClasses: null
    property bool overlay: false
    property bool dark: false
    property color labelColor: "#49454F"
    // The page behind the grid, and the line around empty cells that would blend into it.
    property color pageColor: "transparent"
    property color emptyOutlineColor: "transparent"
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
        pageColor: root.pageColor
        emptyOutlineColor: root.emptyOutlineColor
        labelFontFamily: root.fontFamily
    }

    KitToolTip {
        parent: heat
        visible: heat.toolTipVisible
        text: heat.toolTipText
        delay: 0
        x: Math.max(0, heat.toolTipX - width / 2)
        y: heat.toolTipY - height - 6
    }
}
