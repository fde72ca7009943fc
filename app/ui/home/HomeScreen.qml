import QtQuick
import Torvel

// "/home": the loading page until the active playlist and the first lists
// are known, the no-playlist panel, the nothing-here panel, else a vertical
// list of the expired-account notice, the freshness pill at the start side
// when there is no hero, and the sections in their order (hero, failure
// banner, Continue watching, Favorite channels, Latest movies, Latest series
// or More movies), each a group "home-section-<key>" that never takes the
// focus itself. HomePage decides; this file lays out.
FocusScope {
    id: screen
    property string screenName
    property string pageLocation
    property var pageId

    readonly property alias controller: home
    readonly property homePageTexts labels: home.labels
    readonly property real heroHeight: home.tv ? 360 : 300
    // The rows' sizes for the page's maximum width.
    readonly property real posterWidth: home.tileWidth("home-movies", screen.width)
    readonly property real posterHeight: home.rowHeight("home-movies", screen.posterWidth, Theme.titleSmallStyle,
                                                        Theme.captionStyle)
    readonly property real continueWidth: home.tileWidth("home-cw", screen.width)
    readonly property real continueHeight: home.rowHeight("home-cw", screen.continueWidth, Theme.titleSmallStyle,
                                                          Theme.captionStyle)
    readonly property real channelWidth: home.tileWidth("home-channels", screen.width)
    readonly property real channelHeight: home.rowHeight("home-channels", screen.channelWidth,
                                                         Theme.titleSmallStyle, Theme.captionStyle)
    // The section items in their order.
    function sectionItems() {
        return [heroSection, staleSection, cwSection, channelsSection, moviesSection, seriesSection];
    }
    function sectionItem(key) {
        const all = screen.sectionItems();
        for (let i = 0; i < all.length; ++i) {
            if (all[i].objectName === "home-section-" + key)
                return all[i];
        }
        return null;
    }

    objectName: "home-page"

    HomePage {
        id: home
        texts: L10n.texts
        onRefocusWanted: candidates => afterFrame.restart(candidates)
    }

    // The focus moves on after the frame in which the Continue watching row
    // went.
    QtObject {
        id: afterFrame
        property var candidates: []
        function restart(list) {
            afterFrame.candidates = list;
            Qt.callLater(afterFrame.run);
        }
        function run() {
            home.refocusAfterContinueRow(content, afterFrame.candidates, screen.sectionItems(),
                                         UiServices.keys ? UiServices.keys.navigator : null);
        }
    }

    // The first time the focus enters the page (from the rail on a
    // television), the hero or the first row takes it, when it is there.
    onActiveFocusChanged: {
        if (screen.activeFocus)
            Qt.callLater(screen.takeFirstFocus);
    }
    function takeFirstFocus() {
        if (!screen.activeFocus)
            return;
        hero.takeFirstFocus();
        cwSection.takeFirstFocus();
        channelsSection.takeFirstFocus();
    }

    // Back keys that no item took: from below the first section up to it.
    function unhandledKey(key, modifiers, repeat) {
        if (home.status.view !== HomeStatusPart.Content || !UiServices.keys)
            return false;
        return home.backKey(content, screen.sectionItem(home.firstSection), UiServices.keys.navigator, key);
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    // The loading page: the hero's placeholder and two poster rows.
    Column {
        objectName: "home-loading"
        anchors.fill: parent
        visible: home.status.view === HomeStatusPart.Loading
        spacing: 24
        SkeletonBox {
            objectName: "home-loading-hero"
            width: parent.width
            height: screen.heroHeight
            radius: 0
        }
        HomeRowLoading {
            width: parent.width
            tileWidth: screen.posterWidth
            rowHeight: screen.posterHeight
            bottomPadding: 32
        }
        HomeRowLoading {
            width: parent.width
            tileWidth: screen.posterWidth
            rowHeight: screen.posterHeight
            bottomPadding: 32
        }
    }

    EmptyState {
        objectName: "home-no-playlist"
        anchors.fill: parent
        visible: home.status.view === HomeStatusPart.NoPlaylist
        icon: "playlistAdd"
        title: screen.labels.noPlaylistTitle
        message: screen.labels.noPlaylistMessage
        actionLabel: screen.labels.addPlaylist
        actionIcon: "add"
        action: () => home.addPlaylist()
        actionAutofocus: visible && home.tv
    }

    Item {
        objectName: "home-nothing"
        anchors.fill: parent
        visible: home.status.view === HomeStatusPart.Nothing
        AccountExpiredNotice {
            id: nothingNotice
            objectName: "home-nothing-expired"
            width: parent.width
            margin: 24
        }
        EmptyState {
            objectName: "home-nothing-panel"
            anchors.top: nothingNotice.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            icon: "home"
            title: screen.labels.nothingTitle
            message: screen.labels.nothingMessage
            actionLabel: screen.labels.openLiveTv
            actionIcon: "liveTv"
            action: () => home.openLiveTv()
            actionAutofocus: home.status.view === HomeStatusPart.Nothing && home.tv
        }
    }

    Flickable {
        id: content
        objectName: "home-content"
        anchors.fill: parent
        visible: home.status.view === HomeStatusPart.Content
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: content.width
            bottomPadding: 32
            spacing: 24

            AccountExpiredNotice {
                objectName: "home-expired"
                width: column.width
                margin: 24
            }

            Item {
                objectName: "home-pill-start"
                visible: home.status.pill === HomeStatusPart.Start
                width: column.width
                height: visible ? startPill.height + 16 : 0
                SyncFailureBanner {
                    id: startPill
                    objectName: "home-pill"
                    anchors.left: parent.left
                    anchors.leftMargin: 24
                    y: 16
                    lastUpdate: home.status.lastUpdate
                    maximumWidth: Math.max(0, column.width - 48)
                }
            }

            Item {
                id: heroSection
                objectName: "home-section-hero"
                visible: home.heroShown
                width: column.width
                height: visible ? hero.height : 0
                HomeHero {
                    id: hero
                    width: heroSection.width
                    height: screen.heroHeight
                    tv: home.tv
                    // The first focus is taken only inside the page: the
                    // rail keeps the window's first focus on a television,
                    // and a covered page takes none.
                    autofocus: home.tv && screen.activeFocus
                    items: home.heroItems
                    playlistId: home.playlistId
                }
                // At the top end corner, away from the badge and the title,
                // which stand at the start side in both mirrorings.
                SyncFailureBanner {
                    objectName: "home-pill-hero"
                    visible: home.status.pill === HomeStatusPart.OverHero
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    y: 16
                    lastUpdate: home.status.lastUpdate
                    maximumWidth: Math.max(0, heroSection.width / 2)
                }
            }

            Item {
                id: staleSection
                objectName: "home-section-stale"
                visible: home.status.staleShown
                width: column.width
                height: visible ? banner.height + (heroSection.visible ? 0 : 16) : 0
                SyncFailureBanner {
                    id: banner
                    objectName: "home-stale"
                    x: 24
                    y: heroSection.visible ? 0 : 16
                    width: staleSection.width - 48
                    maximumWidth: staleSection.width - 48
                    failed: true
                    lastUpdate: home.status.lastUpdate
                    retry: () => home.retryCatalogSync()
                }
            }

            HomeRowSection {
                id: cwSection
                sectionKey: "cw"
                rowKey: "home-cw"
                form: home.rows.continueForm
                title: screen.labels.continueWatching
                count: home.continueTiles ? home.continueTiles.count : 0
                tileWidth: screen.continueWidth
                rowHeight: screen.continueHeight
                tv: home.tv
                tileSource: home
                autofocus: home.rows.autofocusSection === HomeRowsPart.ContinueWatching && screen.activeFocus
                tile: continueTile
                open: index => home.open("home-cw", index)
                menu: index => home.menu("home-cw", index)
                seeAll: () => home.seeAll("home-cw")
                retry: () => home.retryRow("home-cw")
            }
            HomeRowSection {
                id: channelsSection
                sectionKey: "channels"
                rowKey: "home-channels"
                form: home.rows.channelsForm
                title: screen.labels.favoriteChannels
                count: home.channelTiles ? home.channelTiles.count : 0
                tileWidth: screen.channelWidth
                rowHeight: screen.channelHeight
                tv: home.tv
                tileSource: home
                autofocus: home.rows.autofocusSection === HomeRowsPart.Channels && screen.activeFocus
                tile: channelTile
                open: index => home.open("home-channels", index)
                seeAll: () => home.seeAll("home-channels")
                retry: () => home.retryRow("home-channels")
            }
            HomeRowSection {
                id: moviesSection
                sectionKey: "movies"
                rowKey: "home-movies"
                form: home.rows.moviesForm
                title: screen.labels.latestMovies
                count: home.movieTiles ? home.movieTiles.count : 0
                tileWidth: screen.posterWidth
                rowHeight: screen.posterHeight
                tv: home.tv
                tileSource: home
                tile: posterTile
                open: index => home.open("home-movies", index)
                seeAll: () => home.seeAll("home-movies")
                retry: () => home.retryRow("home-movies")
            }
            HomeRowSection {
                id: seriesSection
                readonly property bool more: home.rows.seriesRowKey === "home-more-movies"
                sectionKey: "series"
                rowKey: home.rows.seriesRowKey
                form: home.rows.seriesForm
                title: seriesSection.more ? screen.labels.moreMovies : screen.labels.latestSeries
                count: home.seriesRowTiles ? home.seriesRowTiles.count : 0
                tileWidth: screen.posterWidth
                rowHeight: screen.posterHeight
                tv: home.tv
                tileSource: home
                tile: posterTile
                open: index => home.open(home.rows.seriesRowKey, index)
                seeAll: () => home.seeAll(home.rows.seriesRowKey)
                retry: () => home.retryRow(home.rows.seriesRowKey)
            }
        }
    }

    SectionReveal {
        region: content
        enabled: home.tv && home.status.view === HomeStatusPart.Content
        sections: [heroSection, staleSection, cwSection, channelsSection, moviesSection, seriesSection]
    }
    // Up from the rows (or the rail) into the hero shows all of it, its
    // badge and title too, not only the button that takes the focus.
    SectionReveal {
        region: heroSection
        enabled: home.status.view === HomeStatusPart.Content
        sections: [heroSection]
    }

    // The tiles read their values from the controller their slot hands
    // them.
    Component {
        id: continueTile
        ContinueWatchingTile {
            readonly property HomeTileSlot slot: parent as HomeTileSlot
            readonly property HomePage home: slot ? slot.tileSource as HomePage : null
            readonly property int tileIndex: slot ? slot.tileIndex : 0
            readonly property bool tv: home ? home.tv : false
            objectName: slot ? slot.tileKey : ""
            anchors.fill: parent
            item: home ? home.continueTile(tileIndex, home.revision) : item
            playlistId: home ? home.playlistId : 0
            removeLabel: home ? home.continueLabels.removeLabel : ""
            focusedFlag: tv ? (slot ? slot.tileFocused : false) : undefined
            showRemoveButton: !tv
            open: () => home.open("home-cw", tileIndex)
            removeAction: () => home.hideContinueEntry(tileIndex)
            menu: () => home.menu("home-cw", tileIndex)
        }
    }
    Component {
        id: channelTile
        MediaTile {
            readonly property HomeTileSlot slot: parent as HomeTileSlot
            readonly property HomePage home: slot ? slot.tileSource as HomePage : null
            readonly property int tileIndex: slot ? slot.tileIndex : 0
            readonly property homeChannelTile channel: home ? home.channelTile(tileIndex, home.revision) : channel
            objectName: slot ? slot.tileKey : ""
            anchors.fill: parent
            focused: home && home.tv ? (slot ? slot.tileFocused : false) : undefined
            title: channel.title
            number: channel.number
            artworkUrl: channel.artworkUrl
            playlistId: home ? home.playlistId : 0
            favorite: true
            activateAction: channel.opens ? () => home.open("home-channels", tileIndex) : null
        }
    }
    Component {
        id: posterTile
        PosterCard {
            readonly property HomeTileSlot slot: parent as HomeTileSlot
            readonly property HomePage home: slot ? slot.tileSource as HomePage : null
            readonly property int tileIndex: slot ? slot.tileIndex : 0
            readonly property string rowKey: slot ? slot.tileKey.substring(0, slot.tileKey.lastIndexOf("-tile-")) : ""
            readonly property homePosterTile poster: home ? home.posterTile(rowKey, tileIndex, home.revision) : poster
            objectName: slot ? slot.tileKey : ""
            anchors.fill: parent
            focused: home && home.tv ? (slot ? slot.tileFocused : false) : undefined
            heightBounded: true
            title: poster.title
            imageUrl: poster.imageUrl
            subtitle: poster.subtitle
            rating: poster.rating
            playlistId: home ? home.playlistId : 0
            open: home && !home.tv ? () => home.open(rowKey, tileIndex) : null
        }
    }
}
