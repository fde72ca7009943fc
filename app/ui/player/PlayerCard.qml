import QtQuick
import Torvel

// The dark card of the player's prompts, panels and notices: the content
// inside its padding on a violet-black at 94 %, a thin white border, corners
// of 24 and a soft shadow; never wider than maxWidth.
Item {
    id: card
    property real maxWidth: 460
    property real padLeft: 24
    property real padRight: 24
    property real padTop: 24
    property real padBottom: 24
    // The width the content may take.
    readonly property real contentWidth: width - padLeft - padRight
    default property alias content: holder.data
    // The content's height, set by the user of the card.
    property real contentHeight: 0

    implicitWidth: maxWidth
    implicitHeight: contentHeight + padTop + padBottom

    ShadowBox {
        anchors.fill: parent
        token: "raisedShadow"
        radius: 24
    }
    Rectangle {
        anchors.fill: parent
        radius: 24
        color: Theme.playerCardFill
        border.width: 1
        border.color: Theme.playerCardBorder
    }
    Item {
        id: holder
        x: card.padLeft
        y: card.padTop
        width: card.contentWidth
        height: card.contentHeight
    }
}
