import QtQuick
import QtQuick.Layouts
import Vantorel.Ui
import Tarvik.Design
import Vantorel.Auth

// The sign-in screen: one centred column, at most 420 wide. Every text and rule is in
// LoginScreenState.
Item {
    id: root
    objectName: "loginScreen"
    readonly property UiTheme theme: Theme.of(root, Theme.current)

    LoginScreenState { id: screenState }

    Rectangle {
        anchors.fill: parent
        color: root.theme.pageBackground
    }

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(420, parent.width - 48)
            anchors.centerIn: parent
            spacing: 16

            Icon {
                objectName: "bellIcon"
                Layout.alignment: Qt.AlignHCenter
                name: "notifications_active"
                size: 64
                color: root.theme.primary
            }
            PlainText {
                objectName: "productName"
                Layout.alignment: Qt.AlignHCenter
                text: screenState.productName
                Accessible.role: Accessible.Heading
                font: root.theme.headlineSmall
                color: root.theme.headlineSmallColor
            }
            PlainText {
                objectName: "tagline"
                Layout.fillWidth: true
                text: screenState.tagline
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                font: root.theme.bodyMedium
                color: root.theme.bodyMediumColor
            }
            PlainText {
                objectName: "keyringText"
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Layout.fillWidth: true
                visible: screenState.hasKeyringText
                text: screenState.keyringText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: root.theme.bodyMedium
                color: root.theme.bodyMediumColor
            }
            PlainText {
                objectName: "errorText"
                Layout.fillWidth: true
                visible: screenState.hasError
                text: screenState.errorText
                Accessible.role: Accessible.AlertMessage
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: root.theme.bodyMedium
                color: root.theme.error
            }
            FilledButton {
                objectName: "signInButton"
                Layout.alignment: Qt.AlignHCenter
                text: screenState.buttonText
                iconName: screenState.buttonIcon
                busy: screenState.busy
                enabled: !screenState.busy
                onClicked: screenState.signInWithGoogle()
            }
            Divider {
                Layout.fillWidth: true
            }
            TarvikAboutFooter {
                objectName: "aboutFooter"
                Layout.fillWidth: true
                appName: screenState.productName
                supportEmail: screenState.supportEmail
                companyName: screenState.companyName
                centered: true
            }
        }
    }
}
