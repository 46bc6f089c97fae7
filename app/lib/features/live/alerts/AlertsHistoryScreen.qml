import QtQuick
import Vantorel.Ui
import Vantorel.Routing
import Vantorel.Live.Alerts

// The recent-alerts page ("/alerts"). Every text and rule is in AlertsHistoryScreenState; the
// body is a pull-to-refresh area over the list, the empty state or the error state, and a
// centred progress indicator (not scrollable) while a load is under way. The body's components are
// loaded by a Loader, which in Qt 6.4 cannot load a bound component (pragma ComponentBehavior:
// Bound): they reach outer ids unbound.
Item {
    id: root
    objectName: "alertsHistoryScreen"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property alias screenState: screenState
    readonly property alias flickable: flick
    focus: true

    AlertsHistoryScreenState { id: screenState }

    Rectangle {
        anchors.fill: parent
        color: root.theme.pageBackground
    }

    AppBar {
        id: bar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: screenState.title
        showBack: AppRouting.router.canPop
        onBackRequested: AppRouting.router.pop()
        IconButton {
            objectName: "refreshButton"
            iconName: "refresh"
            toolTip: screenState.refreshTip
            color: bar.theme.appBarForeground
            onClicked: screenState.refresh()
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        ProgressRing {
            objectName: "loadingIndicator"
            anchors.centerIn: parent
            visible: screenState.status === AlertsHistoryScreenState.Loading
        }

        Flickable {
            id: flick
            objectName: "alertsFlickable"
            anchors.fill: parent
            visible: screenState.status !== AlertsHistoryScreenState.Loading
            interactive: visible
            flickableDirection: Flickable.VerticalFlick
            contentWidth: width
            contentHeight: content.height

            Loader {
                id: content
                width: flick.width
                sourceComponent: screenState.status === AlertsHistoryScreenState.Failed ? errorView
                               : screenState.status === AlertsHistoryScreenState.Empty ? emptyView
                               : screenState.status === AlertsHistoryScreenState.Loaded ? listView : null
            }
        }

        PullToRefresh {
            anchors.fill: parent
            flickable: flick
            refreshing: screenState.refreshing
            onRefreshRequested: screenState.pullRefresh()
        }
    }

    Component {
        id: errorView
        ErrorState {
            objectName: "errorState"
            width: flick.width // qmllint disable unqualified
            availableHeight: flick.height // qmllint disable unqualified
            title: screenState.errorTitle // qmllint disable unqualified
            retryText: screenState.retryText // qmllint disable unqualified
            onRetryRequested: screenState.refresh() // qmllint disable unqualified
        }
    }
    Component {
        id: emptyView
        EmptyState {
            objectName: "emptyState"
            width: flick.width // qmllint disable unqualified
            availableHeight: flick.height // qmllint disable unqualified
            title: screenState.emptyTitle // qmllint disable unqualified
            text: screenState.emptyText // qmllint disable unqualified
        }
    }
    Component {
        id: listView
        AlertList {
            width: flick.width // qmllint disable unqualified
            screenState: root.screenState // qmllint disable unqualified
        }
    }

    // Keyboard: the scroll keys move the list; a focused control is scrolled into view.
    KeyboardScroller {
        id: scroller
        objectName: "keyboardScroller"
        flickable: flick
    }
    Keys.onPressed: (event) => {
        if (flick.visible)
            scroller.handleKey(event)
    }
}
