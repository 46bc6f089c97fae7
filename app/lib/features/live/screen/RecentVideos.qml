pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// The channel's uploads in range, one clickable row each, indented 24; nothing when there are none.
Column {
    id: root
    property Live.dashboardRow card
    property Live.LiveDashboardScreenState screenState
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    leftPadding: 24
    visible: card.videos.length > 0
    height: visible ? implicitHeight : 0

    Repeater {
        model: root.card.videos
        delegate: AbstractButton {
            id: row
            required property Live.uploadRow modelData
            readonly property color tint: root.screenState ? root.screenState.toneColour(row.modelData.tone, root.theme) : root.theme.primary
            objectName: "upload_" + row.modelData.videoId
            width: root.width - root.leftPadding
            implicitHeight: 32
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.role: Accessible.Button
            // Enter acts as Space does.
            Keys.onReturnPressed: if (row.enabled) row.clicked()
            Keys.onEnterPressed: if (row.enabled) row.clicked()
            Accessible.name: row.modelData.title
            Accessible.description: row.modelData.trailingText
            Accessible.onPressAction: if (row.enabled) row.clicked()
            onClicked: if (root.screenState) root.screenState.openVideo(row.modelData.link, row.modelData.videoId)

            contentItem: RowLayout {
                spacing: 8
                Icon {
                    name: row.modelData.icon
                    size: 16
                    color: row.tint
                }
                PlainText {
                    objectName: "uploadTitle"
                    Layout.fillWidth: true
                    text: row.modelData.title
                    Accessible.ignored: true  // the row reads its title and trailing text
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.tint
                    font.family: root.theme.fontFamily
                    font.pixelSize: root.theme.bodyMedium.pixelSize
                    font.weight: row.modelData.bold ? Font.Bold : Font.Normal
                }
                // The age, "LIVE now", or a check mark and "Watched".
                PlainText {
                    objectName: "uploadTrailing"
                    text: row.modelData.trailingText
                    Accessible.ignored: true
                    leftPadding: row.modelData.watched ? 18 : 0
                    font: root.theme.bodySmall
                    color: row.modelData.trailing === "live" ? root.screenState.toneColour("live", root.theme)
                                                             : root.theme.onSurfaceVariant
                    Icon {
                        visible: row.modelData.watched
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check"
                        size: 14
                        color: root.theme.onSurfaceVariant
                    }
                }
            }
            // The tint in the colour's alpha, not in the item's opacity: an opacity of 0 would hide
            // the focus ring inside it too.
            background: Rectangle {
                readonly property color tint: root.theme.onSurface
                radius: 4
                color: Qt.rgba(tint.r, tint.g, tint.b, row.pressed ? 0.12 : (row.hovered ? 0.06 : 0))
                FocusRing { target: row }
            }
        }
    }
}
