import QtQuick
import Torvel

// The brand mark: a tile of `size` with the brand glyph. On the brand
// gradient with its coral shadow, or (neutralTile) on the lowest surface with
// the card shadow and a gradient glyph.
Item {
    id: markRoot
    property int size: 44
    property bool neutralTile: false
    implicitWidth: size
    implicitHeight: size

    ShadowBox {
        anchors.fill: painter
        token: markRoot.neutralTile ? "cardShadow" : "brandShadow"
        radius: Math.min(16, markRoot.size / 2)
    }
    BrandMarkPainter {
        id: painter
        objectName: "brand-mark-painter"
        width: markRoot.size
        height: markRoot.size
        neutralTile: markRoot.neutralTile
    }
}
