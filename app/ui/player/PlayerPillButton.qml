import QtQuick
import Torvel

// The player's round icon button: 72 across when primary, else 56; accent
// when focused, white when primary, a light glass otherwise. The label is
// its tooltip and accessible name.
FocusSurface {
    id: button
    property string label
    property string icon
    property bool primary: false
    readonly property color accent: Theme.accent
    readonly property bool lit: showFocused

    implicitWidth: primary ? 72 : 56
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    fill: lit ? accent : primary ? Theme.playerOnOverlay : Theme.playerPillFill
    Accessible.name: button.label
    Accessible.role: Accessible.Button

    Behavior on fill {
        ColorAnimation {
            duration: 120
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.playerCardBorder
        visible: !button.lit && !button.primary
    }
    KitIcon {
        anchors.centerIn: parent
        width: button.primary ? 32 : 24
        height: width
        name: button.icon
        color: button.lit || button.primary ? Theme.ink : Theme.playerOnOverlay
        mirrored: button.LayoutMirroring.enabled
    }
}
