import QtQuick
import Torvel

// A test page: four backdrop bands, of both variants, with a poster whose
// address cannot be loaded, and with neither address.
Column {
    spacing: 8
    DetailBackdrop {
        objectName: "movie-poster"
        width: 600
        height: 120
        variant: "movie"
        title: "Harbor Lights"
        backdropUrl: "http://127.0.0.1:9/backdrop.png"
        posterUrl: "http://127.0.0.1:9/poster.png"
        playlistId: 1
    }
    DetailBackdrop {
        objectName: "movie-blank"
        width: 600
        height: 120
        variant: "movie"
        title: "Harbor Lights"
        backdropUrl: "  "
        posterUrl: ""
        playlistId: 1
    }
    DetailBackdrop {
        objectName: "series-poster"
        width: 600
        height: 120
        variant: "series"
        title: "Night Shift"
        posterUrl: "http://127.0.0.1:9/poster.png"
        playlistId: 1
    }
    DetailBackdrop {
        objectName: "series-blank"
        width: 600
        height: 120
        variant: "series"
        title: "Night Shift"
        playlistId: 1
    }
}
