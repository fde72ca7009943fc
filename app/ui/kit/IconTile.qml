import QtQuick
import Torvel

// A round icon tile: filled (the colour, raised, the icon on the lowest
// surface colour) or tinted (the colour at 12 %, the icon in the colour).
// The icon is 24 from a diameter of 48, else 20.
Item {
    id: tile
    property string icon: ""
    property color color: Theme.primary
    property real diameter: 48
    property bool filled: false

    width: tile.diameter
    height: tile.diameter

    ShadowBox {
        anchors.fill: parent
        visible: tile.filled
        token: "raisedShadow"
        radius: Math.floor(tile.diameter / 2)
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: tile.filled ? tile.color : Theme.withAlpha(tile.color, 0.12)
    }
    KitIcon {
        anchors.centerIn: parent
        readonly property real side: tile.diameter >= 48 ? 24 : 20
        width: side
        height: side
        name: tile.icon
        color: tile.filled ? Theme.surfaceContainerLowest : tile.color
        mirrored: tile.LayoutMirroring.enabled
    }
}
