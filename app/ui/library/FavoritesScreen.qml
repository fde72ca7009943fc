pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/favorites": the favorites of the active playlist in three tabs (live,
// movie, series), each over its own watch; the page's FavoritesPage
// decides (the tab, what each tab's body shows, counts, opening, options
// and removal); this file lays out and binds.
FocusScope {
    id: favPage
    property string screenName
    property string pageLocation
    property var pageId

    readonly property bool tv: UiServices.tv
    readonly property var texts: FavoritesRules.texts(L10n.texts, UiServices.formFactor)
    readonly property int content: ctl.content
    readonly property alias controller: ctl

    objectName: "favorites-page"

    FavoritesPage {
        id: ctl
        pageLocation: favPage.pageLocation
        formFactor: UiServices.formFactor
        texts: L10n.texts
    }

    // Back from inside the content (not from the tab row) goes to the
    // current tab's chip; every other key is left to the key layer.
    function unhandledKey(key, modifiers, repeat) {
        if (!FavoritesRules.takesBack(key, body.activeFocus, tabRow.activeFocus))
            return false;
        favPage.focusCurrentChip();
        return true;
    }
    function focusCurrentChip() {
        // The chips stand in the order of the sections' values.
        const chip = chips.itemAt(ctl.tab);
        if (chip)
            chip.forceActiveFocus();
    }
    function titleOf(section) {
        return section === CatalogSection.Live ? favPage.texts.tabLive : section === CatalogSection.Movie
                                                 ? favPage.texts.tabMovies : favPage.texts.tabSeries;
    }
    function modelOf(section) {
        return section === CatalogSection.Live ? ctl.liveModel : section === CatalogSection.Movie ? ctl.movieModel
                                                                                                   : ctl.seriesModel;
    }
    function iconOf(section) {
        return section === CatalogSection.Live ? "liveTv" : section === CatalogSection.Movie ? "movie" : "series";
    }

    EmptyState {
        objectName: "favorites-no-playlist"
        anchors.fill: parent
        visible: ctl.view === FavoritesPage.None
        icon: "playlistAdd"
        title: favPage.texts.noPlaylistTitle
        message: favPage.texts.noPlaylistMessage
        actionLabel: favPage.texts.addPlaylist
        actionIcon: "add"
        action: () => ctl.addPlaylist()
        actionAutofocus: ctl.view === FavoritesPage.None && favPage.tv
    }

    FavoritesPlaceholder {
        objectName: "favorites-page-loading"
        anchors.fill: parent
        anchors.topMargin: 16
        visible: ctl.view === FavoritesPage.Loading
        tv: favPage.tv
        live: ctl.tab === CatalogSection.Live
    }

    Item {
        id: pageBody
        anchors.fill: parent
        visible: ctl.view === FavoritesPage.Screen

        Column {
            id: header
            objectName: "favorites-header"
            x: 24
            y: favPage.tv ? UiServices.safeTop + 24 : 16
            width: pageBody.width - 48
            spacing: 0

            Row {
                id: tvHeaderRow
                visible: favPage.tv
                width: header.width
                spacing: 24
                KitText {
                    objectName: favPage.tv ? "favorites-title" : ""
                    anchors.verticalCenter: parent.verticalCenter
                    content: favPage.texts.title
                    style: Theme.headlineStyle
                    maximumLineCount: 1
                }
                Item {
                    id: tvTabSlot
                    width: Math.max(0, tvHeaderRow.width - tvHeaderRow.spacing - tvHeaderRow.children[0].width)
                    height: tabRow.height
                }
            }
            KitText {
                objectName: favPage.tv ? "" : "favorites-title"
                visible: !favPage.tv
                width: header.width
                content: favPage.texts.title
                style: Theme.headlineStyle
            }
            Item {
                visible: !favPage.tv
                width: 1
                height: 4
            }
            KitText {
                objectName: "favorites-subtitle"
                visible: !favPage.tv
                width: header.width
                content: favPage.texts.subtitle
                style: Theme.mutedBodyStyle
                maximumLineCount: 4
            }
            Item {
                visible: !favPage.tv
                width: 1
                height: 12
            }
            Item {
                id: narrowTabSlot
                visible: !favPage.tv
                width: header.width
                height: tabRow.height
            }
        }

        Flickable {
            id: tabRow
            objectName: "favorites-tabs"
            parent: favPage.tv ? tvTabSlot : narrowTabSlot
            width: parent ? parent.width : 0
            height: chipRow.height
            contentWidth: chipRow.width
            contentHeight: chipRow.height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            Row {
                id: chipRow
                // Chips that fit stand from the start edge in both directions.
                x: tabRow.LayoutMirroring.enabled ? Math.max(0, tabRow.width - chipRow.width) : 0
                spacing: 8
                Repeater {
                    id: chips
                    model: ctl.tabs
                    CountChip {
                        id: chip
                        required property catalogSectionRow modelData
                        objectName: "favorites-tab-" + chip.modelData.key
                        Nav.label: "fav-tab-" + chip.modelData.key
                        label: favPage.titleOf(chip.modelData.section)
                        icon: favPage.iconOf(chip.modelData.section)
                        compact: !favPage.tv
                        count: ctl.revision >= 0 ? ctl.countOf(chip.modelData.key) : undefined
                        selected: ctl.tab === chip.modelData.section
                        autofocus: favPage.tv && ctl.view === FavoritesPage.Screen
                                   && ctl.tab === chip.modelData.section
                        action: () => ctl.selectTab(chip.modelData.key)
                    }
                }
            }
        }

        FocusScope {
            id: body
            objectName: "favorites-content"
            anchors.top: header.bottom
            anchors.topMargin: 12
            anchors.bottom: hintBar.top
            anchors.left: parent.left
            anchors.right: parent.right

            ErrorState {
                objectName: "favorites-error"
                anchors.fill: parent
                visible: favPage.content === FavoritesPage.Error
                retry: () => ctl.retryTab(ctl.tabKey)
                retryAutofocus: false
            }

            EmptyState {
                objectName: "favorites-empty"
                anchors.fill: parent
                visible: favPage.content === FavoritesPage.Empty
                icon: favPage.iconOf(ctl.tab)
                title: ctl.tab === CatalogSection.Live ? favPage.texts.emptyLiveTitle : ctl.tab === CatalogSection.Movie
                                                         ? favPage.texts.emptyMoviesTitle : favPage.texts.emptySeriesTitle
                message: ctl.tab === CatalogSection.Live ? favPage.texts.emptyLiveMessage
                                                         : ctl.tab === CatalogSection.Movie ? favPage.texts.emptyMoviesMessage
                                                                                            : favPage.texts.emptySeriesMessage
                actionLabel: ctl.tab === CatalogSection.Live ? favPage.texts.emptyLiveAction
                                                             : ctl.tab === CatalogSection.Movie
                                                               ? favPage.texts.emptyMoviesAction
                                                               : favPage.texts.emptySeriesAction
                actionIcon: favPage.iconOf(ctl.tab)
                action: () => ctl.browseSection(ctl.tabKey)
            }

            FavoritesPlaceholder {
                objectName: "favorites-placeholder"
                anchors.fill: parent
                visible: favPage.content === FavoritesPage.Placeholder
                tv: favPage.tv
                live: ctl.tab === CatalogSection.Live
            }

            Repeater {
                model: ctl.tabs
                FavoritesList {
                    id: tabList
                    required property catalogSectionRow modelData
                    objectName: "favorites-grid-" + tabList.modelData.key
                    anchors.fill: parent
                    visible: ctl.tab === tabList.modelData.section && favPage.content === FavoritesPage.Grid
                    tab: tabList.modelData
                    model: tabList.visible ? favPage.modelOf(tabList.modelData.section) : null
                    tv: favPage.tv
                    playlistId: ctl.playlistId
                    controller: ctl
                    texts: favPage.texts
                }
            }
        }

        OpenHint {
            id: hintBar
            objectName: "favorites-hint-bar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            anchors.bottomMargin: 16
            topPadding: 8
            mode: favPage.tv ? Theme.Remote : UiServices.phone ? Theme.Touch : Theme.Mouse
            showOptions: true
            optionsLabel: UiServices.desktop ? undefined : favPage.texts.options
        }
    }
}
