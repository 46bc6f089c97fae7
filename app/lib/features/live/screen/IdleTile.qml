import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// A channel that is neither live nor scheduled: a dense row, then its recent uploads.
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
        leading: Component { Live.Avatar { source: root.card.avatarUrl } }
    }
    Live.RecentVideos {
        Layout.fillWidth: true
        videos: root.card.videos
        screenState: root.screenState
    }
}
