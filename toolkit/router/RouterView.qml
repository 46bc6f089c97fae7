import QtQuick
import QtQuick.Controls
import Vantorel.Router

// A StackView that shows a Router's page stack. A page whose address cannot be loaded is shown
// as a plain placeholder page naming its location.
StackView {
    id: view
    property Router router
    property Component placeholder: Component { PlaceholderPage {} }

    function componentFor(entry) {
        const page = entry.page ? entry.page.toString() : ""
        if (page !== "") {
            const c = Qt.createComponent(page)
            if (c.status === Component.Ready)
                return { component: c, properties: entry.properties || {} }
            if (c.status === Component.Error)
                console.warn("RouterView: cannot load " + page + ": " + c.errorString())
        }
        return { component: placeholder, properties: { location: entry.location } }
    }
    function showStack() {
        const entries = router.stackEntries()
        if (entries.length === 0) {
            view.clear(StackView.Immediate)
            return
        }
        const first = componentFor(entries[0])
        if (view.depth === 0)
            view.push(first.component, first.properties, StackView.Immediate)
        else
            view.replace(null, first.component, first.properties, StackView.Immediate)
        for (let i = 1; i < entries.length; ++i) {
            const next = componentFor(entries[i])
            view.push(next.component, next.properties, StackView.Immediate)
        }
    }

    Connections {
        target: view.router
        function onStackReplaced() { view.showStack() }
        function onEntryPushed(entry) {
            const next = view.componentFor(entry)
            view.push(next.component, next.properties)
        }
        function onEntryPopped() { view.pop() }
    }
    Component.onCompleted: {
        if (!router)
            return
        if (router.started)
            showStack()
        else
            router.start()
    }
}
