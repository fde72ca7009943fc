pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The list area of every live layout: four skeleton rows while loading, the
// error block (Retry starts the watches again), the two empty states, or
// the focusable list of the channels of the current selection.
FocusScope {
    id: listBody
    required property LiveTvScreenState screen
    property bool autofocus: true
    property real textScale: UiServices.textScale
    readonly property alias list: channelList
    // A route's channel waits for its row.
    readonly property int rowCount: channelList.view.count
    onRowCountChanged: {
        // The list (or its view) took the focus before its rows came: its
        // first row takes it.
        if (rowCount > 0 && (channelList.Window.activeFocusItem === channelList
                             || channelList.Window.activeFocusItem === channelList.view))
            channelList.focusListItem(0);
        listBody.screen.listRowsChanged();
    }
    objectName: "live-list-body"

    Column {
        id: skeletonRows
        objectName: "live-list-skeleton"
        visible: listBody.screen.listState === LiveTvScreenState.Loading
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Repeater {
            model: 4
            RowSkeleton {
                width: skeletonRows.width
            }
        }
    }

    ErrorState {
        objectName: "live-list-error"
        anchors.fill: parent
        visible: listBody.screen.listState === LiveTvScreenState.Error
        retry: () => listBody.screen.restart()
        retryAutofocus: visible && listBody.autofocus
    }

    EmptyState {
        objectName: "live-list-empty"
        readonly property bool allChannels: listBody.screen.allChannels
        anchors.fill: parent
        visible: listBody.screen.listState === LiveTvScreenState.Empty
        icon: "liveTv"
        title: allChannels ? listBody.screen.labels.noLiveTitle : listBody.screen.labels.noHereTitle
        message: allChannels ? listBody.screen.labels.noLiveText : listBody.screen.labels.noHereText
        actionLabel: allChannels ? listBody.screen.labels.managePlaylists : listBody.screen.labels.showAll
        actionIcon: allChannels ? "playlistPlay" : "grid"
        action: allChannels ? () => listBody.screen.managePlaylists() : () => listBody.screen.showAllChannels()
        actionAutofocus: visible && listBody.autofocus
    }

    FocusList {
        id: channelList
        objectName: "live-channel-list"
        // The page opens on its channel list.
        Nav.opens: true
        anchors.fill: parent
        visible: listBody.screen.listState === LiveTvScreenState.Ready
        focus: visible && listBody.autofocus
        model: listBody.screen.controller ? listBody.screen.controller.channelModel : null
        itemExtent: listBody.screen.rowExtent(listBody.textScale)
        spacing: 0
        initialIndex: 0
        activate: index => listBody.screen.activate(index)
        longPress: index => listBody.screen.toggleFavorite(index)
        onItemFocused: index => listBody.screen.rowFocused(index)
        delegate: LiveChannelTile {
            compact: false
            screen: listBody.screen
        }
        Component.onCompleted: listBody.screen.setListCollection(channelList.collection)
    }
}
