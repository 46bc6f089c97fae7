import QtQuick
import QtQuick.Controls

// Waiting screen until the sign-in state is first known.
Page {
    objectName: "splashScreen"
    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }
}
