import QtQuick
import Torvel

// The focusable card of a movie or series: the 2:3 artwork with its badges,
// the title on a band that always keeps two lines, an optional subtitle (a
// bare year reads left to right), and a blue glow while focused.
FocusSurface {
    id: card
    property string title
    property string imageUrl: ""
    property int playlistId: 0
    property string subtitle: ""
    property string badgeText: ""
    property var rating: undefined
    property var open: null
    property var longPressAction: null
    property bool heightBounded: false
    // The top end corner holds something of the card's own (PosterArtwork).
    property bool endCornerTaken: false

    readonly property string subtitleText: Kit.posterSubtitle(card.subtitle)
    readonly property alias textBandHeight: band.height

    activate: card.open
    longPress: card.longPressAction
    radius: 16
    shadowToken: card.showFocused ? "focusGlowShadow" : "raisedShadow"
    implicitWidth: 160
    implicitHeight: card.width * 1.5 + band.height

    Accessible.role: Accessible.Button
    Accessible.name: card.title

    // The box's inside again, opaque, under the artwork and the title: the
    // renderer then never draws the box, its shadow or the page beneath it
    // there. Inside the corners, and only while nothing makes the card
    // translucent, so the look stays the box's.
    Rectangle {
        objectName: card.objectName !== "" ? card.objectName + "-core" : ""
        anchors.fill: parent
        anchors.margins: 5
        visible: card.opacity === 1 && card.fill.a === 1
        color: card.fill
    }

    PosterArtwork {
        id: art
        objectName: card.objectName !== "" ? card.objectName + "-art" : ""
        width: card.width
        height: card.heightBounded ? Math.max(0, card.height - band.height) : card.width * 1.5
        title: card.title
        radius: card.radius
        imageUrl: card.imageUrl
        playlistId: card.playlistId
        badgeText: card.badgeText
        rating: card.rating
        endCornerTaken: card.endCornerTaken
    }

    Item {
        id: band
        objectName: card.objectName !== "" ? card.objectName + "-band" : ""
        anchors.top: art.bottom
        width: card.width
        height: 8 + reserve.height + (card.subtitleText !== "" ? 2 + subtitleLine.height : 0) + 12

        // Two lines of the title's height, so every card of a row aligns.
        Text {
            id: reserve
            x: 12
            y: 8
            width: band.width - 24
            text: "X\nX"
            textFormat: Text.PlainText
            font: Theme.titleSmallStyle.font
            opacity: 0
            Accessible.ignored: true
        }
        KitText {
            objectName: card.objectName !== "" ? card.objectName + "-title" : ""
            x: 12
            y: 8
            width: band.width - 24
            content: card.title
            style: Theme.titleSmallStyle
            maximumLineCount: 2
        }
        KitText {
            id: subtitleLine
            objectName: card.objectName !== "" ? card.objectName + "-subtitle" : ""
            visible: card.subtitleText !== ""
            x: 12
            y: 8 + reserve.height + 2
            width: band.width - 24
            content: card.subtitleText
            style: Theme.captionStyle
            maximumLineCount: 1
        }
    }
}
