import QtQuick
import Torvel

// The poster on a details page (a series' cover too): 2:3, rounded 16, a 2 px border of
// the raised surface colour on the card shadow; the initials stand in for a
// missing poster.
Item {
    id: card
    property string title
    property string posterUrl: ""
    property int playlistId: 0
    // The icon under the initials of a missing poster.
    property string kindIcon: "movie"

    height: width * 1.5

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 16
    }
    Rectangle {
        id: frame
        anchors.fill: parent
        radius: 16
        color: Theme.surfaceContainerHigh
        clip: true
        InitialsPlaceholder {
            anchors.fill: parent
            anchors.margins: 2
            visible: !art.loaded
            name: card.title
            kindIcon: card.kindIcon
            radius: 14
        }
        ArtworkImage {
            id: art
            objectName: card.objectName !== "" ? card.objectName + "-art" : ""
            anchors.fill: parent
            anchors.margins: 2
            url: card.posterUrl
            playlistId: card.playlistId
            fit: Image.PreserveAspectCrop
            reduceMotion: Theme.reduceMotion
            radius: 14
        }
    }
}
