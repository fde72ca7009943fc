import QtQuick
import Torvel

// One count of a backup: the value in the large number style in the
// accent colour, always left to right, and the label under it.
Rectangle {
    id: tile
    property string value: ""
    property string label: ""
    property color accent: Theme.primary
    height: column.height + 24
    radius: 14
    color: Qt.rgba(tile.accent.r, tile.accent.g, tile.accent.b, 0.10)
    Column {
        id: column
        x: 12
        y: 12
        width: tile.width - 24
        spacing: 2
        KitText {
            objectName: tile.objectName + "-value"
            width: parent.width
            content: tile.value
            style: Theme.headlineStyle
            color: tile.accent
            LayoutMirroring.enabled: false
            horizontalAlignment: tile.LayoutMirroring.enabled ? Text.AlignRight : Text.AlignLeft
        }
        KitText {
            objectName: tile.objectName + "-label"
            width: parent.width
            content: tile.label
            style: Theme.captionStyle
            color: Theme.onSurfaceVariant
        }
    }
}
