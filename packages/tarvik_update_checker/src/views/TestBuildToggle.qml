import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.UpdateChecker

// The version line of the settings screen; after enough taps the "Receive test builds" switch.
ColumnLayout {
    id: toggle
    objectName: "testBuildToggle"
    property alias tapsToUnlock: toggleState.tapsToUnlock
    readonly property alias model: toggleState
    spacing: 4

    property bool _scrollPending: false

    TestBuildToggleState {
        id: toggleState
        onHint: (text) => toggle._snack(text)
        onScrollIntoViewRequested: toggle._scrollPending = true
    }

    // The snack-bar host of the root shows SnackBars; the hint takes the place of the bar shown,
    // the bars waiting keep their turn.
    function _snack(text) {
        SnackBars.replaceCurrent(text, 900)
    }

    function _scrollIntoView() {
        let flick = null
        for (let p = toggle.parent; p; p = p.parent) {
            if (p instanceof Flickable) { flick = p; break }
        }
        if (!flick)
            return
        const bottom = toggle.mapToItem(flick.contentItem, 0, toggle.height).y
        const maxY = Math.max(0, flick.contentHeight - flick.height)
        scroll.target = flick
        scroll.to = Math.max(0, Math.min(maxY, bottom - flick.height))
        scroll.restart()
    }

    NumberAnimation {
        id: scroll
        property: "contentY"
        duration: 300
        easing.type: Easing.OutCubic
    }

    // After the frame that shows the switch has been laid out.
    Connections {
        target: toggle.Window.window
        enabled: toggle._scrollPending
        function onAfterAnimating() {
            toggle._scrollPending = false
            // The linter of Qt 6.4 takes Qt.callLater for a property that may not be a method.
            Qt.callLater(toggle._scrollIntoView) // qmllint disable
        }
    }

    PlainLabel {
        objectName: "versionLine"
        text: toggleState.versionText
        font.pixelSize: 12
        opacity: 0.7
        Layout.fillWidth: true
        TapHandler { onTapped: toggleState.tap() }
    }

    RowLayout {
        objectName: "testBuildsRow"
        visible: toggleState.unlocked
        Layout.fillWidth: true
        spacing: 12
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            PlainLabel {
                text: toggleState.switchTitle
                Layout.fillWidth: true
            }
            PlainLabel {
                text: toggleState.switchSubtitle
                wrapMode: Text.Wrap
                opacity: 0.7
                font.pixelSize: 12
                Layout.fillWidth: true
            }
        }
        Switch {
            objectName: "testBuildsSwitch"
            Accessible.name: toggleState.switchTitle
            checked: toggleState.testBuildsEnabled
            onToggled: toggleState.setTestBuilds(checked)
        }
    }
}
