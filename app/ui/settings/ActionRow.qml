import QtQuick
import Torvel

// A switch row: activating it anywhere (the switch included) calls
// `changed` with the negation of `value`.
SettingsRowFrame {
    id: row
    property bool value: false
    property var changed: null

    tappable: true
    stacked: false
    action: typeof row.changed === "function" ? () => row.changed(!row.value) : null
    Accessible.role: Accessible.CheckBox
    Accessible.checked: row.value
    Accessible.checkable: true

    // The switch: a primary track while on, its knob at the end edge.
    Item {
        id: knob
        objectName: row.objectName + "-switch"
        readonly property bool checked: row.value
        anchors.right: parent ? parent.right : undefined
        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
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
}
