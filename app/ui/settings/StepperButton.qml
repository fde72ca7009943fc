import QtQuick
import Torvel

// A stepper's round button, 48 across: its icon in the primary colour when
// it has an action, in the muted colour and disabled without one.
FocusSurface {
    id: button
    property string icon: "add"
    property string label: ""
    property var run: null

    width: 48
    height: 48
    radius: 24
    enabled: typeof button.run === "function"
    activate: button.enabled ? button.run : null
    fill: Theme.withAlpha(Theme.primary, 0.12)
    Accessible.role: Accessible.Button
    Accessible.name: button.label

    KitIcon {
        anchors.centerIn: parent
        width: 24
        height: 24
        name: button.icon
        color: button.enabled ? Theme.primary : Theme.onSurfaceVariant
    }
}
