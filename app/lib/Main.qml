import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The application root: the waiting screen until the sign-in state is known, then the pages
// below the update banner and the test-build badge.
Item {
    id: root
    objectName: "appRoot"

    Loader {
        anchors.fill: parent
        sourceComponent: AppShell.signInStateKnown ? shell : splash
    }

    Component { id: splash; SplashScreen {} }

    Component {
        id: shell
        Page {
            objectName: "shell"
            ColumnLayout {
                anchors.fill: parent
                spacing: 0
                Item { id: bannerSlot; objectName: "bannerSlot"; Layout.fillWidth: true; implicitHeight: 0 }
                Item { id: badgeSlot; objectName: "badgeSlot"; Layout.fillWidth: true; implicitHeight: 0 }
                Item { id: pageSlot; objectName: "pageSlot"; Layout.fillWidth: true; Layout.fillHeight: true }
            }
        }
    }
}
