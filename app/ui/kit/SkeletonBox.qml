import QtQuick
import Torvel

// A placeholder box in the skeleton colour with the shimmer of the nearest
// scope (its own when none is above it).
SkeletonScope {
    id: skeletonBox
    property real radius: 8

    Accessible.ignored: true

    ShimmerFill {
        anchors.fill: parent
        radius: skeletonBox.radius
        phase: skeletonBox.phase
        animated: skeletonBox.animated
        mirrored: skeletonBox.LayoutMirroring.enabled
    }
}
