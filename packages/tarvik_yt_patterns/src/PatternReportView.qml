import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.YtPatterns

// The sections' components are loaded by a Loader, which in Qt 6.4 cannot load a bound component
// (pragma ComponentBehavior: Bound); so they and the delegates reach the view through its id.
// qmllint disable unqualified

// Lays out a PatternReport: status chips, the window control, the sections in the order the
// report gives them. Every text and rule comes from the report.
ColumnLayout {
    id: root
    required property PatternReport report

    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property bool dark: theme.dark
    readonly property color onSurface: theme.onSurface
    readonly property color onSurfaceVariant: theme.onSurfaceVariant
    readonly property color surfaceHighest: theme.surfaceContainerHighest
    readonly property color chipColor: Qt.rgba(surfaceHighest.r, surfaceHighest.g, surfaceHighest.b, 0.4)
    readonly property color pageColor: theme.pageBackground
    readonly property string fontFamily: theme.fontFamily

    spacing: 0

    Binding { target: root.report; property: "dark"; value: root.dark }

    component SmallBody: PlainLabel {
        font: root.theme.bodySmall
        color: root.onSurfaceVariant
        wrapMode: Text.Wrap
    }

    // Status strip.
    Flow {
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: root.report.chips
            delegate: Rectangle {
                id: chip
                required property patternStatusChip modelData
                objectName: "statusChip"
                radius: 10
                color: root.chipColor
                width: chipColumn.implicitWidth + 24
                height: chipColumn.implicitHeight + 14
                Column {
                    id: chipColumn
                    anchors.centerIn: parent
                    spacing: 2
                    PlainLabel {
                        text: chip.modelData.label
                        font: root.theme.labelSmall
                        color: root.onSurfaceVariant
                    }
                    PlainLabel {
                        text: chip.modelData.value
                        font.family: root.theme.titleSmall.family
                        font.pixelSize: root.theme.titleSmall.pixelSize
                        font.weight: Font.Bold
                        color: root.onSurface
                    }
                }
            }
        }
    }

    // Window control: a two-segment single choice without a check mark.
    SegmentedButton {
        Layout.topMargin: 14
        Layout.bottomMargin: 4
        segments: root.report.windowLabels
        currentIndex: root.report.windowIndex
        showCheckmark: false
        onSelected: index => root.report.pickWindow(index)
    }

    Repeater {
        model: root.report.sections
        delegate: Loader {
            required property patternSection modelData
            readonly property patternSection section: modelData
            Layout.fillWidth: true
            sourceComponent: {
                switch (modelData.kind) {
                case PatternSectionKind.Heading: return headingComponent
                case PatternSectionKind.Note: return noteComponent
                case PatternSectionKind.Heatmap: return heatmapComponent
                case PatternSectionKind.RampLegend: return rampComponent
                case PatternSectionKind.OverlayLegend: return overlayComponent
                case PatternSectionKind.Placeholder: return placeholderComponent
                case PatternSectionKind.Timeline: return timelineComponent
                }
                return null
            }
        }
    }

    Component {
        id: headingComponent
        PlainLabel {
            topPadding: 20
            bottomPadding: 6
            text: section.text
            wrapMode: Text.Wrap
            font.family: root.theme.titleSmall.family
            font.pixelSize: root.theme.titleSmall.pixelSize
            font.weight: Font.Bold
            color: root.onSurface
        }
    }

    Component {
        id: noteComponent
        SmallBody {
            topPadding: 6
            text: section.text
        }
    }

    Component {
        id: heatmapComponent
        LiveHeatmapView {
            counts: section.counts
            slotClasses: section.slotClasses
            overlay: section.overlay
            dark: root.dark
            labelColor: root.onSurfaceVariant
            pageColor: root.pageColor
            emptyOutlineColor: root.theme.dividerColor
            fontFamily: root.fontFamily
        }
    }

    Component {
        id: rampComponent
        Item {
            implicitHeight: rampRow.implicitHeight + 6
            Row {
                id: rampRow
                y: 6
                spacing: 6
                SmallBody { text: root.report.rampFewerText; anchors.verticalCenter: parent.verticalCenter }
                Row {
                    spacing: 2
                    anchors.verticalCenter: parent.verticalCenter
                    Repeater {
                        model: root.report.rampColors
                        delegate: Rectangle {
                            required property color modelData
                            width: 16
                            height: 10
                            radius: 2
                            color: modelData
                        }
                    }
                }
                SmallBody { text: root.report.rampMoreText; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    Component {
        id: overlayComponent
        Item {
            implicitHeight: keys.implicitHeight + 8
            Flow {
                id: keys
                y: 8
                width: parent.width
                spacing: 14
                Repeater {
                    model: root.report.overlayKeys
                    delegate: Row {
                        id: overlayKey
                        required property patternOverlayKey modelData
                        spacing: 6
                        Rectangle {
                            width: 13
                            height: 13
                            radius: 3
                            color: overlayKey.modelData.color
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        SmallBody {
                            text: overlayKey.modelData.label
                            wrapMode: Text.NoWrap
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
        }
    }

    Component {
        id: placeholderComponent
        Item {
            implicitHeight: box.height + 20
            Rectangle {
                id: box
                objectName: "learningPlaceholder"
                y: 20
                width: parent.width
                height: placeholderColumn.implicitHeight + 40
                radius: 12
                color: root.chipColor
                Column {
                    id: placeholderColumn
                    anchors.centerIn: parent
                    width: parent.width - 40
                    spacing: 8
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "timeline"
                        size: 32
                        color: root.onSurfaceVariant
                    }
                    PlainLabel {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: section.text
                        wrapMode: Text.Wrap
                        font: root.theme.titleSmall
                        color: root.onSurface
                    }
                    SmallBody {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: section.detail
                    }
                }
            }
        }
    }

    Component {
        id: timelineComponent
        Column {
            spacing: 0
            Repeater {
                model: section.rows
                delegate: Item {
                    id: timelineRow
                    required property patternTimelineRow modelData
                    width: parent.width
                    implicitHeight: rowLayout.implicitHeight + 12
                    height: implicitHeight
                    RowLayout {
                        id: rowLayout
                        y: 6
                        width: parent.width
                        spacing: 8
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 2
                            name: timelineRow.modelData.icon
                            outlined: timelineRow.modelData.iconOutlined
                            size: 15
                            color: timelineRow.modelData.iconColor
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Layout.alignment: Qt.AlignTop
                            spacing: 2
                            PlainLabel {
                                Layout.fillWidth: true
                                text: timelineRow.modelData.text
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: root.theme.bodyMedium
                                color: root.onSurface
                            }
                            SmallBody {
                                Layout.fillWidth: true
                                visible: timelineRow.modelData.hasDriftLine
                                text: timelineRow.modelData.driftLine
                            }
                        }
                        SmallBody {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            text: timelineRow.modelData.ago
                            wrapMode: Text.NoWrap
                        }
                    }
                }
            }
        }
    }
}
