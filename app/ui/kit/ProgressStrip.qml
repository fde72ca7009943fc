import QtQuick
import Torvel

// Watched progress: a 4 px rounded bar whose brand strip fills from the
// start edge over the fraction (clamped to 0..1). No fraction, not a number
// or not above 0: the strip takes no space.
Item {
    id: strip
    property var fraction: undefined
    readonly property real filled: Kit.progressFraction(strip.fraction)

    visible: strip.filled >= 0
    implicitHeight: strip.filled >= 0 ? 4 : 0
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        radius: 2
        color: Theme.withAlpha(Theme.onSurface, 0.18)
    }
    GradientFill {
        objectName: strip.objectName !== "" ? strip.objectName + "-fill" : ""
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: parent.width * Math.max(0, strip.filled)
        radius: 2
        gradient: Theme.brandStripGradient
        mirrored: strip.LayoutMirroring.enabled
    }
}
