import QtQuick
import Torvel

// A channel tile while it loads: the logo square at the start and two lines
// beside it, in a rounded card of the tile's size.
SkeletonScope {
    id: tile
    implicitWidth: 280
    implicitHeight: 72

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surfaceContainerLow
    }
    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: tile.width - 24
        spacing: 12
        SkeletonBox {
            objectName: tile.objectName !== "" ? tile.objectName + "-logo" : ""
            width: Math.max(0, Math.min(48, tile.height - 24))
            height: width
            radius: 12
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, parent.width - 60)
            SkeletonLine {}
            Item { width: 1; height: 8 }
            SkeletonLine { lineWidth: 80 }
        }
    }
}
