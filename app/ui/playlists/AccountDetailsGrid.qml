pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The four details of the account as tiles: two columns from 416 wide,
// one below, 16 apart both ways. Each tile is an untoned card with its
// badge beside the label over the value.
Item {
    id: grid
    property var tiles: []
    property bool twoColumns: false
    readonly property real tileWidth: grid.twoColumns ? (grid.width - 16) / 2 : grid.width
    readonly property real rowHeight: {
        let h = 72;
        for (let i = 0; i < cells.count; ++i) {
            const cell = cells.itemAt(i);
            if (cell)
                h = Math.max(h, cell.implicitHeight);
        }
        return h;
    }
    readonly property int rows: grid.twoColumns ? Math.ceil(cells.count / 2) : cells.count

    implicitHeight: grid.rows > 0 ? grid.rows * grid.rowHeight + (grid.rows - 1) * 16 : 0

    Repeater {
        id: cells
        model: grid.tiles
        delegate: ToneCard {
            id: tile
            required property accountTile modelData
            required property int index
            readonly property int column: grid.twoColumns ? tile.index % 2 : 0
            readonly property int row: grid.twoColumns ? Math.floor(tile.index / 2) : tile.index
            objectName: tile.modelData.key
            readonly property real startX: tile.column * (grid.tileWidth + 16)
            x: grid.LayoutMirroring.enabled ? grid.width - tile.startX - width : tile.startX
            y: tile.row * (grid.rowHeight + 16)
            width: grid.tileWidth
            height: grid.rowHeight
            padding: 12
            implicitHeight: Math.max(48, tileTexts.implicitHeight) + 24

            Item {
                width: tile.width - 24
                height: tile.height - 24
                IconBadge {
                    id: tileBadge
                    objectName: tile.modelData.key + "-badge"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    icon: tile.modelData.icon
                    tone: tile.modelData.tone
                    size: 48
                }
                Column {
                    id: tileTexts
                    anchors.left: tileBadge.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    KitText {
                        objectName: tile.modelData.key + "-label"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        content: tile.modelData.label
                        style: Theme.captionStyle
                    }
                    KitText {
                        objectName: tile.modelData.key + "-value"
                        width: parent.width
                        horizontalAlignment: Text.AlignLeft
                        content: tile.modelData.value
                        style: Theme.titleStyle
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
