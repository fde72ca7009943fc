import QtQuick
import Torvel

// A test page of the home hero over hand-made items (heroItem values from
// the test), at the top of a page of the surface colour as the home page
// places it.
Rectangle {
    id: sample
    objectName: "hero-sample"
    property var items: []
    property int playlistId: 1
    readonly property alias hero: hero

    color: Theme.surface

    HomeHero {
        id: hero
        width: sample.width
        items: sample.items
        playlistId: sample.playlistId
    }
}
