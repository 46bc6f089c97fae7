import QtQuick
import QtQuick.Shapes
import Vantorel.Ui

// An indeterminate circular progress indicator with a given size and stroke.
Item {
    id: root
    property real size: 36
    property real strokeWidth: 4
    property bool running: visible
    readonly property UiTheme theme: Theme.of(root, Theme.current)
    property color color: theme.primary
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.ProgressBar
    Accessible.name: qsTr("Loading")

    Shape {
        id: ring
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: root.color
            strokeWidth: root.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: root.size / 2; centerY: root.size / 2
                radiusX: (root.size - root.strokeWidth) / 2; radiusY: radiusX
                startAngle: -90
                sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1100
            loops: Animation.Infinite
            running: root.running
        }
    }
}
