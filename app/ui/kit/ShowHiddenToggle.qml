import QtQuick
import QtQuick.Controls.Basic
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

    Switch {
        id: knob
        objectName: toggle.objectName + "-switch"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        checkable: false
        checked: toggle.checked
        onClicked: {
            if (toggle.flip)
                toggle.flip();
        }
    }
}
