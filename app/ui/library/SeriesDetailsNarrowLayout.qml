pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The series page under 720 wide: one list whose header is the backdrop,
// the cover, the header and the season chips, and whose rows are the
// episode cards of the selected season (only the visible ones are made).
FocusScope {
    id: page
    focus: true
    required property SeriesDetailsPage series
    // The main button takes the first focus.
    property bool opensFocused: false

    function backKey() {
        return false;
    }

    // Back on the page from the player: when a card had the focus, the
    // episode the player played last takes it (in its season).
    onVisibleChanged: {
        if (page.visible)
            Qt.callLater(page.focusPlayed);
    }
    function focusPlayed() {
        // A card is a delegate of the list; the page above them is not.
        let onCards = false;
        for (let item = page.Window.activeFocusItem; item && !onCards; item = item.parent)
            onCards = item.parent === cards.contentItem && item !== top;
        const row = page.series.episodes.revealPlayed();
        if (row < 0 || !onCards)
            return;
        Qt.callLater(() => {
            cards.positionViewAtIndex(row, ListView.Contain);
            const card = cards.itemAtIndex(row);
            if (card)
                card.forceActiveFocus();
        });
    }

    ListView {
        id: cards
        objectName: "series-details-scroll"
        anchors.fill: parent
        model: page.series.episodes.pane === SeriesEpisodesPart.List ? page.series.episodes.rows : null
        spacing: 12
        cacheBuffer: 320
        boundsBehavior: Flickable.StopAtBounds
        keyNavigationEnabled: false
        // No current row: the view never hands the focus to a card itself.
        currentIndex: -1
        clip: true
        // The page above the cards scrolls with them: it sits in the
        // list's content, in the margin before the first card.
        topMargin: top.height
        bottomMargin: 32
        // Until the user scrolls, the page stays at its top as it grows.
        property bool moved: false
        onMovementStarted: cards.moved = true
        Item {
            id: top
            parent: cards.contentItem
            y: -height
            onHeightChanged: {
                if (!cards.moved)
                    cards.contentY = cards.originY - top.height;
            }
            width: cards.width
            height: narrowHeader.y + narrowHeader.height + 24 + narrowPane.height + 12

            DetailBackdrop {
                objectName: "series-details-band"
                width: top.width
                height: 180
                variant: "series"
                title: page.series.facts.title
                backdropUrl: page.series.facts.backdropUrl
                posterUrl: page.series.facts.posterUrl
                playlistId: page.series.playlistId
                reduceMotion: Theme.reduceMotion
            }
            DetailBackButton {
                objectName: "series-details-back"
                anchors.left: parent.left
                anchors.leftMargin: 12
                y: 12
                label: page.series.labels.back
                action: () => page.series.goBack()
            }
            SeriesPosterCard {
                objectName: "series-details-poster"
                anchors.left: parent.left
                anchors.leftMargin: 24
                y: 180 + 56 - height
                width: 116
                title: page.series.facts.title
                posterUrl: page.series.facts.posterUrl
                playlistId: page.series.playlistId
            }
            SeriesDetailsHeader {
                id: narrowHeader
                objectName: "series-details-header"
                anchors.left: parent.left
                anchors.leftMargin: 24
                y: 180 + 72
                width: top.width - 48
                details: page.series
                wide: false
                opensFocused: page.opensFocused
            }
            Column {
                id: narrowPane
                objectName: "series-episodes-pane"
                anchors.left: parent.left
                anchors.leftMargin: 24
                y: narrowHeader.y + narrowHeader.height + 24
                width: top.width - 48
                spacing: 12
                KitText {
                    objectName: "series-episodes-title"
                    width: narrowPane.width
                    content: page.series.labels.episodesTitle
                    style: Theme.titleStyle
                    font.bold: true
                    maximumLineCount: 2
                }
                SeriesDetailsPaneStates {
            details: page.series
                    visible: page.series.episodes.pane !== SeriesEpisodesPart.List
                    width: narrowPane.width
                    height: shownHeight
                    compact: true
                }
                Flickable {
                    objectName: "series-season-chips"
                    visible: page.series.episodes.pane === SeriesEpisodesPart.List
                    width: narrowPane.width
                    height: chipRow.height + 8
                    contentWidth: Math.max(width, chipRow.width + 8)
                    flickableDirection: Flickable.HorizontalFlick
                    boundsBehavior: Flickable.StopAtBounds
                    clip: true
                    Row {
                        id: chipRow
                        y: 4
                        // From the start side of the reading direction.
                        anchors.left: parent.left
                        anchors.leftMargin: 4
                        spacing: 8
                        Repeater {
                            model: page.series.episodes.seasons
                            delegate: FocusSurface {
                                id: chipSurface
                                required property seriesSeasonRow modelData
                                objectName: "series-season-" + chipSurface.modelData.number
                                width: Math.min(184, chipFace.implicitWidth)
                                height: Math.max(48, chipFace.implicitHeight)
                                radius: height / 2
                                fill: "transparent"
                                activate: () => {
                                    // The list's new rows would take the focus: the chip keeps it.
                                    page.series.episodes.chooseSeason(chipSurface.modelData.number);
                                    if (chipSurface.activeFocus || cards.activeFocus)
                                        chipSurface.forceActiveFocus();
                                }
                                Accessible.role: Accessible.Button
                                Accessible.name: chipSurface.modelData.accessibleName
                                Accessible.checkable: true
                                Accessible.checked: page.series.episodes.selectedSeason === chipSurface.modelData.number
                                SeasonChip {
                                    id: chipFace
                                    objectName: chipSurface.objectName + "-chip"
                                    anchors.fill: parent
                                    implicitWidth: 184
                                    implicitHeight: 56
                                    label: chipSurface.modelData.label
                                    countText: chipSurface.modelData.countText
                                    selected: page.series.episodes.selectedSeason === chipSurface.modelData.number
                                }
                            }
                        }
                    }
                }
            }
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
            activate: () => page.series.episodes.playRow(cardSurface.index)
            Accessible.role: Accessible.Button
            Accessible.name: cardSurface.title
            onActiveFocusChanged: {
                if (activeFocus)
                    cards.moved = true;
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
                watchedLabel: page.series.labels.watched
                playlistId: page.series.playlistId
                thumbnailWidth: 128
                focused: cardSurface.activeFocus
            }
        }
    }
}
