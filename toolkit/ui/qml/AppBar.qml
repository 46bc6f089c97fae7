import QtQuick
import QtQuick.Layouts
import Vantorel.Ui

// The bar at the top of a page: optional back action, title, and actions at the end.
Rectangle {
    id: root
    property string title
    property bool showBack: false
    default property alias actions: actionRow.data
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    signal backRequested()

    implicitHeight: 64
    color: theme.appBarBackground
    z: 2
    Accessible.role: Accessible.ToolBar
    Accessible.name: title

    Elevation { level: root.theme.appBarElevation }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.showBack ? 4 : 16
        anchors.rightMargin: 8
        spacing: 4
        IconButton {
            objectName: "appBarBack"
            visible: root.showBack
            iconName: "arrow_back"
            toolTip: qsTr("Back")
            color: root.theme.appBarForeground
            onClicked: root.backRequested()
        }
        PlainText {
            Layout.fillWidth: true
            Layout.leftMargin: root.showBack ? 8 : 0
            text: root.title
            elide: Text.ElideRight
            Accessible.role: Accessible.Heading
            color: root.theme.appBarForeground
            font: root.theme.titleLarge
        }
        Row {
            id: actionRow
            spacing: 0
            Layout.alignment: Qt.AlignVCenter
        }
    }
}
