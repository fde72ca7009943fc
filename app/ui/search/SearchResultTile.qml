pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One result: a channel as a media tile (its logo, its number above 0 as a
// badge, its name), a movie or series as a poster card (the year as its
// subtitle, the rating). On a television the list or grid around it gives
// the focused flag and opens it; elsewhere the tile opens on a click or tap.
// Only the tile of the result's kind is made.
Item {
    id: slot
    property searchTile tile
    property int playlistId: 0
    property bool tv: false
    property bool cellFocused: false
    property var open: null
    property string tileKey: ""
    readonly property bool channel: slot.tile.channel

    Repeater {
        model: slot.channel ? 1 : 0
        MediaTile {
            objectName: slot.tileKey
            width: slot.width
            height: slot.height
            title: slot.tile.name
            number: slot.tile.number
            artworkUrl: slot.tile.image
            playlistId: slot.playlistId
            focused: slot.tv ? slot.cellFocused : undefined
            activateAction: slot.tv ? null : slot.open
        }
    }
    Repeater {
        model: slot.channel ? 0 : 1
        PosterCard {
            objectName: slot.tileKey
            width: slot.width
            height: slot.height
            heightBounded: true
            title: slot.tile.name
            imageUrl: slot.tile.image
            playlistId: slot.playlistId
            subtitle: slot.tile.subtitle
            rating: slot.tile.rating
            focused: slot.tv ? slot.cellFocused : undefined
            open: slot.tv ? null : slot.open
        }
    }
}
