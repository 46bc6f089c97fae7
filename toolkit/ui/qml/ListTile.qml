import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vantorel.Ui

// A list row: optional leading and trailing parts, a title and a subtitle with line limits.
// Clickable (and focusable) only when `clickable` is on or a click handler is connected.
// Assistive tools see the row through `rowAccessible`: Qt 6.4 gives a control the accessible role
// of its C++ type (a button) whatever Accessible.role says, so the row itself stays out of the tree
// and a plain item in front of it carries `accessibleRole`, `accessibleChecked`, the row's
// Accessible.name and Accessible.description, and the actions.
AbstractButton {
    id: root
    property string title
    property string subtitle
    property Component leading
    property Component trailing
    property bool dense: false
    property int titleMaxLines: 1
    property int subtitleMaxLines: 2
    property bool clickable: true
    property color titleColor: theme.onSurface
    property color subtitleColor: theme.mutedText
    property int titleWeight: theme.bodyLarge.weight
    property real leadingIndent: 16
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property real radius: 0
    property int accessibleRole: clickable ? Accessible.Button : Accessible.ListItem
    property bool accessibleChecked: false
    readonly property bool accessibleCheckable: accessibleRole === Accessible.CheckBox
                                                || accessibleRole === Accessible.RadioButton

    focusPolicy: clickable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: clickable
    leftPadding: leadingIndent
    rightPadding: 16
    topPadding: dense ? 4 : 8
    bottomPadding: dense ? 4 : 8
    implicitWidth: 320
    implicitHeight: Math.max(dense ? (subtitle !== "" ? 56 : 40) : (subtitle !== "" ? 64 : 48),
                             row.implicitHeight + topPadding + bottomPadding)
    Accessible.name: title
    Accessible.description: subtitle
    Accessible.ignored: true
    // Enter acts as Space does.
    Keys.onReturnPressed: accessibleClick()
    Keys.onEnterPressed: accessibleClick()

    // Press and Toggle act as a click does; a disabled or non-clickable row refuses them.
    function accessibleClick() {
        if (enabled && clickable)
            clicked()
    }

    Item {
        objectName: "rowAccessible"
        anchors.fill: parent
        Accessible.role: root.accessibleRole
        Accessible.name: root.Accessible.name
        Accessible.description: root.Accessible.description
        Accessible.focusable: root.clickable
        Accessible.focused: root.activeFocus
        Accessible.checkable: root.accessibleCheckable
        Accessible.checked: root.accessibleCheckable && root.accessibleChecked
        Accessible.onPressAction: root.accessibleClick()
        Accessible.onToggleAction: if (root.accessibleCheckable) root.accessibleClick()
    }

    contentItem: RowLayout { // qmllint disable deferred-property-id
        id: row
        spacing: 16
        Loader {
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.leading
            active: root.leading !== null
            visible: active
        }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 0
            PlainText {
                objectName: "tileTitle"
                Layout.fillWidth: true
                text: root.title
                Accessible.ignored: true  // read through rowAccessible
                color: root.titleColor
                font.family: root.theme.fontFamily
                font.pixelSize: root.dense ? 14 : root.theme.bodyLarge.pixelSize
                font.weight: root.titleWeight
                wrapMode: Text.Wrap
                maximumLineCount: root.titleMaxLines
                elide: Text.ElideRight
                opacity: root.enabled ? 1 : 0.38
            }
            PlainText {
                objectName: "tileSubtitle"
                Layout.fillWidth: true
                visible: root.subtitle !== ""
                text: root.subtitle
                Accessible.ignored: true
                color: root.subtitleColor
                font: root.dense ? root.theme.bodySmall : root.theme.bodyMedium
                wrapMode: Text.Wrap
                maximumLineCount: root.subtitleMaxLines
                elide: Text.ElideRight
                opacity: root.enabled ? 1 : 0.38
            }
        }
        Loader {
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: root.trailing
            active: root.trailing !== null
            visible: active
        }
    }
    background: Rectangle {
        color: root.theme.onSurface
        opacity: root.clickable ? (root.pressed ? 0.12 : (root.hovered || root.visualFocus ? 0.06 : 0)) : 0
        Rectangle {
            anchors.fill: parent
            color: "transparent"
            border.color: root.theme.focusRing
            border.width: 2
            visible: root.visualFocus
        }
    }
}
