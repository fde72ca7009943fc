import QtQuick
import Torvel

// The pill button of panels, banners, dialogs and pages. Enabled exactly
// when `action` is a function; without it the button is drawn at 38 % and
// ignores activation (never hidden, never the initial focus).
FocusSurface {
    id: button
    property string label
    property string icon: ""
    property var action: null
    property bool autofocus: false
    property bool primary: false
    readonly property color foreground: button.primary ? Theme.onPrimary : Theme.onSurface

    enabled: typeof button.action === "function"
    activate: button.enabled ? button.action : null
    focus: button.autofocus && button.enabled
    radius: 999
    shadowToken: button.primary && button.enabled ? "brandGlowShadow" : ""
    readonly property real iconSpace: button.icon !== "" ? 28 : 0
    // The label's one-line width, measured apart: the shown label wraps
    // within the button, so its own implicit width follows the width it
    // is given and cannot size the button.
    implicitWidth: oneLine.implicitWidth + button.iconSpace + 48
    implicitHeight: Math.max(48, content.implicitHeight + 24)

    Accessible.role: Accessible.Button
    Accessible.name: button.label

    GradientFill {
        anchors.fill: parent
        visible: button.primary
        radius: height / 2
        gradient: Theme.brandStripGradient
        mirrored: button.LayoutMirroring.enabled
    }
    Rectangle {
        anchors.fill: parent
        visible: !button.primary
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Theme.outline
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8
        KitIcon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            name: button.icon
            color: button.foreground
            mirrored: button.LayoutMirroring.enabled
        }
        KitText {
            id: label
            objectName: button.objectName !== "" ? button.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(oneLine.implicitWidth, Math.max(0, button.width - 48 - button.iconSpace))
            content: button.label
            style: Theme.labelStyle
            color: button.foreground
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 2
        }
    }
    KitText {
        id: oneLine
        visible: false
        content: button.label
        style: Theme.labelStyle
    }
}
