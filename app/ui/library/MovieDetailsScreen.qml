pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/movies/detail": one movie of the active playlist. The state decides what
// shows (skeleton, gone, the page), every text and every action; this file
// lays the page out by width: from 720 the backdrop stays fixed behind the
// scrolling content with the poster beside the details, narrower one column
// scrolls with the band, the poster hanging below it.
FocusScope {
    id: screen
    objectName: "movie-details"
    property string screenName
    property string pageLocation
    property var pageId

    // The page takes a first focus on a television and when it opens by
    // keys (asked once, as the page is built): on the element its state
    // chooses, Play or "Resume from".
    readonly property bool opensFocused: UiServices.opensFocused()
    readonly property movieDetailsLayout layout: details.layoutFor(screen.width, UiServices.tv)
    readonly property real posterHeight: screen.layout.posterWidth * 1.5
    // Where the details column starts in the scrolling content.
    readonly property real columnTop: screen.layout.wide ? 104
                                                         : screen.layout.backdropHeight + 56 + 72

    MovieDetailsPage {
        id: details
        pageLocation: screen.pageLocation
        texts: L10n.texts
    }

    // Up and Down while the text block holds the focus scroll the page
    // through the block before the focus moves on.
    function preHandleKey(key, modifiers, repeat) {
        if (!sections.activeFocus || details.view !== MovieDetailsPage.Page)
            return false;
        const answer = details.text.sectionsKey(key, scroller.height > 0, scroller.contentY,
                                           scroller.contentHeight - scroller.height, scroller.height,
                                           sections.height > 0, screen.sectionsTop());
        if (answer.scrolls)
            screen.scrollTo(answer.target);
        return answer.consumed;
    }

    function sectionsTop() {
        return sections.mapToItem(content, 0, 0).y;
    }

    function scrollTo(target) {
        details.text.scrollView(scroller, target, Theme.reduceMotion);
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    MovieDetailsSkeleton {
        objectName: "movie-details-skeleton"
        anchors.fill: parent
        visible: details.view === MovieDetailsPage.Skeleton
    }

    EmptyState {
        objectName: "movie-details-gone"
        anchors.fill: parent
        visible: details.view === MovieDetailsPage.Gone
        icon: "movie"
        title: details.labels.goneTitle
        message: details.labels.goneMessage
        actionLabel: details.labels.back
        actionIcon: "back"
        action: () => details.goBack()
        actionAutofocus: details.view === MovieDetailsPage.Gone && screen.opensFocused
    }

    Item {
        id: pageArea
        objectName: "movie-details-page"
        anchors.fill: parent
        visible: details.view === MovieDetailsPage.Page
        clip: true

        DetailBackdrop {
            objectName: "movie-details-backdrop"
            visible: screen.layout.wide
            width: parent.width
            height: screen.layout.backdropHeight
            variant: "movie"
            title: details.facts.title
            backdropUrl: details.facts.backdropUrl
            posterUrl: details.facts.posterUrl
            playlistId: details.playlistId
            reduceMotion: Theme.reduceMotion
        }

        Flickable {
            id: scroller
            objectName: "movie-details-scroll"
            anchors.fill: parent
            contentWidth: width
            contentHeight: content.height + 32
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            Item {
                id: content
                width: scroller.width
                height: screen.layout.wide
                        ? Math.max(80 + screen.posterHeight, screen.columnTop + column.height)
                        : screen.columnTop + column.height

                DetailBackdrop {
                    objectName: "movie-details-band"
                    visible: !screen.layout.wide
                    width: parent.width
                    height: screen.layout.backdropHeight
                    variant: "movie"
                    title: details.facts.title
                    backdropUrl: details.facts.backdropUrl
                    posterUrl: details.facts.posterUrl
                    playlistId: details.playlistId
                    reduceMotion: Theme.reduceMotion
                }

                MoviePosterCard {
                    objectName: "movie-details-poster"
                    anchors.left: parent.left
                    anchors.leftMargin: screen.layout.wide ? 48 : 24
                    y: screen.layout.wide ? 80 : screen.layout.backdropHeight + 56 - screen.posterHeight
                    width: screen.layout.posterWidth
                    title: details.facts.title
                    posterUrl: details.facts.posterUrl
                    playlistId: details.playlistId
                }

                Column {
                    id: column
                    objectName: "movie-details-column"
                    anchors.left: parent.left
                    anchors.leftMargin: screen.layout.wide ? 48 + screen.layout.posterWidth + 32 : 24
                    y: screen.columnTop
                    width: screen.layout.wide
                           ? Math.max(0, Math.min(1200, scroller.width - 96) - screen.layout.posterWidth - 32)
                           : Math.max(0, scroller.width - 48)
                    spacing: 0

                    KitText {
                        objectName: "movie-details-title"
                        width: column.width
                        content: details.facts.title
                        style: UiServices.tv ? Theme.pageTitleStyle(true) : Theme.headlineStyle
                        maximumLineCount: 2
                        horizontalAlignment: Text.AlignLeft
                    }
                    Item { width: 1; height: 12 }
                    Flow {
                        objectName: "movie-details-chips"
                        width: column.width
                        spacing: 8
                        RatingStars {
                            objectName: "movie-details-rating"
                            visible: details.facts.ratingShown
                            rating: details.facts.rating
                        }
                        InfoChip {
                            objectName: "movie-details-year"
                            visible: details.facts.yearText !== ""
                            icon: "calendar"
                            label: details.facts.yearText
                            maxWidth: column.width
                        }
                        InfoChip {
                            objectName: "movie-details-runtime"
                            visible: details.facts.runtimeText !== ""
                            icon: "clock"
                            label: details.facts.runtimeText
                            maxWidth: column.width
                        }
                        InfoChip {
                            objectName: "movie-details-genre"
                            visible: details.facts.genreText !== ""
                            icon: "category"
                            label: details.facts.genreText
                            maxWidth: column.width
                        }
                        InfoChip {
                            objectName: "movie-details-saved"
                            visible: details.facts.savedShown
                            icon: "offlinePin"
                            label: details.labels.saved
                            maxWidth: column.width
                        }
                        LowQualityBadge {
                            objectName: "movie-details-low-quality"
                            visible: details.facts.lowQuality
                            label: details.labels.lowQuality
                        }
                    }
                    Item { width: 1; height: 24 }
                    Flow {
                        id: actions
                        objectName: "movie-details-actions"
                        width: column.width
                        spacing: 12
                        PrimaryPillButton {
                            objectName: "movie-details-play"
                            label: details.labels.play
                            icon: "play"
                            action: () => details.playback.play()
                            autofocus: screen.opensFocused && details.playback.playFocusedFirst
                        }
                        SecondaryPillButton {
                            objectName: "movie-details-resume"
                            visible: details.playback.resumeShown
                            label: details.playback.resumeLabel
                            icon: "history"
                            action: () => details.playback.resume()
                            autofocus: screen.opensFocused && details.playback.resumeFocusedFirst
                        }
                        SecondaryPillButton {
                            objectName: "movie-details-trailer"
                            visible: details.playback.trailerShown
                            label: details.labels.trailer
                            icon: "playCircle"
                            action: () => details.playback.openTrailer()
                        }
                        SecondaryPillButton {
                            objectName: "movie-details-favorite"
                            label: details.favorite.label
                            icon: details.favorite.isFavorite ? "heart" : "heartOutline"
                            action: () => details.favorite.toggle()
                        }
                    }
                    Item { width: 1; height: 16; visible: details.text.failed }
                    DetailsLoadErrorBanner {
                        objectName: "movie-details-banner"
                        visible: details.text.failed
                        width: column.width
                        text: details.labels.failed
                        retryLabel: details.labels.retry
                        retry: () => details.text.retry()
                    }
                    Item { width: 1; height: 24 }
                    Column {
                        objectName: "movie-details-text-skeleton"
                        visible: details.text.view === MovieTextPart.Skeleton
                        width: column.width
                        spacing: 4
                        SkeletonLine { lineWidth: 120 }
                        Item { width: 1; height: 4 }
                        SkeletonLine {}
                        SkeletonLine {}
                        SkeletonLine { lineWidth: 240 }
                        Item { width: 1; height: 16 }
                        SkeletonLine { lineWidth: 120 }
                        Item { width: 1; height: 4 }
                        SkeletonLine {}
                        SkeletonLine { lineWidth: 320 }
                    }
                    FocusSurface {
                        id: sections
                        objectName: "movie-sections"
                        visible: details.text.view === MovieTextPart.Sections
                        width: column.width
                        height: visible ? sectionsColumn.height : 0
                        drawsFocus: false
                        fill: "transparent"
                        Accessible.role: Accessible.Grouping
                        Accessible.name: details.labels.story
                        onActiveFocusChanged: {
                            if (!activeFocus)
                                return;
                            const target = details.text.sectionsFocusTarget(scroller.height > 0, scroller.contentY,
                                                                       scroller.contentHeight - scroller.height,
                                                                       sections.height > 0, screen.sectionsTop());
                            if (target >= 0)
                                details.text.scrollView(scroller, target, true);
                        }

                        Column {
                            id: sectionsColumn
                            width: parent.width
                            spacing: 24
                            DetailTextSection {
                                objectName: "movie-details-story"
                                visible: details.text.plot !== ""
                                width: sectionsColumn.width
                                caption: details.labels.story
                                body: details.text.plot
                            }
                            DetailTextSection {
                                objectName: "movie-details-cast"
                                visible: details.text.cast !== ""
                                width: sectionsColumn.width
                                caption: details.labels.cast
                                body: details.text.cast
                            }
                            DetailTextSection {
                                objectName: "movie-details-director"
                                visible: details.text.director !== ""
                                width: sectionsColumn.width
                                caption: details.labels.director
                                body: details.text.director
                            }
                        }
                        Rectangle {
                            objectName: "movie-sections-frame"
                            anchors.fill: parent
                            anchors.margins: -8
                            visible: sections.activeFocus
                            radius: 16
                            color: "transparent"
                            border.width: 3
                            border.color: Theme.focusRing
                        }
                    }
                }
            }
        }

        DetailBackButton {
            objectName: "movie-details-back"
            anchors.left: parent.left
            anchors.leftMargin: screen.layout.wide ? 16 : 12
            y: screen.layout.wide ? 16 : 12 - scroller.contentY
            label: details.labels.back
            action: () => details.goBack()
        }
    }
}
