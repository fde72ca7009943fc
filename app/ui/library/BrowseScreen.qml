pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The movie and series browse pages: a skeleton until the active playlist is
// known, the no-playlist block without one, else the browse body of that
// playlist (a new body, with a new controller, for each playlist). The
// section and the category come from the page's location.
FocusScope {
    id: browsePage
    property string screenName
    property string pageLocation
    property var pageId
    property var currentBody: null

    readonly property string prefix: page.section === CatalogSection.Series ? "series" : "movies"
    readonly property var texts: BrowseRules.texts(L10n.texts, page.section)

    objectName: browsePage.prefix + "-page"

    BrowsePage {
        id: page
        pageLocation: browsePage.pageLocation
    }

    // Back keys that no control took: from the grid to the pane's entry.
    function unhandledKey(key, modifiers, repeat) {
        return browsePage.currentBody ? browsePage.currentBody.backKey(key) : false;
    }

    BrowseSkeleton {
        objectName: browsePage.prefix + "-page-loading"
        anchors.fill: parent
        anchors.margins: 24
        visible: page.view === BrowsePage.Loading
    }

    EmptyState {
        objectName: browsePage.prefix + "-no-playlist"
        anchors.fill: parent
        visible: page.view === BrowsePage.None
        icon: page.section === CatalogSection.Series ? "series" : "movie"
        title: browsePage.texts.noPlaylistTitle
        message: browsePage.texts.noPlaylistMessage
        actionLabel: browsePage.texts.addPlaylist
        actionIcon: "add"
        action: () => page.addPlaylist()
        actionAutofocus: page.view === BrowsePage.None && UiServices.tv
    }

    Repeater {
        model: page.view === BrowsePage.Screen ? [page.playlistId] : []
        BrowseBody {
            id: shownBody
            required property int modelData
            anchors.fill: parent
            focus: true
            playlistId: modelData
            section: page.section
            initialWire: page.categoryWire
            prefix: browsePage.prefix
            Component.onCompleted: browsePage.currentBody = shownBody
            Component.onDestruction: {
                if (browsePage.currentBody === shownBody)
                    browsePage.currentBody = null;
            }
        }
    }
}
