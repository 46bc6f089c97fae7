import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// A modal sheet that opens at `initialFraction` of the window's height and can be dragged
// between `minFraction` (dragging below closes it) and `maxFraction`. Put a scrolling list inside.
Popup {
    id: root
    default property alias content: body.data
    property real initialFraction: 0.7
    property real minFraction: 0.25
    property real maxFraction: 1.0
    property real fraction: initialFraction
    readonly property UiTheme theme: Theme.of(root.parent, Theme.current)
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real windowWidth: parent ? parent.width : 0
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(windowWidth, 640)
    x: (windowWidth - width) / 2
    height: windowHeight * fraction
    y: windowHeight - height
    onAboutToShow: {
        fraction = initialFraction
        focusOnClose = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    }
    // Closing (Escape too) gives the keyboard focus back to what had it when this opened.
    property Item focusOnClose: null
    onClosed: if (focusOnClose) { focusOnClose.forceActiveFocus(); focusOnClose = null }

    background: Rectangle {
        color: root.theme.sheetBackground
        radius: root.theme.sheetRadius
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color }
    }
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.32) }

    contentItem: Item { // qmllint disable deferred-property-id
        Item {
            id: handleArea
            width: parent.width
            height: 36
            Rectangle {
                anchors.centerIn: parent
                width: 32; height: 4; radius: 2
                color: root.theme.dragHandleColor
            }
            DragHandler {
                id: drag
                target: null
                xAxis.enabled: false
                property real startFraction: 0
                onActiveChanged: {
                    if (active) {
                        startFraction = root.fraction
                    } else if (root.fraction < root.minFraction) {
                        root.close()
                    }
                }
                onTranslationChanged: if (active && root.windowHeight > 0)
                    root.fraction = Math.min(root.maxFraction, Math.max(0.05, startFraction - translation.y / root.windowHeight))
            }
        }
        Item {
            id: body
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
        }
    }
}
