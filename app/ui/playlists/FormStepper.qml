import QtQuick
import Torvel

// Minus, the value centred, plus: outlined square buttons that step the
// value; a disabled button has no action and draws at 38 %.
Column {
    id: stepper
    property string caption: ""
    property string valueText: ""
    property bool canDown: true
    property bool canUp: true
    property var step: null
    property string minusKey: ""
    property string plusKey: ""

    spacing: 8

    component StepButton: FocusSurface {
        id: button
        property string icon: ""
        property bool allowed: true
        property int direction: 1
        property var press: null
        width: 48
        height: 48
        radius: 12
        fill: Theme.surface
        enabled: button.allowed
        opacity: button.allowed ? 1 : Theme.disabledOpacity
        activate: button.allowed ? () => button.press(button.direction) : null
        Accessible.role: Accessible.Button
        Accessible.name: button.direction < 0 ? "-" : "+"
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Theme.outline
        }
        KitIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: button.icon
            color: Theme.onSurface
        }
    }

    KitText {
        visible: stepper.caption !== ""
        width: parent.width
        content: stepper.caption
        style: Theme.labelStyle
    }
    Item {
        width: parent.width
        height: 48
        StepButton {
            objectName: stepper.minusKey
            anchors.left: parent.left
            icon: "remove"
            direction: -1
            allowed: stepper.canDown
            press: stepper.step
        }
        KitText {
            objectName: stepper.minusKey !== "" ? stepper.minusKey.replace("-minus", "-value") : ""
            anchors.centerIn: parent
            content: stepper.valueText
            style: Theme.titleStyle
        }
        StepButton {
            objectName: stepper.plusKey
            anchors.right: parent.right
            icon: "add"
            direction: 1
            allowed: stepper.canUp
            press: stepper.step
        }
    }
}
