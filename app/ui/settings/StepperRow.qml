import QtQuick
import Torvel

// A row of the minus button, the value text in a box 96 wide and the plus
// button, under the title block when the row is narrow. The row itself is
// not focusable; a disabled button has no action and never takes the
// initial focus. With `autofocus`: minus when enabled, else plus when
// enabled, else none.
SettingsRowFrame {
    id: row
    property string valueText: ""
    property var decrement: null
    property var increment: null
    property bool canDecrement: true
    property bool canIncrement: true
    readonly property int initialFocus: SettingsKit.stepperFocus(row.autofocus, row.canDecrement && typeof row.decrement === "function", row.canIncrement && typeof row.increment === "function")

    stacked: true
    tappable: false

    Item {
        id: stepper
        anchors.fill: parent
        implicitWidth: 48 + 96 + 48 + 16
        implicitHeight: 48
        StepperButton {
            id: minus
            objectName: row.objectName + "-minus"
            anchors.left: parent.left
            icon: "minus"
            label: row.title
            run: row.canDecrement ? row.decrement : null
            focus: row.initialFocus === SettingsKit.MinusFocus
        }
        KitText {
            objectName: row.objectName + "-value"
            anchors.left: minus.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 96
            content: row.valueText
            style: Theme.labelStyle
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
        }
        StepperButton {
            objectName: row.objectName + "-plus"
            anchors.right: parent.right
            icon: "add"
            label: row.title
            run: row.canIncrement ? row.increment : null
            focus: row.initialFocus === SettingsKit.PlusFocus
        }
    }
}
