import QtQuick
import QtQuick.Window
import Torvel

// A poster's picture (cropped to fill, or the title's initials while it is
// missing) with the quality badge at the top start and the rating badge at
// the top end, each scaled down to fit.
Item {
    id: artwork
    property string title
    property string imageUrl: ""
    property int playlistId: 0
    property string badgeText: ""
    property var rating: undefined
    // Something of the card's own stands at the top end (a remove button):
    // the quality badge keeps clear of it as it does of the rating.
    property bool endCornerTaken: false
    // The card's corner radius, which the picture's top corners take.
    property real radius: 0

    readonly property string badge: artwork.badgeText.trim()
    readonly property string ratingText: Kit.ratingText(artwork.rating)
    readonly property real badgeMaxWidth: Kit.posterBadgeMaxWidth(artwork.width, artwork.badge !== ""
                                                                                && (artwork.ratingText !== ""
                                                                                    || artwork.endCornerTaken))

    clip: true

    InitialsPlaceholder {
        anchors.fill: parent
        visible: !picture.loaded
        name: artwork.title
        kindIcon: "movie"
    }
    ArtworkImage {
        id: picture
        objectName: artwork.objectName !== "" ? artwork.objectName + "-image" : ""
        anchors.fill: parent
        url: artwork.imageUrl
        playlistId: artwork.playlistId
        fit: Image.PreserveAspectCrop
        decodeWidth: Math.max(1, Math.round(Screen.devicePixelRatio * artwork.width))
        reduceMotion: Theme.reduceMotion
        radius: artwork.radius
        squareBottom: true
    }

    TagBadge {
        id: qualityBadge
        objectName: artwork.objectName !== "" ? artwork.objectName + "-badge" : ""
        visible: artwork.badge !== ""
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 8
        transformOrigin: artwork.LayoutMirroring.enabled ? Item.TopRight : Item.TopLeft
        scale: Math.min(1, artwork.badgeMaxWidth / Math.max(1, implicitWidth))
        label: artwork.badge
        background: Theme.secondary
    }
    TagBadge {
        objectName: artwork.objectName !== "" ? artwork.objectName + "-rating" : ""
        visible: artwork.ratingText !== ""
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 8
        transformOrigin: artwork.LayoutMirroring.enabled ? Item.TopLeft : Item.TopRight
        scale: Math.min(1, artwork.badgeMaxWidth / Math.max(1, implicitWidth))
        label: artwork.ratingText
        icon: "star"
        iconColor: Theme.amber
        background: Theme.withAlpha(Theme.inverseSurface, 0.72)
        forceLeftToRight: true
    }
}
