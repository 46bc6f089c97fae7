import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design
import Vantorel.Live.Alerts

// One alert: avatar with the kind badge; channel, kind line, title and age; and, for an alert
// with a video, its thumbnail and the "Watch" or "Open" button.
TarvikSurfaceCard {
    id: root
    required property alertCardRow card
    signal openRequested()
    readonly property UiTheme theme: Theme.of(row, Theme.current)
    // One item for assistive technology: the channel as name, the lines under it as description.
    Accessible.role: Accessible.ListItem
    Accessible.name: card.channelTitle
    Accessible.description: card.line + (card.hasTitle ? "\n" + card.title : "") + (card.age !== "" ? "\n" + card.age : "")

    RowLayout {
        id: row
        width: root.width - 2 * root.padding
        spacing: 16

        KindAvatar {
            Layout.alignment: Qt.AlignTop
            source: root.card.avatarUrl
            badgeIcon: root.card.badgeIcon
            badgeRole: root.card.badgeRole
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 3
            Text {
                objectName: "cardChannel"
                Layout.fillWidth: true
                text: root.card.channelTitle
                textFormat: Text.PlainText
                Accessible.ignored: true
                elide: Text.ElideRight
                color: root.theme.onSurface
                font: root.theme.titleMedium
            }
            Text {
                objectName: "cardLine"
                Layout.fillWidth: true
                text: root.card.line
                textFormat: Text.PlainText
                Accessible.ignored: true
                elide: Text.ElideRight
                color: root.card.lineIsLive ? root.theme.error : root.theme.mutedText
                font.family: root.theme.bodyMedium.family
                font.pixelSize: root.theme.bodyMedium.pixelSize
                font.weight: root.card.lineIsLive ? 600 : 400
            }
            Text {
                objectName: "cardTitle"
                Layout.fillWidth: true
                visible: root.card.hasTitle
                text: root.card.title
                textFormat: Text.PlainText
                Accessible.ignored: true
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: root.theme.onSurface
                font: root.theme.bodyMedium
            }
            Text {
                objectName: "cardAge"
                Layout.fillWidth: true
                text: root.card.age
                textFormat: Text.PlainText
                Accessible.ignored: true
                elide: Text.ElideRight
                color: root.theme.mutedText
                font: root.theme.bodySmall
            }
        }
        VideoThumb {
            objectName: "cardThumb"
            visible: root.card.hasVideo
            Layout.alignment: Qt.AlignVCenter
            source: root.card.thumbUrl
        }
        KitButton {
            objectName: "cardButton"
            visible: root.card.hasVideo
            Layout.alignment: Qt.AlignVCenter
            variant: root.card.buttonFilled ? "filled" : "outlined"
            text: root.card.buttonText
            Accessible.name: text + " " + root.card.channelTitle
            onClicked: root.openRequested()
        }
    }
}
