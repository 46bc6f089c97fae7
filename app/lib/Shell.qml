import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Router
import Vantorel.Routing
import Tarvik.UpdateChecker

// The shell once the sign-in state is known: on the theme's page background, from top to bottom
// the update banner, the test-build badge and the routed page. Qt Quick Controls inside follow
// the theme.
Page {
    id: shell
    objectName: "shell"
    readonly property UiTheme theme: Theme.current

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: theme.primary
    Material.accent: theme.primary
    Material.background: theme.pageBackground
    Material.foreground: theme.onSurface

    background: Rectangle { objectName: "shellBackground"; color: shell.theme.pageBackground }
    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Item {
            id: bannerSlot
            objectName: "bannerSlot"
            Layout.fillWidth: true
            implicitHeight: banner.implicitHeight
            UpdateBanner { id: banner; anchors.left: parent.left; anchors.right: parent.right }
        }
        Item {
            id: badgeSlot
            objectName: "badgeSlot"
            Layout.fillWidth: true
            implicitHeight: badge.implicitHeight
            TestBuildBadge { id: badge; margin: 0 }
        }
        Item {
            id: pageSlot
            objectName: "pageSlot"
            Layout.fillWidth: true
            Layout.fillHeight: true
            RouterView {
                objectName: "routerView"
                anchors.fill: parent
                router: AppRouting.router
            }
        }
    }
}
