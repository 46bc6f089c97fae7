import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// A channel that is neither live nor scheduled: a dense row, then its recent uploads.
// The tile's leading part is loaded by a Loader, which in Qt 6.4 cannot load a bound component:
// it reaches the card unbound.
ColumnLayout {
    id: root
    required property Live.dashboardRow card
    property Live.LiveDashboardScreenState screenState
    objectName: "idleTile_" + card.channelId
    spacing: 0

    ListTile {
        Layout.fillWidth: true
        clickable: false
        dense: true
        title: root.card.title
        subtitle: root.card.subtitle
        leading: Component { Live.Avatar { source: root.card.avatarUrl } } // qmllint disable unqualified
    }
    Live.RecentVideos {
        Layout.fillWidth: true
        card: root.card
        screenState: root.screenState
    }
}
