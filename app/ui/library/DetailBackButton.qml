import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The back button of the details pages: a round tonal button with the back
// arrow (flipped right to left) on the raised surface colour at 92 %, with
// its tooltip and accessible name; `action` runs on activation.
FocusSurface {
    id: button
    property var action: null
    property string label

    width: 48
    height: 48
    radius: 999
    fill: Theme.withAlpha(Theme.surfaceContainerHigh, 0.92)
    enabled: typeof button.action === "function"
    activate: button.enabled ? button.action : null
    Accessible.role: Accessible.Button
    Accessible.name: button.label
    ToolTip.visible: button.hovered
    ToolTip.text: button.label

    KitIcon {
        anchors.centerIn: parent
        width: 24
        height: 24
        name: "back"
        color: Theme.onSurface
        mirrored: button.LayoutMirroring.enabled
    }
}
