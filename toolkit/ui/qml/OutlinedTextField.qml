import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Vantorel.Ui

// An outlined text field with a floating label, an optional icon before the text, a hint and
// an error text (at most `errorLines` lines) under it. `accepted` is emitted on Enter.
FocusScope {
    id: root
    property alias text: input.text
    property string label
    property string hint
    property string errorText
    property string prefixIconName
    // The most lines the error text takes; the rest is elided.
    property int errorLines: 3
    property alias field: input
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    readonly property bool hasError: errorText !== ""
    readonly property bool floated: input.activeFocus || input.text !== "" || input.preeditText !== ""
    signal accepted()

    implicitWidth: 280
    implicitHeight: box.height + (hasError ? errorLabel.implicitHeight + 4 : 0)

    Item {
        id: box
        width: parent.width
        height: 56

        readonly property color lineColor: root.hasError ? root.theme.fieldErrorColor
            : input.activeFocus ? root.theme.fieldFocusedBorderColor : root.theme.fieldBorderColor
        readonly property real lineWidth: input.activeFocus ? root.theme.fieldFocusedBorderWidth : root.theme.fieldBorderWidth
        readonly property real r: root.theme.fieldRadius
        readonly property real gapStart: labelText.x - root.theme.fieldLabelGap
        readonly property real gapEnd: labelText.x + (root.floated && root.label !== "" ? labelText.width : 0) + root.theme.fieldLabelGap

        Shape {
            anchors.fill: parent
            layer.enabled: true
            layer.samples: 4
            ShapePath {
                strokeColor: box.lineColor
                strokeWidth: box.lineWidth
                fillColor: "transparent"
                readonly property real h: box.lineWidth / 2
                startX: root.floated && root.label !== "" ? box.gapEnd : box.gapStart
                startY: h
                PathLine { x: box.width - box.r; y: box.lineWidth / 2 }
                PathArc { x: box.width - box.lineWidth / 2; y: box.r; radiusX: box.r; radiusY: box.r }
                PathLine { x: box.width - box.lineWidth / 2; y: box.height - box.r }
                PathArc { x: box.width - box.r; y: box.height - box.lineWidth / 2; radiusX: box.r; radiusY: box.r }
                PathLine { x: box.r; y: box.height - box.lineWidth / 2 }
                PathArc { x: box.lineWidth / 2; y: box.height - box.r; radiusX: box.r; radiusY: box.r }
                PathLine { x: box.lineWidth / 2; y: box.r }
                PathArc { x: box.r; y: box.lineWidth / 2; radiusX: box.r; radiusY: box.r }
                PathLine { x: box.gapStart; y: box.lineWidth / 2 }
            }
        }

        Icon {
            id: prefixIcon
            visible: root.prefixIconName !== ""
            name: root.prefixIconName
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            color: root.hasError ? root.theme.fieldErrorColor : root.theme.mutedText
        }

        PlainText {
            id: labelText
            text: root.label
            Accessible.ignored: true  // the field reads label, hint and error itself
            x: root.floated ? 12 : input.x
            y: root.floated ? -height / 2 : (box.height - height) / 2
            color: root.hasError ? root.theme.fieldErrorColor
                 : input.activeFocus ? root.theme.fieldFocusedLabelColor : root.theme.fieldLabelColor
            font.family: root.theme.fontFamily
            font.pixelSize: root.floated ? 12 : 16
            font.weight: root.theme.fieldLabelWeight
            Behavior on y { NumberAnimation { duration: 100 } }
        }

        TextInput {
            id: input
            objectName: "textInput"
            focus: true
            // A TextInput stays out of the Tab chain unless asked.
            activeFocusOnTab: true
            x: prefixIcon.visible ? 48 : 16
            width: parent.width - x - 16
            anchors.verticalCenter: parent.verticalCenter
            color: root.theme.fieldTextColor
            selectionColor: root.theme.primary
            selectedTextColor: root.theme.onPrimary
            font.family: root.theme.fontFamily
            font.pixelSize: 16
            clip: true
            selectByMouse: true
            Accessible.role: Accessible.EditableText
            Accessible.name: root.label
            Accessible.description: root.hasError ? root.errorText : root.hint
            onAccepted: root.accepted()
            Keys.onEnterPressed: root.accepted()

            PlainText {
                anchors.fill: parent
                visible: input.text === "" && root.floated && root.hint !== ""
                text: root.hint
                Accessible.ignored: true
                color: root.theme.mutedText
                font: input.font
                elide: Text.ElideRight
            }
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            cursorShape: Qt.IBeamCursor
        }
    }
    PlainText {
        id: errorLabel
        objectName: "errorText"
        visible: root.hasError
        anchors.top: box.bottom
        anchors.topMargin: 4
        x: 16
        width: parent.width - 32
        text: root.errorText
        Accessible.ignored: true
        wrapMode: Text.Wrap
        // A long error (a back end's whole reply) keeps the controls below in reach; the field's
        // accessible description holds all of it.
        maximumLineCount: root.errorLines
        elide: Text.ElideRight
        color: root.theme.fieldErrorColor
        font: root.theme.bodySmall
    }
}
