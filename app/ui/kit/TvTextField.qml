import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The single-line text field of forms that must work with a remote. On a
// television it is read-only until activated (Select, Enter, a tap): focus
// passing over it opens no keyboard; Back leaves editing, a hardware
// keyboard still edits, and the arrows move the caret inside the text and
// the focus at its ends (TvTextKeys). Elsewhere it is an ordinary field whose
// arrows leave it at the ends of the text. `edited(text)` follows every edit
// by the user, `submitted(text)` the keyboard's action key.
FocusScope {
    id: root
    property alias text: field.text
    property alias placeholderText: field.placeholderText
    property alias echoMode: field.echoMode
    property alias sensitive: keys.sensitive
    property alias font: field.font
    property alias field: field
    property bool tv: UiServices.tv
    property bool autofocus: false
    property string semanticLabel: ""
    // "ltr", "rtl", or "" for the surrounding direction.
    property string textDirection: ""
    readonly property alias editing: keys.editing
    readonly property alias keyboardRequests: keys.keyboardRequests
    property real leftPadding: 12
    property real rightPadding: 12

    signal edited(string text)
    signal submitted(string text)

    function startEditing() {
        keys.startEditing();
    }
    function stopEditing() {
        keys.stopEditing();
    }

    implicitHeight: field.implicitHeight
    implicitWidth: 240
    focus: root.autofocus
    // Arrows the field leaves to itself stay with it.
    Keys.onPressed: event => event.accepted = keys.keepsKey(event.key)

    TvTextKeys {
        id: keys
        field: field
        tv: root.tv
        rightToLeft: root.textDirection === "rtl" || (root.textDirection === "" && root.LayoutMirroring.enabled)
        onEdited: text => root.edited(text)
    }

    TextField {
        id: field
        objectName: root.objectName !== "" ? root.objectName + "-input" : ""
        anchors.fill: parent
        focus: true
        readOnly: root.tv && !keys.editing
        cursorVisible: activeFocus
        passwordCharacter: "\u2022"
        leftPadding: root.leftPadding
        rightPadding: root.rightPadding
        background: null
        color: Theme.onSurface
        selectByMouse: true
        Accessible.name: root.semanticLabel
        Keys.onPressed: event => event.accepted = keys.pressed(event)
        Keys.onReleased: event => event.accepted = keys.released(event)
        onTextEdited: root.edited(field.text)
        onPressed: {
            if (root.tv)
                keys.startEditing();
        }
        onAccepted: {
            if (root.tv)
                keys.stopEditing();
            root.submitted(field.text);
        }
    }
}
