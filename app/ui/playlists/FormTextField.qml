import QtQuick
import Torvel

// A labelled text field of the playlist form: the caption above, the input
// box (2 px border while focused, the error colour with a message), and the
// message below. `value` is the form's text; edits go out through
// `edited(text)`, and a changed value is put back into the box; `focusLeft()`
// tells that the focus went elsewhere.
Column {
    id: root
    property string label: ""
    property string hint: ""
    property string value: ""
    property string message: ""
    property bool obscured: false
    property bool sensitive: false
    // Links, hosts and logins are laid out left to right in every language.
    property bool leftToRight: true
    property string fieldKey: ""
    readonly property alias input: input

    signal edited(string text)
    // The focus left the field.
    signal focusLeft()

    spacing: 4

    onValueChanged: {
        if (input.text !== root.value)
            input.text = root.value;
    }
    Component.onCompleted: input.text = root.value

    KitText {
        visible: root.label !== ""
        width: parent.width
        content: root.label
        style: Theme.labelStyle
    }
    Rectangle {
        width: parent.width
        height: 48
        radius: 12
        color: Theme.surface
        LayoutMirroring.enabled: root.leftToRight ? false : root.LayoutMirroring.enabled
        LayoutMirroring.childrenInherit: true
        border.width: input.field.activeFocus ? 2 : 1
        border.color: root.message !== "" ? Theme.error : input.field.activeFocus ? Theme.blue : Theme.outline
        TvTextField {
            id: input
            objectName: root.fieldKey
            anchors.fill: parent
            anchors.margins: 2
            placeholderText: root.hint
            semanticLabel: root.label !== "" ? root.label : root.hint
            textDirection: root.leftToRight ? "ltr" : ""
            echoMode: root.obscured ? TextInput.Password : TextInput.Normal
            sensitive: root.sensitive
            onEdited: text => root.edited(text)
            onActiveFocusChanged: {
                if (!input.activeFocus)
                    root.focusLeft();
            }
        }
    }
    KitText {
        objectName: root.fieldKey !== "" ? root.fieldKey + "-message" : ""
        visible: root.message !== ""
        x: 12
        width: parent.width - 24
        content: root.message
        style: Theme.captionStyle
        color: Theme.error
        maximumLineCount: 3
    }
}
