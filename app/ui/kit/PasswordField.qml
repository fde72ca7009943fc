import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A password with a show/hide switch: the label over an input box (its
// border 2 px while focused, in the error colour when there is an error
// text, else blue while focused, else the outline), the eye switch beside
// it, and the error text (or else the note text) below. The television form
// uses the TvTextField. Both forms ask for sensitive input: no prediction,
// no capitals, nothing remembered, laid out left to right.
Column {
    id: root
    property string label: ""
    property alias text: input.text
    property bool tv: UiServices.tv
    property string noteText: ""
    property string errorText: ""
    property bool autofocus: false
    property bool obscured: true
    readonly property bool inputFocused: input.field.activeFocus
    readonly property alias input: input

    signal edited(string text)
    signal submitted(string text)

    spacing: 4

    Row {
        width: root.width
        spacing: 8

        Column {
            width: parent.width - eye.width - 8
            spacing: 4
            anchors.bottom: parent.bottom
            KitText {
                objectName: root.objectName !== "" ? root.objectName + "-label" : ""
                // Inset 4 at the start edge.
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 4
                content: root.label
                style: Theme.labelStyle
                horizontalAlignment: Text.AlignLeft
            }
            Rectangle {
                objectName: root.objectName !== "" ? root.objectName + "-box" : ""
                width: parent.width
                height: 48
                radius: 12
                color: Theme.surface
                // The password is laid out left to right in every language.
                LayoutMirroring.enabled: false
                LayoutMirroring.childrenInherit: true
                border.width: root.inputFocused ? 2 : 1
                border.color: root.errorText !== "" ? Theme.error : root.inputFocused ? Theme.blue : Theme.outline

                KitIcon {
                    id: keyIcon
                    objectName: root.objectName !== "" ? root.objectName + "-key" : ""
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20
                    height: 20
                    name: "key"
                    color: Theme.onSurfaceVariant
                }
                TvTextField {
                    id: input
                    objectName: root.objectName !== "" ? root.objectName + "-field" : ""
                    anchors.left: keyIcon.right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    tv: root.tv
                    autofocus: root.autofocus
                    semanticLabel: root.label
                    textDirection: "ltr"
                    echoMode: root.obscured ? TextInput.Password : TextInput.Normal
                    sensitive: true
                    onEdited: text => root.edited(text)
                    onSubmitted: text => root.submitted(text)
                }
            }
        }

        FocusSurface {
            id: eye
            objectName: root.objectName !== "" ? root.objectName + "-reveal" : ""
            anchors.bottom: parent.bottom
            width: 48
            height: 48
            radius: 999
            fill: "transparent"
            activate: () => root.obscured = !root.obscured
            Accessible.role: Accessible.Button
            Accessible.name: Kit.text(L10n.texts, root.obscured ? Kit.ShowPassword : Kit.HidePassword)
            ToolTip.visible: eye.hovered
            ToolTip.text: Accessible.name
            KitIcon {
                objectName: eye.objectName !== "" ? eye.objectName + "-icon" : ""
                anchors.centerIn: parent
                width: 24
                height: 24
                name: root.obscured ? "eye" : "eyeOff"
                color: Theme.onSurfaceVariant
            }
        }
    }

    KitText {
        objectName: root.objectName !== "" ? root.objectName + "-note" : ""
        visible: root.errorText !== "" || root.noteText !== ""
        x: 12
        width: root.width - 24
        content: root.errorText !== "" ? root.errorText : root.noteText
        style: Theme.captionStyle
        color: root.errorText !== "" ? Theme.error : Theme.onSurfaceVariant
        maximumLineCount: 3
        horizontalAlignment: Text.AlignLeft
    }
}
