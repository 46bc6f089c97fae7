import QtQuick
import Vantorel.Ui

// The channel's avatar (a person icon without one) with a badge on its lower right corner that
// tells the alert's kind.
Item {
    id: root
    property string source
    property string badgeIcon: "notifications"
    property string badgeRole: "primary"  // "live", "primary" or "tertiary"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property color badgeColor: badgeRole === "live" ? "#F44336"
                                      : badgeRole === "tertiary" ? theme.tertiary : theme.primary
    implicitWidth: 44
    implicitHeight: 44
    Accessible.ignored: true

    Avatar {
        objectName: "channelAvatar"
        anchors.fill: parent
        radius: 22
        source: root.source
    }
    Rectangle {
        objectName: "kindBadge"
        width: 22; height: 22; radius: 11
        x: parent.width - width + 3
        y: parent.height - height + 3
        color: root.theme.surface
        Icon {
            objectName: "kindBadgeIcon"
            anchors.centerIn: parent
            name: root.badgeIcon
            size: 14
            color: root.badgeColor
        }
    }
}
