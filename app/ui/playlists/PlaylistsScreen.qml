pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/playlists": the skeleton while the playlists load, the load error with
// Retry, the empty state that leads to the add page, else the header and
// the cards in one list (a pending notice of removed categories stands
// above its card). Nothing takes the focus on entry.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    readonly property alias tab: ctl

    objectName: "playlists-page"

    PlaylistsTab {
        id: ctl
        texts: L10n.texts
    }

    PlaylistsSkeleton {
        objectName: "playlists-loading"
        anchors.fill: parent
        visible: ctl.view === "loading"
    }

    ErrorState {
        objectName: "playlists-error"
        anchors.fill: parent
        visible: ctl.view === "failed"
        retry: () => ctl.retry()
    }

    EmptyState {
        objectName: "playlists-empty"
        anchors.fill: parent
        visible: ctl.view === "empty"
        icon: "playlistAdd"
        title: ctl.labels.emptyTitle
        message: ctl.labels.emptyMessage
        actionLabel: ctl.labels.addLabel
        actionIcon: "add"
        action: () => ctl.addPlaylist()
    }

    FocusList {
        id: list
        objectName: "playlists-list"
        anchors.fill: parent
        visible: ctl.view === "list"
        enabled: visible
        model: ctl.cards
        positionKey: "playlists"
        padding: 24
        spacing: 0
        activate: index => ctl.activate(index)
        view.header: PlaylistsHeader {
            width: list.view.width - 2 * list.padding
            tab: ctl
        }
        delegate: PlaylistsRow {
            tab: ctl
        }
    }
}
