import QtQuick
import Torvel

// The small close button at the artwork's end corner of a continue-watching
// tile: a 20 px close icon on the surface colour at 72 %, 48 × 48 to press.
FocusSurface {
    id: button
    property string label

    width: 48
    height: 48
    radius: 24
    fill: "transparent"
    Accessible.role: Accessible.Button
    Accessible.name: button.label

    Rectangle {
        anchors.centerIn: parent
        width: 32
        height: 32
        radius: 16
        color: Theme.withAlpha(Theme.surface, 0.72)
    }
    KitIcon {
        anchors.centerIn: parent
        width: 20
        height: 20
        name: "close"
        color: Theme.onSurface
    }
}
