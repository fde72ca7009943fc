import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The search page's field: a rounded field with a leading search icon, the
// hint, and while it holds text a trailing clear button with its tooltip;
// one line; Enter or the keyboard's action key submits; its text direction
// follows the first letter of its text.
Rectangle {
    id: field
    property string text: ""
    property string hint: ""
    property string clearLabel: ""
    property string textDirection: ""
    property bool autofocus: false
    readonly property alias input: input

    signal edited(string text)
    signal submitted(string text)
    signal cleared

    function takeFocus() {
        input.forceActiveFocus();
    }
    function showKeyboard() {
        input.forceActiveFocus();
        input.startEditing();
    }

    implicitHeight: Math.max(56, input.implicitHeight + 12)
    radius: height / 2
    color: Theme.surfaceContainerHigh
    border.width: input.activeFocus ? 3 : 1
    border.color: input.activeFocus ? Theme.blue : Theme.outline

    KitIcon {
        id: searchIcon
        objectName: field.objectName + "-icon"
        anchors.left: parent.left
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 22
        height: 22
        name: "search"
        color: Theme.onSurfaceVariant
    }

    TvTextField {
        id: input
        objectName: field.objectName + "-text"
        anchors.left: searchIcon.right
        anchors.right: clear.visible ? clear.left : parent.right
        anchors.rightMargin: clear.visible ? 0 : 16
        anchors.verticalCenter: parent.verticalCenter
        leftPadding: 10
        rightPadding: 4
        focus: field.autofocus
        text: field.text
        placeholderText: field.hint
        semanticLabel: field.hint
        textDirection: field.textDirection
        font: Theme.bodyStyle.font
        onEdited: value => field.edited(value)
        onSubmitted: value => field.submitted(value)
    }

    FocusSurface {
        id: clear
        objectName: field.objectName + "-clear"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        radius: 24
        fill: "transparent"
        visible: field.text !== ""
        activate: () => field.cleared()
        Accessible.role: Accessible.Button
        Accessible.name: field.clearLabel
        ToolTip.visible: clear.hovered
        ToolTip.text: field.clearLabel
        KitIcon {
            anchors.centerIn: parent
            width: 20
            height: 20
            name: "close"
            color: Theme.onSurfaceVariant
        }
    }
}
