pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The counts of a backup in a wrap (spacing 8): their columns follow the
// width (BackupKit.gridTileWidth); `unbounded` gives every
// tile 132.
Flow {
    id: grid
    property var tiles: []
    property bool unbounded: false
    readonly property real tileWidth: BackupKit.gridTileWidth(grid.unbounded ? -1 : grid.width, grid.tiles.length)
    readonly property var accents: [Theme.primary, Theme.violet, Theme.coral, Theme.blue, Theme.amber]
    spacing: 8
    Repeater {
        model: grid.tiles
        BackupCountTile {
            id: countTile
            required property backupCountTileView modelData
            required property int index
            objectName: grid.objectName + "-" + countTile.index
            width: grid.tileWidth
            value: countTile.modelData.value
            label: countTile.modelData.label
            accent: grid.accents[countTile.modelData.accent % grid.accents.length]
        }
    }
}
