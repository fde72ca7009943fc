import QtQuick
import Torvel

// A channel's logo in a rounded square (8), fitted inside; the name's
// initials with the live TV icon while there is no picture.
Rectangle {
    id: logo
    property string name: ""
    property string url: ""
    property int playlistId: 0
    property real size: 40

    width: logo.size
    height: logo.size
    radius: 8
    color: Theme.surfaceContainerHigh
    clip: true

    InitialsPlaceholder {
        anchors.fill: parent
        visible: !art.loaded
        name: logo.name
        kindIcon: "liveTv"
        compact: true
        radius: 8
    }
    ArtworkImage {
        id: art
        objectName: logo.objectName !== "" ? logo.objectName + "-art" : ""
        anchors.fill: parent
        url: logo.url
        playlistId: logo.playlistId
        fit: Image.PreserveAspectFit
        decodeWidth: Math.max(1, Math.round(Screen.devicePixelRatio * art.width))
        reduceMotion: Theme.reduceMotion
    }
}
