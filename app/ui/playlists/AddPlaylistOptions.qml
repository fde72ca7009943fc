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

    AddPlaylistPageModel {
        id: cards
        texts: L10n.texts
        width: optionsRoot.width
    }

    Column {
        id: rowsColumn
        width: parent.width
        spacing: 16
        Repeater {
            model: cards.rows
            delegate: Item {
                id: cardRow
                required property var modelData
                required property int index
                readonly property real cellWidth: (optionsRoot.width - 16 * (optionsRoot.columns - 1))
                                                  / optionsRoot.columns
                readonly property real tallest: {
                    let h = 80;
                    for (let i = 0; i < cells.count; ++i) {
                        const cell = cells.itemAt(i);
                        if (cell)
                            h = Math.max(h, cell.implicitHeight);
                    }
                    return h;
                }
                width: optionsRoot.width
                height: cardRow.tallest
                Repeater {
                    id: cells
                    model: cardRow.modelData
                    delegate: AddOptionCard {
                        required property var modelData
                        required property int index
                        visible: modelData.key !== ""
                        option: modelData
                        // Cells fill the row from the start side.
                        x: cardRow.LayoutMirroring.enabled ? cardRow.width - (index + 1) * cardRow.cellWidth - index * 16
                                                           : index * (cardRow.cellWidth + 16)
                        width: cardRow.cellWidth
                        height: cardRow.height
                        autofocus: cardRow.index === 0 && index === 0
                        open: location => cards.open(location)
                    }
                }
            }
        }
    }
}
