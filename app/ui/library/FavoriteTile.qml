import QtQuick
import Torvel

// One favorite: a channel's MediaTile (with the remove button beside it
// when there is a remove action) or a movie's or series' PosterCard (the
// button over its top end corner). On a television the grid focuses and
// activates the tile: it only shows `shownFocus` and has no actions.
FocusScope {
    id: favTile
    property int section: CatalogSection.Live
    property string title
    property string imageUrl: ""
    property var number: undefined
    property var rating: undefined
    property bool orphan: false
    property int playlistId: 0
    property string subtitle: ""
    property string orphanBadge: ""
    property string removeLabel: ""
    property var shownFocus: undefined
    property var openAction: null
    property var optionsAction: null
    property var removeAction: null
    readonly property bool channel: favTile.section === CatalogSection.Live
    readonly property bool removable: typeof favTile.removeAction === "function"

    MediaTile {
        objectName: favTile.objectName !== "" && favTile.channel ? favTile.objectName + "-tile" : ""
        visible: favTile.channel
        focus: favTile.channel
        // From the start edge, the button after it at the end (mirrored).
        anchors.left: parent.left
        width: favTile.removable ? favTile.width - 4 - channelRemove.width : favTile.width
        height: favTile.height
        focused: favTile.shownFocus
        title: favTile.title
        number: favTile.number
        artworkUrl: favTile.imageUrl
        playlistId: favTile.playlistId
        subtitle: favTile.subtitle
        favorite: !favTile.removable
        activateAction: favTile.openAction
        longPressAction: favTile.optionsAction
    }
    FavoriteRemoveButton {
        id: channelRemove
        objectName: favTile.objectName !== "" && favTile.channel ? favTile.objectName + "-remove" : ""
        visible: favTile.channel && favTile.removable
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        besideTile: true
        tooltip: favTile.removeLabel
        action: favTile.removeAction
    }

    PosterCard {
        objectName: favTile.objectName !== "" && !favTile.channel ? favTile.objectName + "-card" : ""
        visible: !favTile.channel
        focus: !favTile.channel
        anchors.fill: parent
        heightBounded: true
        focused: favTile.shownFocus
        title: favTile.title
        imageUrl: favTile.imageUrl
        playlistId: favTile.playlistId
        subtitle: favTile.subtitle
        badgeText: favTile.orphan ? favTile.orphanBadge : ""
        rating: !favTile.orphan && !favTile.removable ? favTile.rating : undefined
        endCornerTaken: favTile.removable
        open: favTile.openAction
        longPressAction: favTile.optionsAction
    }
    FavoriteRemoveButton {
        objectName: favTile.objectName !== "" && !favTile.channel ? favTile.objectName + "-remove" : ""
        visible: !favTile.channel && favTile.removable
        anchors.top: parent.top
        anchors.topMargin: 2
        anchors.right: parent.right
        anchors.rightMargin: 2
        besideTile: false
        tooltip: favTile.removeLabel
        action: favTile.removeAction
    }
}
