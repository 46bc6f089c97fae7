import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vantorel.Ui
import Tarvik.Design

// A page of the application on its own, themed like the application root, with the snack bars.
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

    Loader {
        id: loader
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
        source: root.page
    }
    SnackBarHost {}
}
