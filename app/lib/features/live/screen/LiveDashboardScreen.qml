import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// The live dashboard (page "/live"). Every text and rule is in LiveDashboardScreenState.
// The body's components and the rows' contents are loaded by Loaders, which in Qt 6.4 cannot
// load a bound component (pragma ComponentBehavior: Bound): they and the delegates reach outer ids
// unbound.
Item {
    id: root
    objectName: "liveDashboardScreen"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property alias screenState: screenState

    Live.LiveDashboardScreenState { id: screenState; view: root }

    Rectangle {
        anchors.fill: parent
        color: root.theme.pageBackground
    }

    AppBar {
        id: appBar
        objectName: "dashboardAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        title: screenState.title
        Repeater {
            model: screenState.actions
            IconButton {
                id: action
                required property Live.dashboardAction modelData
                objectName: modelData.name + "Action"
                iconName: modelData.icon
                toolTip: modelData.tooltip
                color: action.theme.appBarForeground
                onClicked: screenState.runAction(modelData.kind) // qmllint disable unqualified
            }
        }
    }

    Item {
        id: bodyArea
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Loader {
            id: body
            anchors.fill: parent
            sourceComponent: screenState.body === Live.LiveDashboardScreenState.Loading ? loading
                           : screenState.body === Live.LiveDashboardScreenState.Error ? errorState
                           : screenState.body === Live.LiveDashboardScreenState.NoneEnabled ? noneEnabled
                           : content
        }
        PullToRefresh {
            objectName: "pullToRefresh"
            anchors.fill: parent
            flickable: body.item instanceof Flickable ? body.item : null
            refreshing: screenState.refreshing
            onRefreshRequested: screenState.pullToRefresh()
        }
    }

    ExtendedFab {
        objectName: "chooseChannelsFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "tune"
        text: screenState.chooseChannelsLabel
        onClicked: screenState.openFollows()
    }

    Component {
        id: loading
        Item {
            objectName: "loadingState"
            ProgressRing { anchors.centerIn: parent }
        }
    }

    Component {
        id: noneEnabled
        Flickable {
            id: noneEnabledView
            objectName: "noneEnabledState"
            readonly property UiTheme theme: Theme.of(noneEnabledView, Theme.current)
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 120 + 24)
            flickableDirection: Flickable.VerticalFlick
            ColumnLayout {
                id: column
                y: 120
                width: Math.min(480, parent.width - 48)
                x: (parent.width - width) / 2
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "notifications_none"
                    size: 64
                    color: noneEnabledView.theme.onSurfaceVariant
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: screenState.noneEnabledTitle // qmllint disable unqualified
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font: noneEnabledView.theme.titleLarge
                    color: noneEnabledView.theme.titleLargeColor
                }
                Text {
                    Layout.fillWidth: true
                    text: screenState.noneEnabledText // qmllint disable unqualified
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    font: noneEnabledView.theme.bodyMedium
                    color: noneEnabledView.theme.onSurfaceVariant
                }
                FilledButton {
                    objectName: "noneEnabledChooseButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    iconName: "tune"
                    text: screenState.chooseChannelsLabel // qmllint disable unqualified
                    onClicked: screenState.openFollows() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: errorState
        Flickable {
            id: errorView
            objectName: "errorState"
            readonly property UiTheme theme: Theme.of(errorView, Theme.current)
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 120 + 24)
            flickableDirection: Flickable.VerticalFlick
            ColumnLayout {
                id: column
                y: 120
                width: Math.min(480, parent.width - 48)
                x: (parent.width - width) / 2
                spacing: 12
                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "error_outline"
                    size: 64
                    color: errorView.theme.error
                }
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    text: screenState.errorTitle // qmllint disable unqualified
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                    font: errorView.theme.titleLarge
                    color: errorView.theme.titleLargeColor
                }
                Text {
                    objectName: "errorMessage"
                    Layout.fillWidth: true
                    text: screenState.errorText // qmllint disable unqualified
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: text
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    font: errorView.theme.bodyMedium
                    color: errorView.theme.onSurfaceVariant
                }
                FilledButton {
                    objectName: "retryButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 8
                    iconName: "refresh"
                    text: screenState.retryLabel // qmllint disable unqualified
                    onClicked: screenState.retry() // qmllint disable unqualified
                }
            }
        }
    }

    Component {
        id: content
        ListView {
            id: list
            objectName: "dashboardList"
            model: screenState.items // qmllint disable unqualified
            flickableDirection: Flickable.VerticalFlick
            topMargin: 14
            // Room under the last row for the floating button.
            bottomMargin: 14 + 72
            reuseItems: false
            KeyboardScroller {
                flickable: list
                coveredBelow: list.bottomMargin
            }
            // One delegate for every row; what it shows is chosen by the row's kind.
            delegate: Item {
                id: slot
                required property int kind
                required property Live.dashboardRow row
                readonly property bool isCard: kind === Live.DashboardRowKind.LiveCard
                                               || kind === Live.DashboardRowKind.UpcomingCard
                width: ListView.view.width
                // While its content is still being built (rows are built in the background), a
                // row counts with a typical height: with none, every row would fit into the view
                // at once and the list would build all of them instead of those it shows.
                height: loader.item ? (loader.item as Item).height + (isCard ? 10 : 0)
                      : kind === Live.DashboardRowKind.Gap ? 14 : kind === Live.DashboardRowKind.Header ? 32 : 120
                Loader {
                    id: loader
                    x: 14
                    width: parent.width - 28
                    sourceComponent: {
                        switch (slot.kind) {
                        case Live.DashboardRowKind.Header: return header
                        case Live.DashboardRowKind.Gap: return gap
                        case Live.DashboardRowKind.LiveCard: return liveCard
                        case Live.DashboardRowKind.UpcomingCard: return upcomingCard
                        default: return idleTile
                        }
                    }
                    Component { id: header; Live.SectionHeader { width: loader.width; label: slot.row.label } } // qmllint disable unqualified
                    Component { id: gap; Item { width: loader.width; height: 14 } } // qmllint disable unqualified
                    Component { id: liveCard; Live.LiveCard { width: loader.width; card: slot.row; screenState: root.screenState } } // qmllint disable unqualified
                    Component { id: upcomingCard; Live.UpcomingCard { width: loader.width; card: slot.row; screenState: root.screenState } } // qmllint disable unqualified
                    Component { id: idleTile; Live.IdleTile { width: loader.width; card: slot.row; screenState: root.screenState } } // qmllint disable unqualified
                }
            }
        }
    }
}
