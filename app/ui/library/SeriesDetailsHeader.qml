pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The series' header: in the wide layout the cover beside the title, the
// chips, the main button and the favorite button with the target's title
// under them, the stale banner, then the story, cast and director.
Column {
    id: header
    required property SeriesDetailsPage details
    property bool wide: true
    // The main button takes the first focus.
    property bool opensFocused: false
    // The main button, for the page's Back.
    readonly property Item watchButton: watch

    spacing: 0

    Row {
        width: header.width
        spacing: 16
        SeriesPosterCard {
            objectName: "series-details-poster"
            visible: header.wide
            anchors.bottom: parent.bottom
            width: 124
            title: header.details.facts.title
            posterUrl: header.details.facts.posterUrl
            playlistId: header.details.playlistId
        }
        KitText {
            objectName: "series-details-title"
            visible: header.details.facts.title !== ""
            anchors.bottom: parent.bottom
            width: header.wide ? header.width - 124 - 16 : header.width
            content: header.details.facts.title
            style: Theme.headlineStyle
            font.bold: true
            maximumLineCount: 6
        }
    }
    Item { width: 1; height: 12 }
    Flow {
        objectName: "series-details-chips"
        width: header.width
        spacing: 8
        RatingStars {
            objectName: "series-details-rating"
            visible: header.details.facts.ratingShown
            rating: header.details.facts.rating
        }
        InfoChip {
            objectName: "series-details-year"
            visible: header.details.facts.yearText !== ""
            icon: "calendar"
            label: header.details.facts.yearText
            maxWidth: header.width
        }
        InfoChip {
            objectName: "series-details-seasons"
            visible: header.details.facts.seasonsText !== ""
            icon: "playlistPlay"
            label: header.details.facts.seasonsText
            maxWidth: header.width
        }
        InfoChip {
            objectName: "series-details-runtime"
            visible: header.details.facts.runtimeText !== ""
            icon: "clock"
            label: header.details.facts.runtimeText
            maxWidth: header.width
        }
        InfoChip {
            objectName: "series-details-genre"
            visible: header.details.facts.genreText !== ""
            icon: "category"
            label: header.details.facts.genreText
            maxWidth: header.width
        }
    }
    Item { width: 1; height: 24 }
    Flow {
        objectName: "series-details-actions"
        width: header.width
        spacing: 12
        PrimaryPillButton {
            id: watch
            objectName: "series-watch"
            label: header.details.episodes.watchLabel
            icon: header.details.episodes.watchIcon
            action: header.details.episodes.watchEnabled ? () => header.details.episodes.playTarget() : null
            autofocus: header.opensFocused
        }
        SecondaryPillButton {
            objectName: "series-details-favorite"
            label: header.details.favorite.label
            icon: header.details.favorite.isFavorite ? "heart" : "heartOutline"
            action: () => header.details.favorite.toggle()
        }
    }
    Item { width: 1; height: 8; visible: target.visible }
    KitText {
        id: target
        objectName: "series-details-target"
        visible: header.details.episodes.targetTitle !== ""
        width: header.width
        content: header.details.episodes.targetTitle
        style: Theme.mutedBodyStyle
        maximumLineCount: 2
    }
    Item { width: 1; height: 16; visible: header.details.facts.stale }
    SyncFailureBanner {
        objectName: "series-details-banner"
        visible: header.details.facts.stale
        width: header.width
        failed: true
        lastUpdate: header.details.facts.fetchedAt
        retry: () => header.details.retry()
    }
    Item { width: 1; height: 24; visible: story.visible }
    DetailTextSection {
        id: story
        objectName: "series-details-story"
        visible: header.details.text.plot !== ""
        width: header.width
        caption: header.details.labels.story
        body: header.details.text.plot
    }
    Item { width: 1; height: story.visible ? 16 : 24; visible: castSection.visible }
    DetailTextSection {
        id: castSection
        objectName: "series-details-cast"
        visible: header.details.text.cast !== ""
        width: header.width
        caption: header.details.labels.cast
        body: header.details.text.cast
    }
    Item { width: 1; height: story.visible || castSection.visible ? 16 : 24; visible: directorSection.visible }
    DetailTextSection {
        id: directorSection
        objectName: "series-details-director"
        visible: header.details.text.director !== ""
        width: header.width
        caption: header.details.labels.director
        body: header.details.text.director
    }
}
