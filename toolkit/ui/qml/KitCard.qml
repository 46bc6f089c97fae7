import QtQuick
import Vantorel.Ui

// A card with the theme's colour, elevation, corner radius and border.
Item {
    id: root
    default property alias content: holder.data
    property real padding: 16
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        anchors.fill: parent
        color: root.theme.cardColor
        radius: root.theme.cardRadius
        border.width: root.theme.cardBorderWidth
        border.color: root.theme.cardBorderColor
        Elevation { level: root.theme.cardElevation; radius: root.theme.cardRadius }
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
