import QtQuick

Rectangle {
    color: "#2b5797"

    Text {
        anchors.centerIn: parent
        text: "engine test application"
        color: "white"
        font.pixelSize: 32
    }
}
