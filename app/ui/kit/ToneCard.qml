import QtQuick
import Torvel

// A raised card (radius 24, card shadow) with the given padding around its
// child and a 2 px border in the tone colour at 45 %, transparent without a
// tone, so the card keeps its size when it gains or loses one.
Item {
    id: card
    property real padding: 16
    // A Theme tone, or -1 for none.
    property int tone: -1
    default property alias content: inner.data

    implicitHeight: (inner.children.length > 0 ? inner.children[0].height : 0) + 2 * card.padding
    implicitWidth: (inner.children.length > 0 ? inner.children[0].width : 0) + 2 * card.padding

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 24
    }
    Rectangle {
        objectName: card.objectName !== "" ? card.objectName + "-frame" : ""
        anchors.fill: parent
        radius: 24
        color: Theme.surfaceContainerLowest
        border.width: 2
        border.color: {
            if (card.tone < 0)
                return "transparent";
            const c = Theme.toneColor(card.tone);
            return Theme.withAlpha(c, 0.45);
        }
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
