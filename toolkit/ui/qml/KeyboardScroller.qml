pragma ComponentBehavior: Bound
import QtQuick

// Keyboard scrolling of `flickable`: the item with the keyboard focus, when it lies inside it, is
// scrolled fully into view (Tab moves through rows below the visible part), and handleKey moves
// it with the scroll keys (Up/Down by 48, Page Up/Down by 90 % of the view, Home and End) for the
// screen's Keys.onPressed. Scrolling stays within the content and its margins.
Item {
    id: root
    property Flickable flickable
    // Room kept above and below the revealed item.
    property real margin: 8
    // The height of the view's lower edge that a floating control covers (a button over the
    // list): the revealed item is kept above it.
    property real coveredBelow: 0
    // Whether Home and End are scroll keys too.
    property bool homeAndEnd: true
    // Whether the focused item is scrolled into view.
    property bool revealsFocus: true
    visible: false

    function scrollTo(y) {
        const f = root.flickable
        const minY = f.originY - f.topMargin
        const maxY = Math.max(minY, f.originY + f.contentHeight + f.bottomMargin - f.height)
        f.contentY = Math.max(minY, Math.min(maxY, y))
    }

    function scrollBy(dy) {
        if (root.flickable)
            root.scrollTo(root.flickable.contentY + dy)
    }

    function reveal(item) {
        const f = root.flickable
        if (!item || !f)
            return
        let p = item
        while (p && p !== f.contentItem)
            p = p.parent
        if (!p)
            return
        const top = item.mapToItem(f.contentItem, 0, 0).y
        const bottom = top + item.height
        if (top - root.margin < f.contentY)
            root.scrollTo(top - root.margin)
        else if (bottom + root.margin > f.contentY + f.height - root.coveredBelow)
            root.scrollTo(bottom + root.margin - f.height + root.coveredBelow)
    }

    // Scrolls for a scroll key and accepts it; leaves any other key alone.
    function handleKey(event) {
        const f = root.flickable
        if (!f)
            return
        if (event.key === Qt.Key_Down)
            root.scrollBy(48)
        else if (event.key === Qt.Key_Up)
            root.scrollBy(-48)
        else if (event.key === Qt.Key_PageDown)
            root.scrollBy(f.height * 0.9)
        else if (event.key === Qt.Key_PageUp)
            root.scrollBy(-f.height * 0.9)
        else if (root.homeAndEnd && event.key === Qt.Key_Home)
            root.scrollTo(f.originY - f.topMargin)
        else if (root.homeAndEnd && event.key === Qt.Key_End)
            root.scrollBy(f.contentHeight)
        else
            return
        event.accepted = true
    }

    Connections {
        target: root.Window.window
        enabled: root.revealsFocus
        function onActiveFocusItemChanged() { root.reveal(root.Window.window.activeFocusItem) }
    }
}
