import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design
import Vantorel.Live as Live

// A channel with a scheduled stream: when it starts and its title, "Details", and the
// channel's recent uploads.
// The tile's leading and trailing parts are loaded by a Loader, which in Qt 6.4 cannot load a
// bound component: they reach the card unbound.
TarvikSurfaceCard {
    id: root
    required property Live.dashboardRow card
    property Live.LiveDashboardScreenState screenState
    objectName: "upcomingCard_" + card.channelId
    padding: 24

    ColumnLayout {
        width: root.width - 2 * root.padding
        spacing: 4
        ListTile {
            Layout.fillWidth: true
            clickable: false
            leadingIndent: 0
            rightPadding: 0
            title: root.card.title
            subtitle: root.card.subtitle
            subtitleMaxLines: 3
            leading: Component { Live.Avatar { source: root.card.avatarUrl } } // qmllint disable unqualified
            trailing: Component {
                OutlinedButton {
                    objectName: "detailsButton"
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
