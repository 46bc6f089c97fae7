import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.UpdateChecker

// The banner's bar for one status or error message.
Rectangle {
    id: bar
    required property UpdateBannerState model

    color: model.barColor
    implicitHeight: Math.max(48, row.implicitHeight + 12)

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12

        Icon {
            name: bar.model.iconName
            color: "white"
            size: 22
        }
        PlainLabel {
            objectName: "bannerMessage"
            text: bar.model.message
            color: "white"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Button {
            objectName: "bannerButton"
            visible: !bar.model.downloading
            flat: true
            text: bar.model.buttonLabel
            font.bold: true
            font.capitalization: Font.MixedCase
            Material.foreground: "white"
            onClicked: bar.model.performUpdate()
        }
        RowLayout {
            visible: bar.model.downloading
            spacing: 8
            BusyIndicator {
                running: parent.visible
                implicitWidth: 24
                implicitHeight: 24
                Material.accent: "white"
            }
            PlainLabel {
                objectName: "bannerPercent"
                text: bar.model.percentText
                color: "white"
            }
        }
    }
}
