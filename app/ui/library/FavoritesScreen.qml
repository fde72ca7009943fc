pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/favorites": the favorites of the active playlist in three tabs (live,
// movie, series), each over its own watch; the page's FavoritesController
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
    readonly property var sections: ["live", "movie", "series"]

    objectName: "favorites-page"

    FavoritesController {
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
        const chip = chips.itemAt(favPage.sections.indexOf(ctl.tab));
        if (chip)
            chip.forceActiveFocus();
    }
    function titleOf(section) {
        return section === "live" ? favPage.texts.tabLive : section === "movie" ? favPage.texts.tabMovies
                                                                                : favPage.texts.tabSeries;
    }
    function modelOf(section) {
        return section === "live" ? ctl.liveModel : section === "movie" ? ctl.movieModel : ctl.seriesModel;
    }

    EmptyState {
        objectName: "favorites-no-playlist"
        anchors.fill: parent
        visible: ctl.view === FavoritesController.None
        icon: "playlistAdd"
        title: favPage.texts.noPlaylistTitle
        message: favPage.texts.noPlaylistMessage
        actionLabel: favPage.texts.addPlaylist
        actionIcon: "add"
        action: () => ctl.addPlaylist()
        actionAutofocus: ctl.view === FavoritesController.None && favPage.tv
    }

    FavoritesPlaceholder {
        objectName: "favorites-page-loading"
        anchors.fill: parent
        anchors.topMargin: 16
        visible: ctl.view === FavoritesController.Loading
        tv: favPage.tv
        live: ctl.tab === "live"
    }

    Item {
        id: pageBody
        anchors.fill: parent
        visible: ctl.view === FavoritesController.Screen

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
                    model: favPage.sections
                    CountChip {
                        id: chip
                        required property string modelData
                        objectName: "favorites-tab-" + chip.modelData
                        Nav.label: "fav-tab-" + chip.modelData
                        label: favPage.titleOf(chip.modelData)
                        icon: chip.modelData === "live" ? "liveTv" : chip.modelData === "movie" ? "movie" : "series"
                        compact: !favPage.tv
                        count: ctl.revision >= 0 ? ctl.countOf(chip.modelData) : undefined
                        selected: ctl.tab === chip.modelData
                        autofocus: favPage.tv && ctl.view === FavoritesController.Screen && ctl.tab === chip.modelData
                        action: () => ctl.selectTab(chip.modelData)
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
                visible: favPage.content === FavoritesController.Error
                retry: () => ctl.retryTab(ctl.tab)
                retryAutofocus: false
            }

            EmptyState {
                objectName: "favorites-empty"
                anchors.fill: parent
                visible: favPage.content === FavoritesController.Empty
                icon: ctl.tab === "live" ? "liveTv" : ctl.tab === "movie" ? "movie" : "series"
                title: ctl.tab === "live" ? favPage.texts.emptyLiveTitle : ctl.tab === "movie"
                                            ? favPage.texts.emptyMoviesTitle : favPage.texts.emptySeriesTitle
                message: ctl.tab === "live" ? favPage.texts.emptyLiveMessage : ctl.tab === "movie"
                                              ? favPage.texts.emptyMoviesMessage : favPage.texts.emptySeriesMessage
                actionLabel: ctl.tab === "live" ? favPage.texts.emptyLiveAction : ctl.tab === "movie"
                                                  ? favPage.texts.emptyMoviesAction : favPage.texts.emptySeriesAction
                actionIcon: ctl.tab === "live" ? "liveTv" : ctl.tab === "movie" ? "movie" : "series"
                action: () => ctl.browseSection(ctl.tab)
            }

            FavoritesPlaceholder {
                objectName: "favorites-placeholder"
                anchors.fill: parent
                visible: favPage.content === FavoritesController.Placeholder
                tv: favPage.tv
                live: ctl.tab === "live"
            }

            Repeater {
                model: favPage.sections
                FavoritesList {
                    id: tabList
                    required property string modelData
                    objectName: "favorites-grid-" + tabList.modelData
                    anchors.fill: parent
                    visible: ctl.tab === tabList.modelData && favPage.content === FavoritesController.Grid
                    kind: tabList.modelData
                    model: tabList.visible ? favPage.modelOf(tabList.modelData) : null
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
            mode: favPage.tv ? Theme.Remote : UiServices.formFactor === "phone" ? Theme.Touch : Theme.Mouse
            showOptions: true
            optionsLabel: UiServices.formFactor === "desktop" ? undefined : favPage.texts.options
        }
    }
}
