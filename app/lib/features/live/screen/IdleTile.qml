import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// A channel that is neither live nor scheduled: a dense row (avatar, name, subtitle), then its
// recent uploads. The row reads as one list item with its name and subtitle.
ColumnLayout {
    id: root
    required property Live.dashboardRow card
    property Live.LiveDashboardScreenState screenState
    objectName: "idleTile_" + card.channelId
    spacing: 0

    Item {
        id: tile
        readonly property UiTheme theme: Theme.of(tile, Theme.current)
        Layout.fillWidth: true
        implicitHeight: Math.max(root.card.subtitle !== "" ? 56 : 40, Math.max(avatar.height, texts.height) + 8)
        Accessible.role: Accessible.ListItem
        Accessible.name: root.card.title
        Accessible.description: root.card.subtitle

        Live.Avatar {
            id: avatar
            x: 16
            y: Math.round((tile.height - height) / 2)
            source: root.card.avatarUrl
        }
        Column {
            id: texts
            x: avatar.x + avatar.width + 16
            y: Math.round((tile.height - height) / 2)
            width: tile.width - x - 16
            PlainText {
                objectName: "tileTitle"
                width: texts.width
                text: root.card.title
                Accessible.ignored: true  // read through the row
                color: tile.theme.onSurface
                font.family: tile.theme.fontFamily
                font.pixelSize: 14
                font.weight: tile.theme.bodyLarge.weight
                wrapMode: Text.Wrap
                maximumLineCount: 1
                elide: Text.ElideRight
            }
            PlainText {
                objectName: "tileSubtitle"
                width: texts.width
                visible: text !== ""
                text: root.card.subtitle
                Accessible.ignored: true
                color: tile.theme.mutedText
                font: tile.theme.bodySmall
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
    Live.RecentVideos {
        Layout.fillWidth: true
        card: root.card
        screenState: root.screenState
    }
}
