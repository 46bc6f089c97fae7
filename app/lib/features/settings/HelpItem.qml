import QtQuick
import QtQuick.Layouts
import Vantorel.Ui

// One item of the help sheet: an icon in the primary colour, and beside it the title over the body.
Item {
    id: root
    property string iconName
    property string title
    property string body
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    implicitHeight: row.implicitHeight + 16
    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Accessible.description: body

    RowLayout {
        id: row
        x: 20
        y: 8
        width: parent.width - 40
        spacing: 16
        Icon {
            Layout.alignment: Qt.AlignTop
            name: root.iconName
            color: root.theme.primary
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 4
            PlainText {
                objectName: "helpItemTitle"
                Layout.fillWidth: true
                text: root.title
                Accessible.ignored: true  // the item reads title and body
                wrapMode: Text.Wrap
                color: root.theme.onSurface
                font: root.theme.titleSmall
            }
            PlainText {
                objectName: "helpItemBody"
                Layout.fillWidth: true
                text: root.body
                Accessible.ignored: true
                wrapMode: Text.Wrap
                color: root.theme.mutedText
                font: root.theme.bodyMedium
            }
        }
    }
}
