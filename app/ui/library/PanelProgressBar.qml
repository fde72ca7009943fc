import QtQuick
import Torvel

// How far an episode was watched: a 4 px bar on a white track at 24 %,
// filled from the reading start, in the accent colour when watched, else in
// the brand gradient.
Item {
    id: bar
    property real fraction: 0
    property bool watched: false

    height: 4

    Rectangle {
        anchors.fill: parent
        color: Theme.withAlpha(Theme.playerOnOverlay, 0.24)
    }
    Rectangle {
        objectName: bar.objectName !== "" ? bar.objectName + "-fill" : ""
        visible: bar.watched
        anchors.left: parent.left
        width: bar.width * Math.max(0, Math.min(1, bar.fraction))
        height: bar.height
        color: Theme.accent
    }
    GradientFill {
        objectName: bar.objectName !== "" ? bar.objectName + "-gradient" : ""
        visible: !bar.watched && bar.fraction > 0
        anchors.left: parent.left
        width: bar.width * Math.max(0, Math.min(1, bar.fraction))
        height: bar.height
        gradient: Theme.brandStripGradient
        mirrored: bar.LayoutMirroring.enabled
    }
}
