import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A 48 px circle in the card colour with the shared shadow and a 24 px
// icon; the label is its tooltip and accessible name. It never takes the
// focus first.
FocusSurface {
    id: button
    property string icon: ""
    property string label: ""
    property var action: null
    property bool mirrorIcon: false

    width: 48
    height: 48
    radius: 999
    fill: Theme.surfaceContainerLowest
    shadowToken: "cardShadow"
    focus: false
    activate: () => {
        if (button.action)
            button.action();
    }
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    ToolTip.visible: button.hovered
    ToolTip.text: button.label

    KitIcon {
        anchors.centerIn: parent
        width: 24
        height: 24
        name: button.icon
        color: Theme.onSurface
        mirrored: button.mirrorIcon && button.LayoutMirroring.enabled
    }
}
