import QtQuick
import QtQuick.Controls
import Vantorel.Ui
import Tarvik.YtPatterns
import Vantorel.Follows.Pattern

// One channel's learned pattern. Pushed onto the page stack with the channel's id and name;
// leaving it pops it. Every rule and text is in ChannelPatternScreenState.
Page {
    id: root
    objectName: "channelPatternScreen"
    property alias channelId: screenState.channelId
    property alias channelName: screenState.channelName
    readonly property alias state_: screenState
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    signal backRequested()

    ChannelPatternScreenState { id: screenState }

    background: Rectangle { color: root.theme.pageBackground }

    header: AppBar {
        title: screenState.title
        showBack: true
        onBackRequested: {
            root.backRequested()
            // The router keeps the page stack; a stack of its own (as in tests) pops directly.
            if (!screenState.popFromRouter() && root.StackView.view)
                root.StackView.view.pop()
        }
    }

    // 1. Loading: a centred indicator, not scrollable (no pull-to-refresh during a load).
    ProgressRing {
        objectName: "loadingIndicator"
        anchors.centerIn: parent
        visible: screenState.body === "loading"
    }

    // 2. The report.
    Flickable {
        id: reportView
        objectName: "reportView"
        anchors.fill: parent
        visible: screenState.body === "report"
        contentWidth: width
        contentHeight: reportColumn.implicitHeight + 36
        boundsBehavior: Flickable.DragOverBounds
        ScrollBar.vertical: ScrollBar {}
        PatternReportView {
            id: reportColumn
            x: 18
            y: 18
            width: reportView.width - 36
            report: screenState.report
        }
    }

    // 3. The error, with "Retry".
    Flickable {
        id: errorView
        objectName: "errorView"
        anchors.fill: parent
        visible: screenState.body === "error"
        contentWidth: width
        contentHeight: Math.max(height + 1, errorColumn.y + errorColumn.implicitHeight + 18)
        boundsBehavior: Flickable.DragOverBounds
        Column {
            id: errorColumn
            x: 18
            y: 80
            width: errorView.width - 36
            spacing: 12
            PlainText {
                objectName: "errorText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screenState.errorMessage
                font: root.theme.bodySmall
                color: root.theme.bodySmallColor
            }
            TonalButton {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: screenState.retryText
                onClicked: screenState.load()
            }
        }
    }

    PullToRefresh {
        anchors.fill: parent
        flickable: screenState.body === "error" ? errorView : reportView
        enabled_: !screenState.isLoading
        refreshing: false
        onRefreshRequested: screenState.load()
    }
}
