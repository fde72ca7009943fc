import QtQuick
import Torvel

// The category pane's show-hidden row: its label over the hidden count, and
// a switch; activating the row or the switch flips it.
FocusSurface {
    id: toggle
    property string label: ""
    property string countText: ""
    property bool checked: false
    property var flip: null

    implicitHeight: Math.max(48, texts.implicitHeight + 16)
    radius: 12
    fill: toggle.activeFocus ? Theme.surfaceContainerHigh : "transparent"
    activate: toggle.flip
    Accessible.role: Accessible.CheckBox
    Accessible.name: toggle.label
    Accessible.checked: toggle.checked

    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 12
        anchors.right: knob.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        KitText {
            objectName: toggle.objectName + "-label"
            width: parent.width
            content: toggle.label
            style: Theme.labelStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
        KitText {
            objectName: toggle.objectName + "-count"
            width: parent.width
            content: toggle.countText
            style: Theme.captionStyle
            maximumLineCount: 2
            horizontalAlignment: Text.AlignLeft
        }
    }

    // The switch: a track in the primary colour while on, its knob at the end edge.
    Item {
        id: knob
        objectName: toggle.objectName + "-switch"
        readonly property bool checked: toggle.checked
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 44
        height: 24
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
            width: 18
            height: 18
            radius: 9
            anchors.verticalCenter: parent.verticalCenter
            x: knob.checked !== knob.LayoutMirroring.enabled ? knob.width - width - 3 : 3
            color: knob.checked ? Theme.onPrimary : Theme.outline
            Behavior on x {
                NumberAnimation {
                    duration: Theme.motion(120)
                }
            }
        }
        TapHandler {
            onTapped: toggle.tap()
        }
    }
}
