import QtQuick
import Torvel

// A button of the player's prompts and notices: a pill with a 20 px icon
// and its label; accent when focused, white when primary, light glass
// otherwise.
FocusSurface {
    id: pill
    property string label
    property string icon
    property bool primary: false
    readonly property color accent: Theme.accent
    readonly property bool lit: showFocused
    readonly property color ink: lit || primary ? Theme.ink : Theme.playerOnOverlay

    implicitWidth: Math.max(48, row.implicitWidth + 40)
    implicitHeight: Math.max(48, row.implicitHeight + 24)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    fill: lit ? accent : primary ? Theme.playerOnOverlay : Theme.playerPillFill
    Accessible.name: pill.label
    Accessible.role: Accessible.Button
    Behavior on fill {
        ColorAnimation {
            duration: 120
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: pill.icon
            color: pill.ink
            mirrored: pill.LayoutMirroring.enabled
            visible: pill.icon !== ""
        }
        KitText {
            objectName: pill.objectName !== "" ? pill.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            content: pill.label
            style: Theme.labelStyle
            color: pill.ink
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
