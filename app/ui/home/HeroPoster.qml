import QtQuick
import Torvel

// The hero's poster: the picture in a 4-wide frame of the lowest surface
// colour with the raised shadow; the title's initials stand in for a
// missing or failing picture.
Item {
    id: poster
    property heroItem item
    property int playlistId: 0

    ShadowBox {
        anchors.fill: parent
        token: "raisedShadow"
        radius: 24
    }
    Rectangle {
        objectName: poster.objectName + "-frame"
        anchors.fill: parent
        radius: 24
        color: Theme.surfaceContainerLowest
        clip: true
        InitialsPlaceholder {
            objectName: poster.objectName + "-placeholder"
            anchors.fill: parent
            anchors.margins: 4
            visible: !art.loaded
            name: poster.item.title
            kindIcon: poster.item.kindIcon
            radius: 16
        }
        ArtworkImage {
            id: art
            objectName: poster.objectName + "-art"
            anchors.fill: parent
            anchors.margins: 4
            visible: poster.item.posterUrl !== ""
            url: poster.item.posterUrl
            playlistId: poster.playlistId
            fit: Image.PreserveAspectCrop
            reduceMotion: Theme.reduceMotion
            radius: 16
        }
    }
}
