import QtQuick

// Scrolls `flickable` so that the item with the keyboard focus, when it lies inside it, is
// fully in view (Tab moves through rows below the visible part).
Item {
    id: root
    property Flickable flickable
    property real margin: 8
    visible: false

    function reveal(item) {
        if (!item || !flickable)
            return
        let p = item
        while (p && p !== flickable.contentItem)
            p = p.parent
        if (!p)
            return
        const top = item.mapToItem(flickable.contentItem, 0, 0).y
        const bottom = top + item.height
        const viewTop = flickable.contentY
        const viewBottom = viewTop + flickable.height
        if (top - margin < viewTop)
            flickable.contentY = Math.max(flickable.originY - flickable.topMargin, top - margin)
        else if (bottom + margin > viewBottom)
            flickable.contentY = bottom + margin - flickable.height
    }

    Connections {
        target: root.Window.window
        function onActiveFocusItemChanged() { root.reveal(root.Window.window.activeFocusItem) }
    }
}
