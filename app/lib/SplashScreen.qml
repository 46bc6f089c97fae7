import QtQuick
import QtQuick.Controls.Material.impl
import Vantorel.Ui

// Waiting screen until the sign-in state is first known: the page background with a circular
// progress indicator in its centre. The indicator is the item that the Material style's
// BusyIndicator draws, used directly so that the first frame needs no Qt Quick Controls.
Rectangle {
    id: root
    objectName: "splashScreen"
    readonly property UiTheme theme: Theme.current
    color: theme.pageBackground

    BusyIndicatorImpl {
        objectName: "splashIndicator"
        anchors.centerIn: parent
        width: 48
        height: 48
        color: root.theme.primary
        running: true
    }
}
