import QtQuick
import Torvel

// A card of the backup screen: the icon in a tile of the accent colour
// beside the title and the optional subtitle, then the children in order,
// each stretched to the card's width.
SettingsCard {
    id: card
    property string icon: ""
    property color accent: Theme.primary
    property string title: ""
    property string subtitle: ""
    default property alias children: column.data

    Column {
        width: card.width - 2 * card.padding
        spacing: 16
        Row {
            width: parent.width
            spacing: 12
            IconTile {
                id: tile
                icon: card.icon
                color: card.accent
            }
            Column {
                id: heading
                width: parent.width - tile.width - 12
                spacing: 2
                y: Math.max(0, (tile.height - heading.height) / 2)
                KitText {
                    objectName: card.objectName + "-title"
                    width: parent.width
                    content: card.title
                    style: Theme.titleStyle
                }
                KitText {
                    objectName: card.objectName + "-subtitle"
                    visible: card.subtitle !== ""
                    width: parent.width
                    content: card.subtitle
                    style: Theme.mutedBodyStyle
                }
            }
        }
        Column {
            id: column
            width: parent.width
            spacing: 16
        }
    }
}
