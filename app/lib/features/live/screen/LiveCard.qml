import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design
import Vantorel.Live as Live

// A live channel: the avatar with its live dot, the name in amber, the stream's title, "Watch",
// and the channel's recent uploads.
// The tile's leading and trailing parts are loaded by a Loader, which in Qt 6.4 cannot load a
// bound component: they reach the card unbound.
TarvikSurfaceCard {
    id: root
    required property Live.dashboardRow card
    property Live.LiveDashboardScreenState screenState
    readonly property UiTheme theme: Theme.of(holderColumn, Theme.current)
    objectName: "liveCard_" + card.channelId
    padding: 24

    ColumnLayout {
        id: holderColumn
        width: root.width - 2 * root.padding
        spacing: 4
        ListTile {
            Layout.fillWidth: true
            clickable: false
            leadingIndent: 0
            rightPadding: 0
            title: root.card.title
            titleColor: root.screenState ? root.screenState.toneColour("live", root.theme) : root.theme.primary
            titleWeight: Font.Bold
            subtitle: root.card.subtitle
            subtitleMaxLines: 2
            leading: Component { Live.Avatar { source: root.card.avatarUrl; live: true } } // qmllint disable unqualified
            trailing: Component {
                FilledButton {
                    objectName: "watchButton"
                    text: root.card.actionLabel // qmllint disable unqualified
                    Accessible.description: root.card.title // qmllint disable unqualified
                    onClicked: if (root.screenState) root.screenState.openVideo(root.card.actionLink, root.card.actionVideoId) // qmllint disable unqualified
                }
            }
        }
        Live.RecentVideos {
            Layout.fillWidth: true
            card: root.card
            screenState: root.screenState
        }
    }
}
