import QtQuick
import Torvel

// The still grid that stands for the list while it is read: the grid's
// columns and tile sizes for its own width, two rows.
Item {
    id: placeholder
    readonly property int columns: UiServices.tv ? ContinueWatchingRules.tvColumns(placeholder.width)
                                                 : ContinueWatchingRules.gridColumns(placeholder.width)
    readonly property real tileWidth: ContinueWatchingRules.tileWidth(placeholder.width, placeholder.columns)

    SkeletonGrid {
        objectName: placeholder.objectName !== "" ? placeholder.objectName + "-grid" : ""
        x: 24
        y: 8
        width: placeholder.width - 48
        columns: placeholder.columns
        rows: 2
        cellWidth: placeholder.tileWidth
        cellHeight: Kit.continueRowHeight(Theme.captionStyle, Theme.titleSmallStyle, placeholder.tileWidth)
        columnSpacing: 16
        rowSpacing: 20
    }
}
