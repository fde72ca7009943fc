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
    readonly property int cellCount: Math.max(1, skeletonGrid.columns) * Math.max(0, skeletonGrid.rows)
    implicitWidth: grid.implicitWidth
    implicitHeight: grid.implicitHeight
    clip: true

    Accessible.ignored: true

    Grid {
        id: grid
        columns: Math.max(1, skeletonGrid.columns)
        columnSpacing: skeletonGrid.columnSpacing
        rowSpacing: skeletonGrid.rowSpacing
        // One of the two repeaters makes the cells.
        Repeater {
            model: skeletonGrid.channels ? 0 : skeletonGrid.cellCount
            PosterSkeleton {
                required property int index
                objectName: skeletonGrid.objectName !== "" ? skeletonGrid.objectName + "-cell-" + index : ""
                width: skeletonGrid.cellWidth
                height: skeletonGrid.cellHeight
                heightBounded: true
            }
        }
        Repeater {
            model: skeletonGrid.channels ? skeletonGrid.cellCount : 0
            ChannelTileSkeleton {
                required property int index
                objectName: skeletonGrid.objectName !== "" ? skeletonGrid.objectName + "-cell-" + index : ""
                width: skeletonGrid.cellWidth
                height: skeletonGrid.cellHeight
            }
        }
    }
}
