import QtQuick
import Vantorel.Ui
import Tarvik.Design
import Vantorel.App

// The application root: the waiting screen until the sign-in state is known and the shell is
// built, then the shell (Shell.qml: the pages below the update banner and the test-build badge).
// The theme follows the theme mode. The shell, and with it Qt Quick Controls, is compiled on the
// loader thread from the start, so the first frame does not wait for it and the shell is ready
// to build once the sign-in state is read.
Item {
    id: root
    objectName: "appRoot"

    Binding { target: Theme; property: "current"; value: TarvikTheming.theme }
    readonly property UiTheme theme: Theme.current

    readonly property Component shellComponent: Qt.createComponent("Shell.qml", Component.Asynchronous)
    // The page where the router starts and a signed-in user lands, compiled in the same way so
    // that the router finds it ready.
    readonly property Component dashboardComponent:
        Qt.createComponent("qrc:/qt/qml/Vantorel/Live/LiveDashboardScreen.qml", Component.Asynchronous)
    function reportShellErrors() {
        if (shellComponent.status === Component.Error)
            console.warn("Shell.qml: " + shellComponent.errorString())
    }
    Connections {
        target: root.shellComponent
        function onStatusChanged() { root.reportShellErrors() }
    }
    Component.onCompleted: reportShellErrors()

    Loader {
        id: shell
        objectName: "shellLoader"
        anchors.fill: parent
        active: AppShell.signInStateKnown && root.shellComponent.status === Component.Ready
        asynchronous: true
        sourceComponent: root.shellComponent
    }

    Loader {
        anchors.fill: parent
        active: shell.status !== Loader.Ready
        sourceComponent: Component { SplashScreen {} }
    }

    SnackBarHost { objectName: "snackBarHost" }
}
