pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/playlists": the skeleton while the playlists load, the load error with
// Retry, the empty state that leads to the add page, else the header and
// the cards in one list (a pending notice of removed categories stands
// above its card). Opened by keys, the page focuses its first card.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    readonly property alias tab: ctl

    objectName: "playlists-page"

    PlaylistsPage {
        id: ctl
        texts: L10n.texts
        onFocusRowRequested: row => {
            list.focusListItem(row);
            list.scrollToIndex(row);
        }
    }

    PlaylistsSkeleton {
        objectName: "playlists-loading"
        anchors.fill: parent
        visible: ctl.view === PlaylistsPage.Loading
    }

    ErrorState {
        objectName: "playlists-error"
        anchors.fill: parent
        visible: ctl.view === PlaylistsPage.Failed
        retry: () => ctl.retry()
    }

    EmptyState {
        objectName: "playlists-empty"
        anchors.fill: parent
        visible: ctl.view === PlaylistsPage.Empty
        icon: "playlistAdd"
        title: ctl.labels.emptyTitle
        message: ctl.labels.emptyMessage
        actionLabel: ctl.labels.addLabel
        actionIcon: "add"
        action: () => ctl.addPlaylist()
    }

    // The header above the cards: 24 from the start, top and end sides.
    PlaylistsHeader {
        id: header
        x: 24
        y: 24
        width: screen.width - 48
        pageWidth: screen.width
        visible: ctl.view === PlaylistsPage.List
        tab: ctl
    }

    FocusList {
        id: list
        objectName: "playlists-list"
        anchors.fill: parent
        // The header ends with its 16 of space; the list's own top padding
        // of 24 overlaps it.
        anchors.topMargin: header.y + header.height - list.padding
        visible: ctl.view === PlaylistsPage.List
        enabled: visible
        model: ctl.cards
        positionKey: "playlists"
        padding: 24
        spacing: 0
        activate: index => ctl.activate(index)
        delegate: PlaylistsRow {
            tab: ctl
        }
    }
}
