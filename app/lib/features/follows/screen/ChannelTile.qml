pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui

// One channel of the catalogue: avatar (with a live dot), name, the pattern button, the
// subtitle and the live-alert switch; while live alerts are on, the new-video check-box row.
ColumnLayout {
    id: root
    required property string channelId
    required property string title
    required property string subtitle
    required property string avatarUrl
    required property bool live
    // Live alerts on (the channel is enabled).
    required property bool alertsEnabled
    required property bool newVideoEnabled
    required property bool showNewVideo
    property string patternTooltip
    property string newVideoTitle
    property string newVideoSubtitle
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    signal enabledChangeRequested(bool value)
    signal newVideoChangeRequested(bool value)
    signal patternRequested()
    objectName: "channelTile_" + channelId
    spacing: 0

    AbstractButton {
        id: switchTile
        objectName: "liveSwitch"
        Layout.fillWidth: true
        focusPolicy: Qt.StrongFocus
        hoverEnabled: true
        leftPadding: 16
        rightPadding: 16
        topPadding: 8
        bottomPadding: 8
        implicitHeight: Math.max(72, implicitContentHeight + topPadding + bottomPadding)
        // Checkable, so that assistive technology sees a check box; the value shown is always
        // the channel's, set again after each click.
        checkable: true
        checked: root.alertsEnabled
        Accessible.name: root.title
        // Enter acts as Space does.
        Keys.onReturnPressed: if (enabled) clicked()
        Keys.onEnterPressed: if (enabled) clicked()
        Accessible.description: root.subtitle
        // Press and Toggle ask like a click (the default toggle would flip the shown value only).
        Accessible.onPressAction: if (enabled) clicked()
        Accessible.onToggleAction: if (enabled) clicked()
        onClicked: {
            root.enabledChangeRequested(!root.alertsEnabled)
            checked = Qt.binding(() => root.alertsEnabled)
        }

        contentItem: RowLayout {
            spacing: 16
            Item {
                implicitWidth: 40
                implicitHeight: 40
                Layout.alignment: Qt.AlignVCenter
                Avatar {
                    anchors.fill: parent
                    radius: 20
                    source: root.avatarUrl
                }
                Rectangle {
                    objectName: "liveDot"
                    visible: root.live
                    width: 12
                    height: 12
                    radius: 6
                    x: parent.width - width
                    y: parent.height - height
                    color: "red"
                    border.width: 2
                    border.color: root.theme.surface
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    PlainText {
                        objectName: "tileTitle"
                        Layout.fillWidth: true
                        text: root.title
                        Accessible.ignored: true  // the switch reads name and subtitle
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: root.theme.onSurface
                        font: root.theme.bodyLarge
                    }
                    IconButton {
                        objectName: "patternButton"
                        compact: true
                        iconName: "insights"
                        toolTip: root.patternTooltip
                        Accessible.description: root.title
                        onClicked: root.patternRequested()
                    }
                }
                PlainText {
                    objectName: "tileSubtitle"
                    Layout.fillWidth: true
                    text: root.subtitle
                    Accessible.ignored: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: root.theme.mutedText
                    font: root.theme.bodyMedium
                }
            }
            KitSwitch {
                Layout.alignment: Qt.AlignVCenter
                checked: root.alertsEnabled
            }
        }
        background: Rectangle {
            color: root.theme.onSurface
            opacity: switchTile.pressed ? 0.12 : (switchTile.hovered || switchTile.visualFocus ? 0.06 : 0)
            Rectangle {
                anchors.fill: parent
                color: "transparent"
                border.color: root.theme.focusRing
                border.width: 2
                visible: switchTile.visualFocus
            }
        }
    }

    CheckboxTile {
        objectName: "newVideoCheckbox"
        Layout.fillWidth: true
        visible: root.showNewVideo
        dense: true
        leadingIndent: 72
        title: root.newVideoTitle
        subtitle: root.newVideoSubtitle
        checked: root.newVideoEnabled
        Accessible.description: root.title + ": " + root.newVideoSubtitle
        onToggled: value => root.newVideoChangeRequested(value)
    }
}
