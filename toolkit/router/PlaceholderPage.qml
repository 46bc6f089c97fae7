import QtQuick
import QtQuick.Controls

// Stands in for a page that is not available.
Page {
    id: root
    property string location
    objectName: "placeholderPage"
    background: null
    Label {
        anchors.centerIn: parent
        text: root.location !== "" ? root.location : qsTr("Page not available")
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        opacity: 0.7
    }
}
