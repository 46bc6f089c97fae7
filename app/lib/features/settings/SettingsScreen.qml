import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Vantorel.Routing
import Tarvik.Design
import Tarvik.UpdateChecker
import Vantorel.Settings

// The settings page ("/settings"): one scrolling list of the account, the settings, help,
// sign-out, the about footer and the version line. Every text and rule is in SettingsScreenState.
// The tiles' leading components are loaded by a Loader, which in Qt 6.4 cannot load a bound
// component (pragma ComponentBehavior: Bound): they and the delegates reach outer ids unbound.
Item {
    id: root
    objectName: "settingsScreen"
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property alias screenState: screenState
    readonly property alias flickable: flick
    readonly property alias helpSheet: helpSheet
    readonly property settingsTexts texts: screenState.texts
    focus: true

    SettingsScreenState { id: screenState }

    function showHelp() { helpSheet.open() }

    Rectangle {
        anchors.fill: parent
        color: root.theme.pageBackground
    }

    AppBar {
        id: bar
        objectName: "appBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        title: root.texts.title
        showBack: AppRouting.router.canPop
        onBackRequested: AppRouting.router.pop()
        IconButton {
            objectName: "helpButton"
            iconName: "help_outline"
            toolTip: root.texts.helpTip
            color: bar.theme.appBarForeground
            onClicked: root.showHelp()
        }
    }

    Flickable {
        id: flick
        objectName: "settingsFlickable"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(flick.width, 880)
            x: (flick.width - width) / 2
            spacing: 0

            // The account row, only while someone is signed in.
            Item {
                objectName: "accountRow"
                visible: screenState.hasAccount
                Layout.fillWidth: true
                implicitHeight: accountLayout.implicitHeight + 24
                Accessible.role: Accessible.StaticText
                Accessible.name: screenState.accountName
                Accessible.description: screenState.accountEmail
                RowLayout {
                    id: accountLayout
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 16
                    Avatar {
                        objectName: "accountAvatar"
                        radius: 20
                        source: screenState.accountPhotoUrl
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        PlainText {
                            objectName: "accountName"
                            Layout.fillWidth: true
                            text: screenState.accountName
                            Accessible.ignored: true  // the account row reads name and address
                            elide: Text.ElideRight
                            color: root.theme.onSurface
                            font: root.theme.bodyLarge
                        }
                        PlainText {
                            objectName: "accountEmail"
                            Layout.fillWidth: true
                            // Without an address this is an empty line.
                            text: screenState.accountEmail
                            Accessible.ignored: true
                            elide: Text.ElideRight
                            color: root.theme.mutedText
                            font: root.theme.bodyMedium
                        }
                    }
                }
            }

            Divider { Layout.fillWidth: true }
            SectionTitle { Layout.fillWidth: true; text: root.texts.appearance }
            Repeater {
                model: screenState.themeModes
                RadioTile {
                    required property settingsChoice modelData
                    objectName: "themeMode" + modelData.value
                    Layout.fillWidth: true
                    title: modelData.title
                    subtitle: modelData.subtitle
                    selected: screenState.themeMode === modelData.value // qmllint disable unqualified
                    onChosen: screenState.setThemeMode(modelData.value) // qmllint disable unqualified
                }
            }

            Divider { Layout.fillWidth: true }
            SectionTitle { Layout.fillWidth: true; text: root.texts.notifications }
            SwitchTile {
                id: soundTile
                objectName: "alertSoundSwitch"
                Layout.fillWidth: true
                title: root.texts.alertSound
                subtitle: screenState.soundSubtitle
                checked: screenState.soundEnabled
                leading: Component { Icon { name: screenState.soundIcon; color: soundTile.theme.iconColor } } // qmllint disable unqualified
                onToggled: (value) => screenState.setSoundEnabled(value)
            }

            Divider { Layout.fillWidth: true }
            SectionTitle { Layout.fillWidth: true; text: root.texts.videos }
            Repeater {
                model: screenState.videoRanges
                RadioTile {
                    required property settingsChoice modelData
                    objectName: "videoRange" + modelData.value
                    Layout.fillWidth: true
                    title: modelData.title
                    subtitle: modelData.subtitle
                    selected: screenState.historyDays === modelData.value // qmllint disable unqualified
                    onChosen: screenState.setHistoryDays(modelData.value) // qmllint disable unqualified
                }
            }

            Divider { Layout.fillWidth: true }
            SectionTitle { Layout.fillWidth: true; text: root.texts.windows }
            SwitchTile {
                id: trayTile
                objectName: "minimiseToTraySwitch"
                Layout.fillWidth: true
                title: root.texts.minimiseToTray
                subtitle: screenState.minimiseSubtitle
                subtitleMaxLines: 3
                checked: screenState.minimiseToTray
                leading: Component { Icon { name: "dock"; color: trayTile.theme.iconColor } } // qmllint disable unqualified
                onToggled: (value) => screenState.setMinimiseToTray(value)
            }
            SwitchTile {
                id: bootTile
                objectName: "startOnBootSwitch"
                Layout.fillWidth: true
                title: root.texts.startOnBoot
                subtitle: screenState.startOnBootSubtitle
                subtitleMaxLines: 3
                checked: screenState.startOnBootChecked
                enabled: screenState.startOnBootEnabled
                leading: Component {
                    Icon { name: "power_settings_new"; color: bootTile.theme.iconColor; opacity: bootTile.enabled ? 1 : 0.38 } // qmllint disable unqualified
                }
                onToggled: (value) => screenState.setStartOnBoot(value)
            }

            Divider { Layout.fillWidth: true }
            ListTile {
                id: helpTile
                objectName: "howItWorksRow"
                Layout.fillWidth: true
                title: root.texts.howItWorks
                leading: Component { Icon { name: "help_outline"; color: helpTile.theme.iconColor } } // qmllint disable unqualified
                onClicked: root.showHelp()
            }
            ListTile {
                id: signOutTile
                objectName: "signOutRow"
                Layout.fillWidth: true
                title: root.texts.signOut
                // Taps are ignored while a sign-out runs.
                enabled: !screenState.signingOut
                leading: Component {
                    Icon { name: "logout"; color: signOutTile.theme.iconColor; opacity: signOutTile.enabled ? 1 : 0.38 } // qmllint disable unqualified
                }
                onClicked: screenState.signOut()
            }

            TarvikAboutFooter {
                objectName: "aboutFooter"
                Layout.fillWidth: true
                appName: root.texts.appName
                supportEmail: screenState.supportEmail
                companyName: root.texts.companyName
                centered: false
            }
            TestBuildToggle {
                objectName: "testBuildToggle"
                tapsToUnlock: 5
                Layout.fillWidth: true
                Layout.leftMargin: 20
                Layout.rightMargin: 20
                Layout.bottomMargin: 8
            }
        }
    }

    DraggableSheet {
        id: helpSheet
        objectName: "helpSheet"
        parent: Overlay.overlay
        initialFraction: 0.7
        maxFraction: 0.95

        Flickable {
            id: helpFlick
            objectName: "helpFlickable"
            anchors.fill: parent
            contentWidth: width
            contentHeight: helpColumn.implicitHeight + 24
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            focus: true
            ScrollBar.vertical: ScrollBar {}
            KeyboardScroller {
                id: helpScroller
                flickable: helpFlick
                homeAndEnd: false
            }
            Keys.onPressed: (event) => helpScroller.handleKey(event)

            ColumnLayout {
                id: helpColumn
                width: helpFlick.width
                spacing: 4
                PlainText {
                    objectName: "helpTitle"
                    Layout.fillWidth: true
                    Layout.leftMargin: 20
                    Layout.rightMargin: 20
                    Layout.bottomMargin: 8
                    text: root.texts.helpTitle
                    wrapMode: Text.Wrap
                    color: helpSheet.theme.onSurface
                    font: helpSheet.theme.titleLarge
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Repeater {
                    model: screenState.helpItems
                    HelpItem {
                        required property helpTopic modelData
                        objectName: "helpItem"
                        Layout.fillWidth: true
                        iconName: modelData.icon
                        title: modelData.title
                        body: modelData.body
                    }
                }
                TarvikAboutFooter {
                    objectName: "helpFooter"
                    Layout.fillWidth: true
                    appName: root.texts.appName
                    supportEmail: screenState.supportEmail
                    companyName: root.texts.companyName
                    centered: false
                }
            }
        }
    }

    // Keyboard: a focused control is scrolled into view; the scroll keys move the list.
    KeyboardScroller {
        id: scroller
        objectName: "keyboardScroller"
        flickable: flick
        margin: 0
    }
    Keys.onPressed: (event) => scroller.handleKey(event)
}
