import QtQuick
import QtQuick.Controls
import Vantorel.Ui

// A modal sheet from the bottom edge with a drag handle; tapping outside, Escape or dragging
// it down closes it. It is as tall as its content needs (at most 90% of the window).
Popup {
    id: root
    default property alias content: body.data
    readonly property UiTheme theme: Theme.of(root.parent, Theme.current)
    readonly property real windowHeight: parent ? parent.height : 0
    readonly property real windowWidth: parent ? parent.width : 0
    property real maxWidth: 640
    modal: true
    dim: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0
    width: Math.min(windowWidth, maxWidth)
    x: (windowWidth - width) / 2
    height: Math.min(windowHeight * 0.9, handleArea.height + body.childrenRect.height + 24)
    y: windowHeight - height + dragOffset
    property real dragOffset: 0
    onOpened: dragOffset = 0
    onAboutToShow: focusOnClose = parent && parent.Window.window ? parent.Window.window.activeFocusItem : null
    // Closing (Escape too) gives the keyboard focus back to what had it when this opened.
    property Item focusOnClose: null
    onClosed: if (focusOnClose) { focusOnClose.forceActiveFocus(); focusOnClose = null }

    enter: Transition { NumberAnimation { property: "dragOffset"; from: root.height; to: 0; duration: 180 } }
    exit: Transition { NumberAnimation { property: "dragOffset"; to: root.height; duration: 150 } }

    background: Rectangle {
        color: root.theme.sheetBackground
        radius: root.theme.sheetRadius
        Rectangle { // square bottom corners
            anchors.bottom: parent.bottom; width: parent.width; height: parent.radius; color: parent.color
        }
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
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onTranslationChanged: root.dragOffset = Math.max(0, translation.y)
                onActiveChanged: if (!active) {
                    if (root.dragOffset > root.height / 4) root.close()
                    else root.dragOffset = 0
                }
            }
        }
        Item {
            id: body
            anchors.top: handleArea.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
        }
    }
}
