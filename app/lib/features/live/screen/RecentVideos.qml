import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Live as Live

// The channel's uploads in range, one clickable row each, indented 24; nothing when there are none.
Column {
    id: root
    property var videos: []
    property var screenState
    readonly property var theme: Theme.of(root, Theme.current)
    leftPadding: 24
    visible: videos.length > 0
    height: visible ? implicitHeight : 0

    Repeater {
        model: root.videos
        delegate: AbstractButton {
            id: row
            required property var modelData
            readonly property color tint: root.screenState ? root.screenState.toneColour(modelData.tone, root.theme) : root.theme.primary
            objectName: "upload_" + modelData.videoId
            width: root.width - root.leftPadding
            implicitHeight: 32
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: modelData.title
            Accessible.description: modelData.trailingText
            Accessible.onPressAction: if (enabled) clicked()
            onClicked: if (root.screenState) root.screenState.openVideo(modelData.link, modelData.videoId)

            contentItem: RowLayout {
                spacing: 8
                Icon {
                    name: row.modelData.icon
                    size: 16
                    color: row.tint
                }
                Text {
                    objectName: "uploadTitle"
                    Layout.fillWidth: true
                    text: row.modelData.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: row.tint
                    font.family: root.theme.fontFamily
                    font.pixelSize: root.theme.bodyMedium.pixelSize
                    font.weight: row.modelData.bold ? Font.Bold : Font.Normal
                }
                Live.WatchedBadge {
                    visible: row.modelData.trailing === "watched"
                    text: row.modelData.trailingText
                }
                Text {
                    objectName: "uploadTrailing"
                    visible: row.modelData.trailing !== "watched"
                    text: row.modelData.trailingText
                    textFormat: Text.PlainText
                    font: root.theme.bodySmall
                    color: row.modelData.trailing === "live" ? root.screenState.toneColour("live", root.theme)
                                                             : root.theme.onSurfaceVariant
                }
            }
            background: Rectangle {
                radius: 4
                color: root.theme.onSurface
                opacity: row.pressed ? 0.12 : (row.hovered ? 0.06 : 0)
                FocusRing { target: row }
            }
        }
    }
}
