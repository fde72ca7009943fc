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

    readonly property bool wide: series.wideFor(screen.width)
    // The main button takes the first focus on a television and when the
    // page opens by keys (asked once, as the page is built).
    readonly property bool opensFocused: UiServices.opensFocused()

    SeriesDetailsPage {
        id: series
        pageLocation: screen.pageLocation
        texts: L10n.texts
    }

    // Back moves the focus outward first: from an episode to the season
    // strip, from the strip to the main button; then the page leaves.
    function preHandleKey(key, modifiers, repeat) {
        if (repeat || !KeySets.isBackKey(key) || series.view !== SeriesDetailsPage.Page || !layout.item)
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
        visible: series.view === SeriesDetailsPage.Skeleton
    }

    EmptyState {
        objectName: "series-details-gone"
        anchors.fill: parent
        visible: series.view === SeriesDetailsPage.Gone
        icon: "series"
        title: series.labels.goneTitle
        message: series.labels.goneMessage
        actionLabel: series.labels.back
        actionIcon: "back"
        action: () => series.goBack()
        actionAutofocus: series.view === SeriesDetailsPage.Gone && screen.opensFocused
    }

    Loader {
        id: layout
        objectName: "series-details-page"
        anchors.fill: parent
        visible: series.view === SeriesDetailsPage.Page
        focus: true
        // The layout of the width, given the state as it is made.
        readonly property string file: screen.wide ? "SeriesDetailsWideLayout.qml" : "SeriesDetailsNarrowLayout.qml"
        function reload() {
            layout.setSource(layout.file, {"series": series, "opensFocused": screen.opensFocused});
        }
        onFileChanged: layout.reload()
        Component.onCompleted: layout.reload()
        onStatusChanged: if (status === Loader.Error) console.warn("LAYOUT", layout.source)
    }
}
