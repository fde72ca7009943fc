import QtQuick
import Torvel

// A problem card of the firewall dialog: a red border, the icon in a red
// tile at the start side, the title and the text beside it, and the card's
// button (its child) under the texts.
ToneCard {
    id: card
    property string icon
    property string title
    property string message
    default property alias button: buttonRow.data

    tone: Theme.Danger
    padding: 16

    Row {
        width: card.width - 2 * card.padding
        spacing: 12
        IconBadge {
            id: badge
            objectName: card.objectName !== "" ? card.objectName + "-icon" : ""
            size: 40
            icon: card.icon
            tone: Theme.Danger
        }
        Column {
            width: parent.width - badge.width - 12
            spacing: 6
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-title" : ""
                width: parent.width
                content: card.title
                style: Theme.titleSmallStyle
                maximumLineCount: 3
                horizontalAlignment: Text.AlignLeft
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-text" : ""
                width: parent.width
                content: card.message
                style: Theme.mutedBodyStyle
                maximumLineCount: 6
                horizontalAlignment: Text.AlignLeft
            }
            Item {
                width: 1
                height: 4
            }
            Row {
                id: buttonRow
                spacing: 12
            }
        }
    }
}
