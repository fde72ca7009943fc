pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One channel of the guide grid at the row's fixed height (4 free below):
// the channel card in the channel column, then the timeline with a tile per
// cell (placed by the model, from the start edge) and the now line over
// them, which lets pointer input through.
Item {
    id: row
    required property int index
    required property string channelKey
    required property string name
    required property string number
    required property string logo
    required property int playlistId
    required property var cells
    required property int focusedIndex
    property GuideGridModel gridModel: null

    // A cell was tapped or held: the grid node takes the focus.
    signal cellTapped

    objectName: "guide-row-" + row.index

    GuideChannelCard {
        id: card
        objectName: "guide-channel-" + row.index
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.max(0, (row.gridModel ? row.gridModel.columnWidth : 0) - 4)
        height: Math.max(0, row.height - 4)
        narrow: row.gridModel ? row.gridModel.narrow : false
        name: row.name
        number: row.number
        logo: row.logo
        playlistId: row.playlistId
        onTapped: {
            if (row.gridModel)
                row.gridModel.openChannel(row.index);
        }
    }

    Item {
        id: timeline
        objectName: "guide-timeline-" + row.index
        anchors.left: parent.left
        anchors.leftMargin: row.gridModel ? row.gridModel.columnWidth : 0
        anchors.top: parent.top
        width: row.gridModel ? row.gridModel.timelineWidth : 0
        height: Math.max(0, row.height - 4)

        // By count, never fewer than 8: a row whose cells change keeps its
        // tiles (a reused row, a window move, a load), only their bindings
        // run again; tiles beyond the cells are hidden.
        Repeater {
            model: Math.max(8, row.cells.length)
            delegate: GuideCellTile {
                id: tile
                required property int index
                objectName: "guide-cell-" + row.index + "-" + tile.index
                visible: tile.index < row.cells.length
                x: tile.cell.x ?? 0
                width: tile.cell.width ?? 0
                height: timeline.height
                cell: row.cells[tile.index] ?? ({})
                focusedCell: row.focusedIndex === tile.index
                onTapped: {
                    row.cellTapped();
                    if (row.gridModel)
                        row.gridModel.tapCell(row.index, tile.index);
                }
                onHeld: {
                    row.cellTapped();
                    if (row.gridModel)
                        row.gridModel.holdCell(row.index, tile.index);
                }
            }
        }

        GradientFill {
            objectName: "guide-now-line-" + row.index
            visible: row.gridModel ? row.gridModel.nowShown : false
            x: (row.gridModel ? row.gridModel.nowX : 0) - 1
            width: 2
            height: row.height
            radius: 1
            gradient: Theme.brandStripGradient
            mirrored: row.LayoutMirroring.enabled
        }
    }
}
