import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design

// Every component of the kit and the design kit's two views, for screenshots in each mode.
Rectangle {
    id: root
    width: 1400
    height: 900
    readonly property UiTheme theme: Theme.current
    property bool overlays: false
    color: theme.pageBackground

    AppBar {
        id: bar
        width: parent.width
        title: "Gallery — " + root.theme.name
        showBack: true
        IconButton { iconName: "refresh"; toolTip: "Refresh"; color: root.theme.appBarForeground }
        IconButton { iconName: "history"; toolTip: "Recent alerts"; color: root.theme.appBarForeground }
        IconButton { iconName: "settings"; toolTip: "Settings"; color: root.theme.appBarForeground }
    }

    RowLayout {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        spacing: 24

        ColumnLayout {
            Layout.preferredWidth: 420
            Layout.alignment: Qt.AlignTop
            spacing: 4
            Text { text: "LIST TILES"; color: root.theme.mutedText; font: root.theme.labelLarge }
            ListTile {
                Layout.fillWidth: true
                title: "Channel with a long name that is cut at the end of the line"
                subtitle: "Subtitle in the muted colour"
                leading: Component { Avatar { radius: 20 } }
                trailing: Component { FilledButton { text: "Watch" } }
            }
            ListTile { Layout.fillWidth: true; dense: true; title: "Dense tile"; subtitle: "Not live · 2 new in 24h"
                       leading: Component { Icon { name: "play_arrow"; size: 16; color: root.theme.primary } } }
            SwitchTile { id: sw; Layout.fillWidth: true; title: "Alert sound"; subtitle: "Alerts play a sound"; checked: true
                         leading: Component { Icon { name: "volume_up" } } }
            SwitchTile { Layout.fillWidth: true; title: "Start with Windows"; subtitle: "Disabled switch"; enabled: false }
            CheckboxTile { Layout.fillWidth: true; dense: true; checked: true; title: "Also alert me for new videos"
                           subtitle: "Not just live — also when they upload" }
            RadioTile { Layout.fillWidth: true; selected: true; title: "Dark"; subtitle: "Dark background, easy on the eyes" }
            RadioTile { Layout.fillWidth: true; selected: false; title: "Light"; subtitle: "Clean white background" }
            Divider { Layout.fillWidth: true }
            SegmentedButton { segments: ["All time", "Last 30 days"]; currentIndex: 0 }
            Item { height: 8; width: 1 }
            KitCard {
                Layout.fillWidth: true
                Layout.preferredHeight: 80
                Text { text: "A card with the theme's card settings"; color: root.theme.onSurface; font: root.theme.bodyMedium }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 400
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Text { text: "FIELDS AND BUTTONS"; color: root.theme.mutedText; font: root.theme.labelLarge }
            OutlinedTextField { Layout.fillWidth: true; label: "Channel"; hint: "@handle, channel URL, or channel id"; prefixIconName: "alternate_email" }
            OutlinedTextField { Layout.fillWidth: true; label: "Channel"; text: "@somebody"; prefixIconName: "alternate_email" }
            OutlinedTextField { Layout.fillWidth: true; label: "Channel"; text: "@missing"; prefixIconName: "alternate_email"
                                errorText: "ApiException(404): channel not found" }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                FilledButton { text: "Sign in with Google"; iconName: "login" }
                FilledButton { text: "Signing in…"; busy: true; enabled: false }
                TonalButton { text: "Retry" }
                OutlinedButton { text: "Details" }
                TextButton { text: "Open" }
                FilledButton { text: "Send request"; iconName: "send" }
            }
            ExtendedFab { text: "Choose channels"; iconName: "tune" }
            Row {
                spacing: 12
                ProgressRing { }
                ProgressRing { size: 18; strokeWidth: 2 }
                Avatar { radius: 22 }
                Icon { name: "notifications_active"; size: 64; color: root.theme.primary }
            }
            Text { text: "Something went wrong"; color: root.theme.error; font: root.theme.bodyMedium }
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 12
            Text { text: "DESIGN KIT"; color: root.theme.mutedText; font: root.theme.labelLarge }
            TarvikSurfaceCard {
                Layout.fillWidth: true
                Layout.preferredHeight: 150
                ColumnLayout {
                    width: parent.width
                    ListTile {
                        Layout.fillWidth: true
                        leadingIndent: 0
                        title: "Live channel"
                        titleColor: "#FFC107"
                        subtitle: "Text on the navy card stays readable"
                        leading: Component { Avatar { radius: 22 } }
                        trailing: Component { FilledButton { text: "Watch" } }
                    }
                    ListTile { Layout.fillWidth: true; leadingIndent: 0; dense: true; title: "Upload title"; subtitle: "3h ago" }
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 120
                ListView {
                    id: refreshList
                    anchors.fill: parent
                    clip: true
                    model: 2
                    delegate: ListTile { width: refreshList.width; title: "Pull-to-refresh row " + index; dense: true }
                }
                PullToRefresh { anchors.fill: parent; flickable: refreshList; refreshing: true }
            }
            TarvikAboutFooter {
                Layout.fillWidth: true
                appName: "Vantorel"
                companyName: "Tarvik App Development"
                supportEmail: "support@example.com"
                centered: true
            }
            Item {
                Layout.fillWidth: true
                Layout.preferredHeight: 40
                IconButton { id: tipped; iconName: "insights"; toolTip: "When they’re usually live" }
                KitToolTip { parent: tipped; visible: true; delay: 0; text: "When they’re usually live"; y: tipped.height + 4 }
            }
        }
    }

    SnackBarHost { }

    ModalBottomSheet {
        id: sheet
        parent: Overlay.overlay
        ColumnLayout {
            width: parent.width - 48
            x: 24
            spacing: 12
            Text { text: "Request a channel"; color: sheet.theme.onSurface; font: sheet.theme.titleLarge }
            Text { Layout.fillWidth: true; wrapMode: Text.Wrap; color: sheet.theme.onSurface; font: sheet.theme.bodyMedium
                   text: "Not in the list? Send it to us and we'll review adding it for everyone." }
            OutlinedTextField { Layout.fillWidth: true; label: "Channel"; hint: "@handle, channel URL, or channel id"; prefixIconName: "alternate_email" }
            FilledButton { Layout.alignment: Qt.AlignRight; text: "Send request"; iconName: "send" }
        }
    }
    DraggableSheet {
        id: helpSheet
        parent: Overlay.overlay
        initialFraction: 0.7
        ListView {
            anchors.fill: parent
            model: 3
            header: Text { x: 24; text: "How Vantorel works"; color: helpSheet.theme.onSurface; font: helpSheet.theme.titleLarge }
            delegate: ListTile { width: ListView.view.width; title: "Help item " + index; subtitle: "Body text"; clickable: false
                                 leading: Component { Icon { name: "bolt"; color: helpSheet.theme.primary } } }
        }
    }
    KitDialog {
        id: dialog
        parent: Overlay.overlay
        title: "Update required"
        text: "A dialog in the theme's colours."
        actions: [DialogAction { text: "Later" }, DialogAction { text: "Update"; variant: "filled" }]
    }
    function showOverlays(which) {
        sheet.close(); helpSheet.close(); dialog.close()
        if (which === "sheet") sheet.open()
        else if (which === "draggable") helpSheet.open()
        else if (which === "dialog") dialog.open()
    }
}
