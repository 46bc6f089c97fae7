import QtQuick
import Vantorel.Ui

// The fixed dark-navy card: the same look in every theme mode. Components inside it take the
// current theme adjusted to the navy fill, so text that would be unreadable on it turns light.
ThemeScope {
    id: root
    default property alias child: holder.data
    property real padding: 24
    surfaceColor: "#052156"
    implicitWidth: holder.childrenRect.width + 2 * padding
    implicitHeight: holder.childrenRect.height + 2 * padding

    Rectangle {
        objectName: "surfaceCardFill"
        anchors.fill: parent
        color: "#052156"
        border.color: "#143A7D"
        border.width: 1
        radius: 20
    }
    Item {
        id: holder
        anchors.fill: parent
        anchors.margins: root.padding
    }
}
