pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/series/detail": one series of the active playlist. The state decides
// what shows (skeleton, gone, the page), every text, the seasons, the
// episodes and every action; this file lays the page out by width: from 720
// the header column beside the episodes pane over a fixed backdrop, with a
// season strip and an episode list that move the focus themselves; narrower
// one list whose header is the backdrop, the header and the season chips
// and whose rows are the episode cards.
FocusScope {
    id: screen
    objectName: "series-details"
    property string screenName
    property string pageLocation
    property var pageId

    readonly property bool wide: details.wideFor(screen.width)

    SeriesDetailsState {
        id: details
        pageLocation: screen.pageLocation
        texts: L10n.texts
    }

    // Back moves the focus outward first: from an episode to the season
    // strip, from the strip to the main button; then the page leaves.
    function preHandleKey(key, modifiers, repeat) {
        if (repeat || !KeySets.isBackKey(key) || details.view !== "page" || !layout.item)
            return false;
        return layout.item.backKey();
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    SeriesDetailsSkeleton {
        objectName: "series-details-skeleton"
        anchors.fill: parent
        visible: details.view === "skeleton"
    }

    EmptyState {
        objectName: "series-details-gone"
        anchors.fill: parent
        visible: details.view === "gone"
        icon: "series"
        title: details.goneTitle
        message: details.goneMessage
        actionLabel: details.backLabel
        actionIcon: "back"
        action: () => details.goBack()
        actionAutofocus: details.view === "gone" && UiServices.tv
    }

    Loader {
        id: layout
        objectName: "series-details-page"
        anchors.fill: parent
        visible: details.view === "page"
        active: details.view === "page"
        focus: true
        sourceComponent: screen.wide ? wideLayout : narrowLayout
    }

    // The pane's cases other than the list.
    component PaneStates: Item {
        id: states
        property bool compact: false
        readonly property real shownHeight: paneSkeleton.visible ? paneSkeleton.height
                                            : paneEmpty.visible ? paneEmpty.implicitHeight
                                            : paneError.visible ? paneError.implicitHeight : 0
        EpisodesPaneSkeleton {
            id: paneSkeleton
            objectName: "series-episodes-skeleton"
            visible: details.paneCase === "skeleton"
            width: states.width
            thumbnailWidth: states.compact ? 128 : 176
        }
        EmptyState {
            id: paneEmpty
            objectName: "series-episodes-empty"
            visible: details.paneCase === "empty"
            width: states.width
            height: states.compact ? implicitHeight : states.height
            compact: states.compact
            icon: "series"
            title: details.noEpisodesTitle
            message: details.noEpisodesMessage
            actionLabel: details.retryLabel
            actionIcon: "refresh"
            action: () => details.retry()
        }
        ErrorState {
            id: paneError
            objectName: "series-episodes-error"
            visible: details.paneCase === "error"
            width: states.width
            height: states.compact ? implicitHeight : states.height
            compact: states.compact
            errorTitle: details.loadErrorTitle
            errorMessage: details.errorMessage
            retry: () => details.retry()
            retryAutofocus: UiServices.tv && details.paneCase === "error"
        }
    }

    Component {
        id: wideLayout
        FocusScope {
            id: page

            function backKey() {
                const list = episodesHolder.itemAt(0) as FocusList;
                const zone = list && list.activeFocus ? "episodes" : strip.activeFocus ? "seasons" : "";
                const watchButton = header.watchButton;
                const action = details.backAction(zone, strip.visible,
                                                  watchButton.visible && watchButton.enabled);
                if (action === "seasons") {
                    strip.focusListItem(strip.collection.focusedListIndex());
                    return true;
                }
                if (action === "watch") {
                    watchButton.forceActiveFocus();
                    return true;
                }
                return false;
            }

            DetailBackdrop {
                objectName: "series-details-backdrop"
                width: parent.width
                height: 280
                variant: "series"
                title: details.title
                backdropUrl: details.backdropUrl
                posterUrl: details.coverUrl
                playlistId: details.playlistId
                reduceMotion: Theme.reduceMotion
            }

            Flickable {
                id: headerScroll
                objectName: "series-details-header-scroll"
                x: 32
                y: 72
                width: 360
                height: page.height - 72
                contentWidth: width
                contentHeight: header.height + 32
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                SeriesDetailsHeader {
                    id: header
                    objectName: "series-details-header"
                    width: headerScroll.width
                    details: details
                    wide: true
                }
            }

            Item {
                id: pane
                objectName: "series-episodes-pane"
                x: 32 + 360 + 32
                y: 72
                width: Math.max(0, page.width - x - 32)
                height: page.height - 72 - 16

                KitText {
                    id: paneTitle
                    objectName: "series-episodes-title"
                    width: pane.width
                    content: details.episodesTitle
                    style: Theme.titleStyle
                    font.bold: true
                    maximumLineCount: 2
                }
                PaneStates {
                    y: paneTitle.height + 12
                    width: pane.width
                    height: pane.height - y
                    visible: details.paneCase !== "list"
                }
                FocusList {
                    id: strip
                    objectName: "series-seasons"
                    visible: details.paneCase === "list"
                    y: paneTitle.height + 12
                    width: pane.width
                    height: details.seasonStripHeight(Theme.labelBoldStyle, Theme.captionStyle) + 2 * padding
                    orientation: ListView.Horizontal
                    spacing: 8
                    itemExtent: 192 - 8
                    positionKey: "series-seasons"
                    model: details.seasons
                    Component.onCompleted: {
                        strip.initialIndex = details.seasonsInitialRow;
                        strip.view.positionViewAtIndex(strip.initialIndex, ListView.Contain);
                    }
                    activate: index => {
                        details.chooseSeason(details.seasons[index].number);
                        // Once the new list is there, its first episode takes the focus.
                        Qt.callLater(() => {
                            const list = episodesHolder.itemAt(0) as FocusList;
                            if (list && details.view === "page")
                                list.focusListItem(0);
                        });
                    }
                    delegate: FocusCell {
                        id: seasonCell
                        required property var modelData
                        objectName: "series-season-" + seasonCell.modelData.number
                        radius: height / 2
                        fill: "transparent"
                        Accessible.role: Accessible.Button
                        Accessible.name: seasonCell.modelData.accessibleName
                        Accessible.checkable: true
                        Accessible.checked: details.selectedSeason === seasonCell.modelData.number
                        SeasonChip {
                            objectName: seasonCell.objectName + "-chip"
                            anchors.fill: parent
                            label: seasonCell.modelData.label
                            countText: seasonCell.modelData.countText
                            selected: details.selectedSeason === seasonCell.modelData.number
                        }
                    }
                }
                // The list of the selected season, made again for each season
                // (its own position key).
                Item {
                    id: listArea
                    visible: details.paneCase === "list"
                    y: strip.y + strip.height + 4
                    width: pane.width
                    height: Math.max(0, pane.height - y)
                    Repeater {
                        id: episodesHolder
                        model: details.paneCase === "list" ? [details.episodesKey] : []
                        delegate: FocusList {
                            id: list
                            required property string modelData
                            objectName: list.modelData
                            width: listArea.width
                            height: listArea.height
                            positionKey: list.modelData
                            model: details.episodes
                            spacing: 12
                            itemExtent: details.episodeExtent(Theme.titleSmallStyle, Theme.captionStyle,
                                                              Theme.captionStyle) - 12
                            activate: index => details.playRow(index)
                            delegate: FocusCell {
                                id: row
                                required property string key
                                required property string number
                                required property string title
                                required property string duration
                                required property bool watched
                                required property real fraction
                                required property string image
                                required property string placeholder
                                required property string plot
                                required property int plotLines
                                objectName: "series-episode-" + row.key
                                fill: "transparent"
                                Accessible.role: Accessible.Button
                                Accessible.name: row.title
                                EpisodeCard {
                                    objectName: row.objectName + "-card"
                                    anchors.fill: parent
                                    number: row.number
                                    title: row.title
                                    duration: row.duration
                                    watched: row.watched
                                    fraction: row.fraction
                                    image: row.image
                                    placeholder: row.placeholder
                                    plot: row.plot
                                    plotLines: row.plotLines
                                    watchedLabel: details.watchedLabel
                                    playlistId: details.playlistId
                                    thumbnailWidth: 176
                                    focused: row.cellFocused
                                }
                            }
                        }
                    }
                }
            }

            DetailBackButton {
                objectName: "series-details-back"
                x: 16
                y: 16
                label: details.backLabel
                action: () => details.goBack()
            }
        }
    }

    Component {
        id: narrowLayout
        FocusScope {
            id: page

            function backKey() {
                return false;
            }

            ListView {
                id: cards
                objectName: "series-details-scroll"
                anchors.fill: parent
                model: details.paneCase === "list" ? details.episodes : null
                spacing: 12
                cacheBuffer: 320
                boundsBehavior: Flickable.StopAtBounds
                keyNavigationEnabled: false
                clip: true
                header: Item {
                    id: top
                    width: cards.width
                    height: narrowHeader.y + narrowHeader.height + 24 + narrowPane.height + 12

                    DetailBackdrop {
                        objectName: "series-details-band"
                        width: top.width
                        height: 180
                        variant: "series"
                        title: details.title
                        backdropUrl: details.backdropUrl
                        posterUrl: details.coverUrl
                        playlistId: details.playlistId
                        reduceMotion: Theme.reduceMotion
                    }
                    DetailBackButton {
                        objectName: "series-details-back"
                        x: 12
                        y: 12
                        label: details.backLabel
                        action: () => details.goBack()
                    }
                    SeriesPosterCard {
                        objectName: "series-details-poster"
                        x: 24
                        y: 180 + 56 - height
                        width: 116
                        title: details.title
                        posterUrl: details.coverUrl
                        playlistId: details.playlistId
                    }
                    SeriesDetailsHeader {
                        id: narrowHeader
                        objectName: "series-details-header"
                        x: 24
                        y: 180 + 56 + 72 - 56
                        width: top.width - 48
                        details: details
                        wide: false
                    }
                    Column {
                        id: narrowPane
                        objectName: "series-episodes-pane"
                        x: 24
                        y: narrowHeader.y + narrowHeader.height + 24
                        width: top.width - 48
                        spacing: 12
                        KitText {
                            objectName: "series-episodes-title"
                            width: narrowPane.width
                            content: details.episodesTitle
                            style: Theme.titleStyle
                            font.bold: true
                            maximumLineCount: 2
                        }
                        PaneStates {
                            visible: details.paneCase !== "list"
                            width: narrowPane.width
                            height: shownHeight
                            compact: true
                        }
                        Flickable {
                            objectName: "series-season-chips"
                            visible: details.paneCase === "list"
                            width: narrowPane.width
                            height: chipRow.height + 8
                            contentWidth: chipRow.width
                            flickableDirection: Flickable.HorizontalFlick
                            boundsBehavior: Flickable.StopAtBounds
                            clip: true
                            Row {
                                id: chipRow
                                y: 4
                                x: 4
                                spacing: 8
                                Repeater {
                                    model: details.seasons
                                    delegate: FocusSurface {
                                        id: chipSurface
                                        required property var modelData
                                        objectName: "series-season-" + chipSurface.modelData.number
                                        width: Math.min(184, chipFace.implicitWidth)
                                        height: Math.max(48, chipFace.implicitHeight)
                                        radius: height / 2
                                        fill: "transparent"
                                        activate: () => details.chooseSeason(chipSurface.modelData.number)
                                        Accessible.role: Accessible.Button
                                        Accessible.name: chipSurface.modelData.accessibleName
                                        Accessible.checkable: true
                                        Accessible.checked: details.selectedSeason === chipSurface.modelData.number
                                        SeasonChip {
                                            id: chipFace
                                            objectName: chipSurface.objectName + "-chip"
                                            anchors.fill: parent
                                            implicitWidth: 184
                                            implicitHeight: 56
                                            label: chipSurface.modelData.label
                                            countText: chipSurface.modelData.countText
                                            selected: details.selectedSeason === chipSurface.modelData.number
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                footer: Item {
                    width: cards.width
                    height: 32
                }
                delegate: FocusSurface {
                    id: cardSurface
                    required property int index
                    required property string key
                    required property string number
                    required property string title
                    required property string duration
                    required property bool watched
                    required property real fraction
                    required property string image
                    required property string placeholder
                    required property string plot
                    required property int plotLines
                    objectName: cardSurface.key
                    x: 24
                    width: cards.width - 48
                    height: narrowCard.implicitHeight
                    fill: "transparent"
                    activate: () => details.playRow(cardSurface.index)
                    Accessible.role: Accessible.Button
                    Accessible.name: cardSurface.title
                    onActiveFocusChanged: {
                        if (activeFocus)
                            cards.positionViewAtIndex(cardSurface.index, ListView.Contain);
                    }
                    EpisodeCard {
                        id: narrowCard
                        objectName: "series-episode-" + cardSurface.key + "-card"
                        anchors.fill: parent
                        number: cardSurface.number
                        title: cardSurface.title
                        duration: cardSurface.duration
                        watched: cardSurface.watched
                        fraction: cardSurface.fraction
                        image: cardSurface.image
                        placeholder: cardSurface.placeholder
                        plot: cardSurface.plot
                        plotLines: cardSurface.plotLines
                        watchedLabel: details.watchedLabel
                        playlistId: details.playlistId
                        thumbnailWidth: 128
                        focused: cardSurface.activeFocus
                    }
                }
            }
        }
    }
}
