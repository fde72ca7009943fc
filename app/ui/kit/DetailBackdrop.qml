pragma ComponentBehavior: Bound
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

    // The last fallback: the name gradient over the raised surface colour
    // (no poster at all, or the series' band), else a plain raised box.
    Component {
        id: lastFallback
        Item {
            readonly property bool gradient: !band.hasPoster || band.look.gradientFallback
            Rectangle {
                objectName: "detail-backdrop-plain"
                anchors.fill: parent
                visible: !parent.gradient
                color: Theme.surfaceContainerHigh
            }
            Rectangle {
                anchors.fill: parent
                visible: parent.gradient
                color: Theme.surfaceContainerHigh
            }
            GradientFill {
                objectName: "detail-backdrop-gradient"
                anchors.fill: parent
                visible: parent.gradient
                gradient: Kit.nameGradient(band.title)
            }
        }
    }

    Component {
        id: posterLayer
        ArtworkImage {
            objectName: "detail-backdrop-poster"
            url: band.posterUrl.trim()
            playlistId: band.playlistId
            blurred: true
            fit: Image.PreserveAspectCrop
            reduceMotion: band.reduceMotion
            placeholder: lastFallback
        }
    }

    ArtworkImage {
        objectName: "detail-backdrop-image"
        anchors.fill: parent
        url: band.backdropUrl.trim()
        playlistId: band.playlistId
        fit: Image.PreserveAspectCrop
        reduceMotion: band.reduceMotion
        placeholder: posterLayer
    }

    Rectangle {
        objectName: "detail-backdrop-fade"
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.withAlpha(Theme.surface, band.look.firstFadeOpacity) }
            GradientStop { position: 0.35; color: Theme.withAlpha(Theme.surface, band.look.firstFadeOpacity) }
            GradientStop { position: 0.72; color: Theme.withAlpha(Theme.surface, 0.55) }
            GradientStop { position: 1; color: Theme.surface }
        }
    }
}
