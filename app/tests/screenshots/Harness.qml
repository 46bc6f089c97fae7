import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design
import Tarvik.UpdateChecker

// A page below the update banner and the test-build badge, themed like the application root.
Item {
    id: root
    objectName: "harness"
    property url page
    readonly property Item pageItem: loader.item
    width: 1280
    height: 720

    Binding { target: Theme; property: "current"; value: TarvikTheming.theme }
    readonly property UiTheme theme: Theme.current
    Material.theme: theme.dark ? Material.Dark : Material.Light
    Material.primary: theme.primary
    Material.accent: theme.primary
    Material.background: theme.pageBackground
    Material.foreground: theme.onSurface

    Page {
        anchors.fill: parent
        background: Rectangle { color: root.theme.pageBackground }
        ColumnLayout {
            anchors.fill: parent
            spacing: 0
            Item {
                Layout.fillWidth: true
                implicitHeight: banner.implicitHeight
                UpdateBanner { id: banner; anchors.left: parent.left; anchors.right: parent.right }
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: badge.implicitHeight
                TestBuildBadge { id: badge; margin: 0 }
            }
            Loader {
                id: loader
                Layout.fillWidth: true
                Layout.fillHeight: true
                focus: true
                source: root.page
            }
        }
    }
    SnackBarHost {}
}
