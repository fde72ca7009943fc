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
    readonly property color accent: "#8CFFC1"
    readonly property bool lit: showFocused

    implicitWidth: primary ? 72 : 56
    implicitHeight: implicitWidth
    width: implicitWidth
    height: implicitHeight
    radius: width / 2
    fill: lit ? accent : primary ? "white" : Qt.rgba(1, 1, 1, 0.14)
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
        border.color: Qt.rgba(1, 1, 1, 0.18)
        visible: !button.lit && !button.primary
    }
    KitIcon {
        anchors.centerIn: parent
        width: button.primary ? 32 : 24
        height: width
        name: button.icon
        color: button.lit || button.primary ? "#1E1630" : "white"
        mirrored: button.LayoutMirroring.enabled
    }
}
