import QtQuick
import Torvel

// One way to reach support: its QR code, the channel's name and the address
// under it, centred in a box of radius 16. The code is drawn in the ink
// colour on the box's own colour, whose 16 units of padding are its quiet
// zone. The tile takes no focus and opens nothing; the code and the address
// read left to right in every language.
Rectangle {
    id: tile
    property supportTileView link
    property real qrSize: 168

    implicitHeight: column.implicitHeight + 32
    height: implicitHeight
    radius: 16
    color: Theme.surfaceContainerLow
    border.width: 1
    border.color: Theme.outlineVariant

    Column {
        id: column
        x: 16
        y: 16
        width: Math.max(0, tile.width - 32)
        spacing: 0

        QrCode {
            objectName: tile.objectName + "-qr"
            anchors.horizontalCenter: parent.horizontalCenter
            width: tile.qrSize
            height: tile.qrSize
            text: tile.link.code
            moduleColor: Theme.onSurface
            backgroundColor: tile.color
            Accessible.role: Accessible.Graphic
            Accessible.name: tile.link.channelLabel
        }
        Item {
            width: 1
            height: 12
        }
        KitText {
            objectName: tile.objectName + "-label"
            width: column.width
            content: tile.link.channelLabel
            style: Theme.titleSmallStyle
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 2
        }
        Item {
            width: 1
            height: 2
        }
        KitText {
            objectName: tile.objectName + "-address"
            width: column.width
            content: tile.link.addressLabel
            readingDirection: "ltr"
            style: Theme.captionStyle
            horizontalAlignment: Text.AlignHCenter
            maximumLineCount: 3
            wrapMode: Text.WrapAnywhere
        }
    }
}
