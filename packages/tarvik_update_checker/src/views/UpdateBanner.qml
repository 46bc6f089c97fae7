import QtQuick
import QtQuick.Controls
import Tarvik.UpdateChecker

// A bar across the top of every page: an available update or the last update error, with its
// action and the download's progress. A forced update opens the update-required dialog instead.
Item {
    id: banner
    objectName: "updateBanner"
    implicitHeight: bar.visible ? bar.implicitHeight : 0

    readonly property alias model: bannerState
    readonly property alias dialog: forcedDialog

    UpdateBannerState {
        id: bannerState
        onOpenForcedDialog: forcedDialog.open()
        onCloseForcedDialog: forcedDialog.close()
    }

    BannerBar {
        id: bar
        objectName: "updateBannerBar"
        anchors.left: parent.left
        anchors.right: parent.right
        visible: bannerState.barVisible
        model: bannerState
    }

    ForcedUpdateDialog {
        id: forcedDialog
        model: bannerState
    }
}
