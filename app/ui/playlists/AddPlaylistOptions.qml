pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The ways to add a playlist as cards: two columns from 600 wide, one
// below; cells share a row equally, 16 apart, a short last row keeps its
// empty cell, and the cards of a row have one height. The first card takes
// the initial focus; the cards are one traversal group.
FocusScope {
    id: optionsRoot
    objectName: "add-playlist-options"
    readonly property int columns: cards.columns

    implicitHeight: rowsColumn.implicitHeight
    Nav.group: true

    AddPlaylistPage {
        id: cards
        texts: L10n.texts
        width: optionsRoot.width
    }

    // One card per option, kept across width changes (so is the focus):
    // a change of the columns only moves them.
    readonly property real cellWidth: (optionsRoot.width - 16 * (optionsRoot.columns - 1)) / optionsRoot.columns
    readonly property int rowCount: Math.ceil(cells.count / optionsRoot.columns)
    // Each row is as tall as its tallest card, at least 80.
    readonly property var rowHeights: {
        const heights = [];
        for (let r = 0; r < optionsRoot.rowCount; ++r)
            heights.push(80);
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i);
            const r = Math.floor(i / optionsRoot.columns);
            if (cell && r < heights.length)
                heights[r] = Math.max(heights[r], cell.implicitHeight);
        }
        return heights;
    }
    function rowTop(row) {
        let y = 0;
        for (let r = 0; r < row && r < optionsRoot.rowHeights.length; ++r)
            y += optionsRoot.rowHeights[r] + 16;
        return y;
    }

    Item {
        id: rowsColumn
        width: parent.width
        implicitHeight: optionsRoot.rowCount > 0 ? optionsRoot.rowTop(optionsRoot.rowCount - 1)
                                                   + optionsRoot.rowHeights[optionsRoot.rowCount - 1] : 0
        Repeater {
            id: cells
            model: cards.options
            delegate: AddOptionCard {
                required property addOption modelData
                required property int index
                readonly property int row: Math.floor(index / optionsRoot.columns)
                readonly property int column: index % optionsRoot.columns
                option: modelData
                // Cells fill the row from the start side.
                x: rowsColumn.LayoutMirroring.enabled
                   ? rowsColumn.width - (column + 1) * optionsRoot.cellWidth - column * 16
                   : column * (optionsRoot.cellWidth + 16)
                y: optionsRoot.rowTop(row)
                width: optionsRoot.cellWidth
                height: row < optionsRoot.rowHeights.length ? optionsRoot.rowHeights[row] : 80
                autofocus: index === 0
                open: location => cards.open(location)
            }
        }
    }
}
