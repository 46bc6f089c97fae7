import QtQuick
import Vantorel.Ui
import Tarvik.Design
import Vantorel.App

// The application root: the waiting screen until the sign-in state is known and the shell is
// built, then the shell (Shell.qml: the pages below the update banner and the test-build badge).
// The theme follows the theme mode. The shell, and with it Qt Quick Controls, is loaded by URL
// and in the background, so the first frame does not wait for it.
Item {
    id: root
    objectName: "appRoot"

    Binding { target: Theme; property: "current"; value: TarvikTheming.theme }
    readonly property var theme: Theme.current

    Loader {
        id: shell
        objectName: "shellLoader"
        anchors.fill: parent
        active: AppShell.signInStateKnown
        asynchronous: true
        source: "Shell.qml"
    }

    Loader {
        anchors.fill: parent
        active: shell.status !== Loader.Ready
        sourceComponent: Component { SplashScreen {} }
    }

    SnackBarHost { objectName: "snackBarHost" }
}
