import QtQuick
import Torvel

// The settings' switch: a primary track while on, its knob at the end edge.
// It only shows the value; the row around it takes the taps.
Item {
    id: knob
    property bool checked: false
    implicitWidth: 52
    implicitHeight: 32
    width: 52
    height: 32
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: knob.checked ? Theme.primary : Theme.surfaceContainerHigh
        border.width: knob.checked ? 0 : 2
        border.color: Theme.outline
        Behavior on color {
            ColorAnimation {
                duration: Theme.motion(120)
            }
        }
    }
    Rectangle {
        width: knob.checked ? 24 : 16
        height: width
        radius: width / 2
        anchors.verticalCenter: parent.verticalCenter
        x: knob.checked !== knob.LayoutMirroring.enabled ? knob.width - width - 4 : 8
        color: knob.checked ? Theme.onPrimary : Theme.outline
        Behavior on x {
            NumberAnimation {
                duration: Theme.motion(120)
            }
        }
    }
}
