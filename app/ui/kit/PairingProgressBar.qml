import QtQuick
import Torvel

// A thin, fully rounded bar: the fill covers `value` (0…1) of the width,
// from the reading start; coral to pink when warm, solid blue otherwise.
Item {
    id: bar
    property real value: 0
    property bool warm: false
    implicitHeight: 6
    height: 6

    Rectangle {
        anchors.fill: parent
        radius: 3
        color: Theme.withAlpha(Theme.onSurface, 0.09)
    }
    Item {
        id: fill
        height: parent.height
        width: parent.width * Math.max(0, Math.min(1, bar.value))
        x: bar.LayoutMirroring.enabled ? parent.width - width : 0
        visible: width > 0
        GradientFill {
            anchors.fill: parent
            visible: bar.warm
            radius: 3
            gradient: Theme.alertTintGradient
            mirrored: bar.LayoutMirroring.enabled
        }
        Rectangle {
            anchors.fill: parent
            visible: !bar.warm
            radius: 3
            color: Theme.blue
        }
    }
}
