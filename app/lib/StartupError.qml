import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui

// Shown alone when start-up cannot go on.
Page {
    id: root
    required property string message
    objectName: "startupError"

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 12

        PlainText {
            // Material "error_outline" drawn as a ring with a bar and a dot.
            Layout.alignment: Qt.AlignHCenter
            objectName: "startupErrorIcon"
            text: "\u24D8"
            Accessible.ignored: true
            visible: false
        }
        Item {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 48
            implicitHeight: 48
            Rectangle {
                anchors.fill: parent
                anchors.margins: 4
                radius: width / 2
                color: "transparent"
                border.color: "#F44336"
                border.width: 4
            }
            Rectangle { x: 22; y: 13; width: 4; height: 14; color: "#F44336" }
            Rectangle { x: 22; y: 31; width: 4; height: 4; color: "#F44336" }
        }
        // A PlainText: a Label keeps the label role whatever Accessible.role says.
        PlainText {
            Layout.alignment: Qt.AlignHCenter
            objectName: "startupErrorHeading"
            text: "Vantorel failed to start"
            Accessible.role: Accessible.Heading
            color: root.palette.windowText
            font.bold: true
            font.pixelSize: 18
        }
        TextEdit {
            Layout.fillWidth: true
            objectName: "startupErrorMessage"
            text: root.message
            // Read out as an alert (a read-only TextEdit is not on the accessibility bus).
            Accessible.role: Accessible.AlertMessage
            Accessible.name: root.message
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            horizontalAlignment: TextEdit.AlignHCenter
            color: root.palette.text
            font: root.font
        }
    }
}
