pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The series page's episodes pane when it shows no list: the skeleton
// while the details load, "No episodes yet" with Retry, or the load error.
Item {
    id: states
    required property SeriesDetailsPage details
    property bool compact: false
    readonly property real shownHeight: paneSkeleton.visible ? paneSkeleton.height
                                        : paneEmpty.visible ? paneEmpty.implicitHeight
                                        : paneError.visible ? paneError.implicitHeight : 0
    EpisodesPaneSkeleton {
        id: paneSkeleton
        objectName: "series-episodes-skeleton"
        visible: states.details.episodes.pane === SeriesEpisodesPart.Skeleton
        width: states.width
        thumbnailWidth: states.compact ? 128 : 176
    }
    EmptyState {
        id: paneEmpty
        objectName: "series-episodes-empty"
        visible: states.details.episodes.pane === SeriesEpisodesPart.Empty
        width: states.width
        height: states.compact ? implicitHeight : states.height
        compact: states.compact
        icon: "series"
        title: states.details.labels.noEpisodesTitle
        message: states.details.labels.noEpisodesMessage
        actionLabel: states.details.labels.retry
        actionIcon: "refresh"
        action: () => states.details.retry()
    }
    ErrorState {
        id: paneError
        objectName: "series-episodes-error"
        visible: states.details.episodes.pane === SeriesEpisodesPart.Error
        width: states.width
        height: states.compact ? implicitHeight : states.height
        compact: states.compact
        errorTitle: states.details.labels.loadErrorTitle
        errorMessage: states.details.episodes.errorMessage
        retry: () => states.details.retry()
        retryAutofocus: UiServices.tv && states.details.episodes.pane === SeriesEpisodesPart.Error
    }
}
