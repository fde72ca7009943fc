pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/live": a skeleton until the active playlist is known, the no-playlist
// page without one, else the live TV screen of the active playlist (a new
// screen, with a new controller, for each playlist).
FocusScope {
    id: livePage
    objectName: "live-page"
    property string screenName
    property string pageLocation
    property var pageId
    // The screen on show, if any.
    property var currentScreen: null

    LiveTvPage {
        id: page
        pageLocation: livePage.pageLocation
        pageId: livePage.pageId
        texts: L10n.texts
    }

    // Digits and channel keys that no item took go to the screen.
    function unhandledKey(key, modifiers, repeat) {
        return livePage.currentScreen ? livePage.currentScreen.handleKey(key, repeat) : false;
    }

    Column {
        id: loadingRows
        objectName: "live-page-loading"
        visible: page.view === LiveTvPage.Loading
        anchors.fill: parent
        anchors.margins: 24
        spacing: 8
        Repeater {
            model: 4
            RowSkeleton {
                width: loadingRows.width
            }
        }
    }

    EmptyState {
        objectName: "live-no-playlist"
        anchors.fill: parent
        visible: page.view === LiveTvPage.NoPlaylist
        icon: "playlistAdd"
        title: page.labels.noPlaylistTitle
        message: page.labels.noPlaylistMessage
        actionLabel: page.labels.addPlaylist
        actionIcon: "add"
        action: () => page.addPlaylist()
        actionAutofocus: page.view === LiveTvPage.NoPlaylist
    }

    Repeater {
        id: screens
        model: page.view === LiveTvPage.Screen ? [page.playlistId] : []
        LiveTvScreen {
            id: shownScreen
            required property int modelData
            anchors.fill: parent
            focus: true
            playlistId: modelData
            categoryWire: page.categoryWire
            channelKey: page.channelKey
            play: page.play
            Component.onCompleted: {
                livePage.currentScreen = shownScreen;
                shownScreen.focus = true;
            }
            Component.onDestruction: {
                if (livePage.currentScreen === shownScreen)
                    livePage.currentScreen = null;
            }
        }
    }
}
