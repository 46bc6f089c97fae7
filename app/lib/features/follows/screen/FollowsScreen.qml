import QtQuick
import Vantorel.Ui
import Vantorel.Follows

// The channels screen (page "/follows"). Every text and rule is in FollowsScreenState.
// The body's components are loaded by a Loader, which in Qt 6.4 cannot load a bound component
// (pragma ComponentBehavior: Bound): they and the list's delegates reach outer ids unbound.
Item {
    id: root
    objectName: "followsScreen"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property alias screenState: screenState
    // The request sheet on screen, if any.
    property ChannelRequestSheet requestSheet: null

    FollowsScreenState { id: screenState }

    // Opens a new request sheet (its own state and text field); it is destroyed once closed.
    function openRequestSheet() {
        const sheet = sheetComponent.createObject(root)
        sheet.closed.connect(function() {
            // While the screen is torn down, its id no longer resolves and the sheet goes with it.
            if (!root)
                return
            if (root.requestSheet === sheet)
                root.requestSheet = null
            sheet.destroy()
        })
        root.requestSheet = sheet
        sheet.open()
        return sheet
    }

    Component { id: sheetComponent; ChannelRequestSheet {} }

    Rectangle {
        anchors.fill: parent
        color: root.theme.pageBackground
    }

    AppBar {
        id: appBar
        objectName: "followsAppBar"
        anchors.left: parent.left
        anchors.right: parent.right
        title: screenState.title
        showBack: true
        onBackRequested: screenState.back()
        IconButton {
            objectName: "refreshAction"
            iconName: "refresh"
            toolTip: screenState.refreshTooltip
            color: root.theme.appBarForeground
            onClicked: screenState.refresh()
        }
    }

    Item {
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true

        Loader {
            id: body
            anchors.fill: parent
            sourceComponent: screenState.body === FollowsScreenState.Loading ? loading
                           : screenState.body === FollowsScreenState.Empty ? empty
                           : list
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
        objectName: "requestChannelFab"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        iconName: "add"
        text: screenState.requestLabel
        onClicked: root.openRequestSheet()
    }

    Component {
        id: loading
        Item {
            objectName: "loadingState"
            ProgressRing { anchors.centerIn: parent }
        }
    }

    Component {
        id: empty
        EmptyCatalogue {
            objectName: "emptyCatalogue"
            title: screenState.emptyTitle // qmllint disable unqualified
            text: screenState.emptyText // qmllint disable unqualified
            buttonLabel: screenState.requestLabel // qmllint disable unqualified
            onRequestClicked: root.openRequestSheet() // qmllint disable unqualified
        }
    }

    Component {
        id: list
        ListView {
            id: listView
            objectName: "channelList"
            model: screenState.channels // qmllint disable unqualified
            flickableDirection: Flickable.VerticalFlick
            // Room under the last tile for the floating button.
            bottomMargin: 88
            // Tiles a few screens ahead exist, so that Tab can reach them.
            cacheBuffer: 2000
            KeyboardScroller {
                flickable: listView
                coveredBelow: listView.bottomMargin
            }
            header: Text {
                objectName: "listIntro"
                width: listView.width // qmllint disable unqualified
                leftPadding: 16
                rightPadding: 16
                topPadding: 12
                bottomPadding: 8
                text: screenState.intro // qmllint disable unqualified
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                wrapMode: Text.Wrap
                font: root.theme.bodyMedium // qmllint disable unqualified
                color: root.theme.mutedText // qmllint disable unqualified
            }
            delegate: ChannelTile {
                id: tile
                width: ListView.view.width
                patternTooltip: screenState.patternTooltip // qmllint disable unqualified
                newVideoTitle: screenState.newVideoTitle // qmllint disable unqualified
                newVideoSubtitle: screenState.newVideoSubtitle // qmllint disable unqualified
                onEnabledChangeRequested: value => screenState.setEnabled(tile.channelId, value)
                onNewVideoChangeRequested: value => screenState.setNewVideoEnabled(tile.channelId, value)
                onPatternRequested: screenState.showPattern(tile.channelId) // qmllint disable unqualified
            }
        }
    }
}
