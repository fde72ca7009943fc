pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A still grid of placeholders under one shimmer: `rows` × `columns` cells
// of `cellWidth` × `cellHeight`, `columnSpacing` and `rowSpacing` apart,
// each a poster (`channels` false) or a channel tile. It does not scroll.
SkeletonScope {
    id: skeletonGrid
    property int columns: 1
    property int rows: 2
    property real cellWidth: 160
    property real cellHeight: 240
    property real columnSpacing: 16
    property real rowSpacing: 16
    property bool channels: false
    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight
    clip: true

    Accessible.ignored: true

    Grid {
        id: grid
        columns: Math.max(1, skeletonGrid.columns)
        columnSpacing: skeletonGrid.columnSpacing
        rowSpacing: skeletonGrid.rowSpacing
        Repeater {
            model: Math.max(1, skeletonGrid.columns) * Math.max(0, skeletonGrid.rows)
            Loader {
                id: cell
                required property int index
                width: skeletonGrid.cellWidth
                height: skeletonGrid.cellHeight
                sourceComponent: skeletonGrid.channels ? channelCell : posterCell
                onLoaded: item.objectName = skeletonGrid.objectName !== "" ? skeletonGrid.objectName + "-cell-" + cell.index : ""
            }
        }
    }

    Component {
        id: posterCell
        PosterSkeleton {
            heightBounded: true
        }
    }
    Component {
        id: channelCell
        ChannelTileSkeleton {}
    }
}
