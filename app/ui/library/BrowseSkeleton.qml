import QtQuick
import Torvel

// Three still rows of poster placeholders in the grid's columns and tile
// sizes for its own width, 12 above and below.
Item {
    id: skeleton
    property int formFactor: UiServices.formFactor
    readonly property int columns: BrowseRules.columnsFor(skeleton.formFactor, skeleton.width)

    SkeletonGrid {
        objectName: skeleton.objectName !== "" ? skeleton.objectName + "-grid" : ""
        y: 12
        width: skeleton.width
        columns: skeleton.columns
        rows: 3
        cellWidth: BrowseRules.tileWidthFor(skeleton.columns, skeleton.width)
        cellHeight: BrowseRules.tileExtentFor(skeleton.columns, skeleton.width,
                                              Kit.scaledLineHeight(Theme.titleSmallStyle, 1),
                                              Kit.scaledLineHeight(Theme.captionStyle, 1))
        columnSpacing: 16
        rowSpacing: 16
    }
}
