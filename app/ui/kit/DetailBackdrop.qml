import QtQuick
import Torvel

// The band at the top of a details page, as wide as its parent: the wide
// backdrop, else (and when it cannot be shown) the poster blurred to fill
// the band, else the variant's fallback; over it a fade into the page's
// surface colour. `variant` is "movie" or "series" (DetailArt).
Item {
    id: band
    property string variant: "movie"
    property string title
    property string backdropUrl: ""
    property string posterUrl: ""
    property int playlistId: 0
    property bool reduceMotion: false
    readonly property detailBackdropLook look: DetailArt.backdropLook(band.variant)
    readonly property bool hasPoster: band.posterUrl.trim() !== ""

    clip: true
    implicitHeight: 180

    // Layers from the bottom: the last fallback (the name gradient over the
    // raised surface colour without a poster, and always for the series'
    // band; otherwise a plain raised box), the blurred poster, the backdrop.
    // A picture that has not loaded, or failed, lets the one below show.
    readonly property bool gradientShown: !band.hasPoster || band.look.gradientFallback
    Rectangle {
        objectName: band.objectName !== "" ? band.objectName + "-plain" : ""
        anchors.fill: parent
        color: Theme.surfaceContainerHigh
        visible: !band.gradientShown
    }
    Rectangle {
        anchors.fill: parent
        color: Theme.surfaceContainerHigh
        visible: band.gradientShown
        GradientFill {
            objectName: band.objectName !== "" ? band.objectName + "-gradient" : ""
            anchors.fill: parent
            gradient: Kit.nameGradient(band.title)
        }
    }
    ArtworkImage {
        objectName: band.objectName !== "" ? band.objectName + "-poster" : ""
        anchors.fill: parent
        visible: band.hasPoster
        url: band.posterUrl.trim()
        playlistId: band.playlistId
        blurred: true
        fit: Image.PreserveAspectCrop
        reduceMotion: band.reduceMotion
    }
    ArtworkImage {
        objectName: band.objectName !== "" ? band.objectName + "-image" : ""
        anchors.fill: parent
        visible: band.backdropUrl.trim() !== ""
        url: band.backdropUrl.trim()
        playlistId: band.playlistId
        fit: Image.PreserveAspectCrop
        reduceMotion: band.reduceMotion
    }

    Rectangle {
        objectName: band.objectName !== "" ? band.objectName + "-fade" : ""
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(Theme.surface, band.look.firstFadeOpacity) }
            GradientStop { position: 0.35; color: Theme.withAlpha(Theme.surface, band.look.firstFadeOpacity) }
            GradientStop { position: 0.72; color: Theme.withAlpha(Theme.surface, 0.55) }
            GradientStop { position: 1; color: Theme.surface }
        }
    }
}
