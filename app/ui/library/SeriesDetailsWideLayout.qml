pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The series page from 720 wide: the backdrop across the top, over it the
// header column (scrolling on its own) beside the episodes pane with the
// season strip and the episode list of the selected season.
FocusScope {
    id: page
    focus: true
    required property SeriesDetailsPage series
    // The main button takes the first focus.
    property bool opensFocused: false

    function backKey() {
        const list = episodesHolder.itemAt(0) as FocusList;
        const watchButton = header.watchButton;
        const action = page.series.backAction(!!list && list.activeFocus, strip.activeFocus, strip.visible,
                                              watchButton.visible && watchButton.enabled);
        if (action === SeriesDetailsPage.ToSeasons) {
            strip.focusListItem(strip.collection.focusedListIndex());
            return true;
        }
        if (action === SeriesDetailsPage.ToWatch) {
            watchButton.forceActiveFocus();
            return true;
        }
        return false;
    }

    // Back on the page from the player: when an episode had the focus, the
    // episode the player played last takes it (in its season).
    onVisibleChanged: {
        if (page.visible)
            Qt.callLater(page.focusPlayed);
    }
    function focusPlayed() {
        const list = episodesHolder.itemAt(0) as FocusList;
        const onEpisodes = !!list && list.activeFocus;
        const row = page.series.episodes.revealPlayed();
        if (row < 0 || !onEpisodes)
            return;
        Qt.callLater(() => {
            const shown = episodesHolder.itemAt(0) as FocusList;
            if (shown)
                shown.focusListItem(row);
        });
    }

    DetailBackdrop {
        objectName: "series-details-backdrop"
        width: parent.width
        height: 280
        variant: "series"
        title: page.series.facts.title
        backdropUrl: page.series.facts.backdropUrl
        posterUrl: page.series.facts.posterUrl
        playlistId: page.series.playlistId
        reduceMotion: Theme.reduceMotion
    }

    Flickable {
        id: headerScroll
        objectName: "series-details-header-scroll"
        anchors.left: parent.left
        anchors.leftMargin: 32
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
            details: page.series
            wide: true
            opensFocused: page.opensFocused
        }
    }

    Item {
        id: pane
        objectName: "series-episodes-pane"
        anchors.left: headerScroll.right
        anchors.leftMargin: 32
        anchors.right: parent.right
        anchors.rightMargin: 32
        y: 72
        height: page.height - 72 - 16

        KitText {
            id: paneTitle
            objectName: "series-episodes-title"
            width: pane.width
            content: page.series.labels.episodesTitle
            style: Theme.titleStyle
            font.bold: true
            maximumLineCount: 2
        }
        SeriesDetailsPaneStates {
            details: page.series
            y: paneTitle.height + 12
            width: pane.width
            height: pane.height - y
            visible: page.series.episodes.pane !== SeriesEpisodesPart.List
        }
        FocusList {
            id: strip
            objectName: "series-seasons"
            visible: page.series.episodes.pane === SeriesEpisodesPart.List
            y: paneTitle.height + 12
            width: pane.width
            height: page.series.seasonStripHeight(Theme.labelBoldStyle, Theme.captionStyle) + 2 * padding
            orientation: ListView.Horizontal
            spacing: 8
            itemExtent: 192 - 8
            positionKey: "series-seasons"
            model: page.series.episodes.seasons
            Component.onCompleted: {
                strip.initialIndex = page.series.episodes.seasonsInitialRow;
                strip.view.positionViewAtIndex(strip.initialIndex, ListView.Contain);
            }
            activate: index => {
                page.series.episodes.chooseSeason(page.series.episodes.seasons[index].number);
                // Once the new list is there, its first episode takes the focus.
                Qt.callLater(() => {
                    const list = episodesHolder.itemAt(0) as FocusList;
                    if (list && page.series.view === SeriesDetailsPage.Page)
                        list.focusListItem(0);
                });
            }
            delegate: FocusCell {
                id: seasonCell
                required property seriesSeasonRow modelData
                objectName: "series-season-" + seasonCell.modelData.number
                radius: height / 2
                fill: "transparent"
                Accessible.role: Accessible.Button
                Accessible.name: seasonCell.modelData.accessibleName
                Accessible.checkable: true
                Accessible.checked: page.series.episodes.selectedSeason === seasonCell.modelData.number
                SeasonChip {
                    objectName: seasonCell.objectName + "-chip"
                    anchors.fill: parent
                    label: seasonCell.modelData.label
                    countText: seasonCell.modelData.countText
                    selected: page.series.episodes.selectedSeason === seasonCell.modelData.number
                }
            }
        }
        // The list of the selected season, made again for each season
        // (its own position key).
        Item {
            id: listArea
            visible: page.series.episodes.pane === SeriesEpisodesPart.List
            y: strip.y + strip.height + 4
            width: pane.width
            height: Math.max(0, pane.height - y)
            Repeater {
                id: episodesHolder
                model: page.series.episodes.pane === SeriesEpisodesPart.List ? [page.series.episodes.episodesKey] : []
                delegate: FocusList {
                    id: list
                    required property string modelData
                    objectName: list.modelData
                    width: listArea.width
                    height: listArea.height
                    positionKey: list.modelData
                    model: page.series.episodes.rows
                    spacing: 12
                    itemExtent: page.series.episodeExtent(Theme.titleSmallStyle, Theme.captionStyle,
                                                      Theme.captionStyle) - 12
                    activate: index => page.series.episodes.playRow(index)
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
                            watchedLabel: page.series.labels.watched
                            playlistId: page.series.playlistId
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
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 16
        label: page.series.labels.back
        action: () => page.series.goBack()
    }
}
