import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design

// The about block: logo, product and maker, running version, support mail link, rights notice.
Item {
    id: root
    property string appName
    property string supportEmail
    property string companyName
    property bool centered: false
    property real bottomInset: 0
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property int align: centered ? Qt.AlignHCenter : Qt.AlignLeft
    readonly property alias state_: footerState

    implicitWidth: column.implicitWidth + 40
    implicitHeight: column.implicitHeight + 12 + 20 + bottomInset

    TarvikAboutFooterState {
        id: footerState
        appName: root.appName
        supportEmail: root.supportEmail
        companyName: root.companyName
        shown: root.visible
    }

    ColumnLayout {
        id: column
        x: 20
        y: 12
        width: parent.width - 40
        spacing: 6

        Row {
            objectName: "footerNameRow"
            Layout.alignment: root.align
            spacing: 10
            Item {
                width: 28; height: 28
                anchors.verticalCenter: parent.verticalCenter
                Icon { anchors.centerIn: parent; name: "apps"; size: 24; color: root.theme.primary }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    objectName: "footerAppName"
                    x: root.centered ? (parent.width - width) / 2 : 0
                    text: root.appName
                    color: root.theme.onSurface
                    font.family: root.theme.fontFamily
                    font.pixelSize: 13
                    font.bold: true
                }
                PlainText {
                    objectName: "footerCompanyName"
                    x: root.centered ? (parent.width - width) / 2 : 0
                    text: root.companyName
                    color: root.theme.onSurfaceVariant
                    font.family: root.theme.fontFamily
                    font.pixelSize: 11
                }
            }
        }
        PlainText {
            objectName: "footerVersion"
            Layout.alignment: root.align
            Layout.fillWidth: true
            visible: footerState.versionLine !== ""
            text: footerState.versionLine
            horizontalAlignment: root.centered ? Text.AlignHCenter : Text.AlignLeft
            color: root.theme.onSurfaceVariant
            font.family: root.theme.fontFamily
            font.pixelSize: 12
        }
        AbstractButton {
            id: link
            objectName: "footerSupportLink"
            Layout.alignment: root.align
            focusPolicy: Qt.StrongFocus
            hoverEnabled: true
            readonly property real radius: 4
            Accessible.role: Accessible.Link
            // Enter acts as Space does.
            Keys.onReturnPressed: if (enabled) clicked()
            Keys.onEnterPressed: if (enabled) clicked()
            Accessible.name: root.supportEmail
            Accessible.onPressAction: if (enabled) clicked()
            implicitWidth: linkRow.implicitWidth
            implicitHeight: Math.max(20, linkRow.implicitHeight)
            onClicked: footerState.emailSupport()
            contentItem: Item { // qmllint disable deferred-property-id
                Row {
                    id: linkRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Icon { name: "mail"; size: 14; color: root.theme.primary; anchors.verticalCenter: parent.verticalCenter }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.supportEmail
                        Accessible.ignored: true  // the link reads it
                        color: root.theme.primary
                        font.family: root.theme.fontFamily
                        font.pixelSize: 12
                        font.underline: true
                    }
                }
            }
            background: Item { FocusRing { target: link } }
        }
        PlainText {
            objectName: "footerRights"
            Layout.alignment: root.align
            Layout.fillWidth: true
            text: footerState.rightsNotice
            wrapMode: Text.Wrap
            horizontalAlignment: root.centered ? Text.AlignHCenter : Text.AlignLeft
            color: root.theme.onSurfaceVariant
            font.family: root.theme.fontFamily
            font.pixelSize: 11
        }
    }
}
