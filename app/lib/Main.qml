import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Router
import Vantorel.Routing
import Tarvik.Design
import Tarvik.UpdateChecker
import Vantorel.App

// The application root: the waiting screen until the sign-in state is known, then the pages
// below the update banner and the test-build badge. The theme follows the theme mode.
Item {
    id: root
    objectName: "appRoot"

    // The theme of the current mode, for the component kit and for Qt Quick Controls.
    Binding { target: Theme; property: "current"; value: TarvikTheming.theme }
    readonly property var theme: Theme.current

    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: theme.primary
    Material.accent: theme.primary
    Material.background: theme.pageBackground
    Material.foreground: theme.onSurface

    Loader {
        anchors.fill: parent
        sourceComponent: AppShell.signInStateKnown ? shell : splash
    }

    Component { id: splash; SplashScreen {} }

    Component {
        id: shell
        Page {
            objectName: "shell"
            background: Rectangle { objectName: "shellBackground"; color: root.theme.pageBackground }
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
    }

    SnackBarHost { objectName: "snackBarHost" }
}
