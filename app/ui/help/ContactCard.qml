pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The help page's contact card: the heading, how to use the codes, then a
// QR tile per support link in a wrap that starts at the start edge, or,
// without links, a tinted box saying they will come. Nothing here takes the
// focus: arrows pass over the card. ContactCardModel decides the texts, the
// tiles and their sizes.
SettingsCard {
    id: card
    objectName: "help-contact"
    padding: 24
    height: implicitHeight

    ContactCardModel {
        id: contact
        texts: L10n.texts
    }

    Column {
        id: body
        width: card.width - 2 * card.padding
        spacing: 0

        SectionHeading {
            objectName: "help-contact-heading"
            width: body.width
            icon: "supportAgent"
            color: Theme.blue
            title: contact.title
        }
        Item {
            width: 1
            height: 12
        }
        KitText {
            objectName: "help-contact-message"
            width: body.width
            content: contact.message
            style: Theme.bodyStyle
            maximumLineCount: 4
        }
        Item {
            width: 1
            height: 16
        }
        Item {
            objectName: "help-contact-empty-box"
            visible: contact.empty
            width: body.width
            height: visible ? empty.implicitHeight : 0

            GradientFill {
                anchors.fill: parent
                radius: 16
                gradient: Theme.brandTintGradient
                mirrored: card.LayoutMirroring.enabled
            }
            EmptyState {
                id: empty
                objectName: "help-contact-empty"
                anchors.fill: parent
                compact: true
                icon: "qrCode"
                title: contact.emptyTitle
                message: contact.emptyMessage
                interactive: false
            }
        }
        Flow {
            id: tiles
            objectName: "help-contact-tiles"
            visible: !contact.empty
            width: body.width
            spacing: 16

            Repeater {
                model: contact.tiles

                SupportQrTile {
                    id: tile
                    required property supportTileView modelData
                    objectName: "help-contact-tile-" + tile.modelData.key
                    width: contact.tileWidth(tiles.width)
                    qrSize: contact.qrSize(tiles.width)
                    link: tile.modelData
                }
            }
        }
    }
}
