import QtQuick
import Vantorel.Ui

// Pull-to-refresh around a Flickable or ListView (`flickable`). Pulling past the top by
// `threshold` and letting go emits `refreshRequested`; the indicator shows while `refreshing`.
// Empty and error states should be scrolling views too, so that the gesture works on them.
Item {
    id: root
    property Flickable flickable
    property bool refreshing: false
    property bool enabled_: true
    property real threshold: 72
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property real pull: flickable ? Math.max(0, -flickable.verticalOvershoot) : 0
    property bool armed: false
    signal refreshRequested()

    Connections {
        target: root.flickable
        function onVerticalOvershootChanged() {
            if (root.enabled_ && !root.refreshing && root.flickable.dragging && root.pull >= root.threshold)
                root.armed = true
        }
        function onDraggingChanged() {
            if (!root.flickable.dragging && root.armed) {
                root.armed = false
                root.refreshRequested()
            }
        }
    }

    Rectangle {
        id: indicator
        objectName: "refreshIndicator"
        z: 10
        width: 40; height: 40; radius: 20
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.refreshing ? 16 : Math.min(root.pull, root.threshold) - height
        visible: root.refreshing || root.pull > 0
        color: root.theme.surfaceContainerHighest
        border.color: root.theme.outlineVariant
        border.width: 1
        Elevation { level: 2; radius: 20 }
        ProgressRing {
            anchors.centerIn: parent
            size: 24
            strokeWidth: 3
            running: root.refreshing
            rotation: root.refreshing ? 0 : root.pull / root.threshold * 270
        }
    }
}
