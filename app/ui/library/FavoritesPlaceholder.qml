import QtQuick
import Torvel

// A tab while its favorites load: two still rows of channel tiles or
// posters in the list's columns and gaps.
Item {
    id: placeholder
    property bool tv: false
    property bool live: true
    readonly property int columns: FavoritesRules.columnsFor(UiServices.formFactor, placeholder.live ? "live"
                                                                                                         : "movie",
                                                                  placeholder.width)
    readonly property real tileWidth: Kit.tileWidthForColumns(placeholder.width, placeholder.columns)

    SkeletonGrid {
        x: 24
        y: 8
        width: placeholder.width - 48
        height: placeholder.height - 16
        columns: placeholder.columns
        rows: 2
        cellWidth: placeholder.tileWidth
        cellHeight: placeholder.live ? 72 : Kit.searchPosterStripHeight(Theme.captionStyle, Theme.titleSmallStyle,
                                                                         placeholder.tileWidth)
        columnSpacing: 16
        rowSpacing: 16
        channels: placeholder.live
    }
}
