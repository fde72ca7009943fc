import QtQuick
import Torvel

// A square badge with an icon, corner radius 12. Filled: the primary
// gradient with the coral glow, the icon in the on-primary colour; else the
// tone's tint with the icon in the tone's soft colour. The icon is 32 from a
// size of 64, else 24.
Item {
    id: badge
    property string icon: ""
    property int tone: Theme.Brand
    property bool filled: false
    property real size: 48
    readonly property real iconSize: badge.size >= 64 ? 32 : 24

    width: badge.size
    height: badge.size

    ShadowBox {
        anchors.fill: parent
        visible: badge.filled
        token: "brandGlowShadow"
        radius: 12
    }
    GradientFill {
        anchors.fill: parent
        visible: badge.filled
        radius: 12
        gradient: Theme.brandStripGradient
        mirrored: badge.LayoutMirroring.enabled
    }
    Rectangle {
        anchors.fill: parent
        visible: !badge.filled
        radius: 12
        color: Theme.toneFill(badge.tone)
    }
    KitIcon {
        objectName: badge.objectName !== "" ? badge.objectName + "-icon" : ""
        anchors.centerIn: parent
        width: badge.iconSize
        height: badge.iconSize
        name: badge.icon
        color: badge.filled ? Theme.onPrimary : Theme.toneInk(badge.tone)
        mirrored: badge.LayoutMirroring.enabled
    }
}
