import QtQuick
import Torvel

// The favorites placeholder of channels or posters across the page.
Item {
    id: sample
    property bool live: true

    FavoritesPlaceholder {
        objectName: "sample-favorites-placeholder"
        anchors.fill: parent
        anchors.topMargin: 120
        tv: UiServices.tv
        live: sample.live
    }
}
