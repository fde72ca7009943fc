import QtQuick
import Torvel

// A test page of the home rows over hand-fed tiles, in a page that scrolls:
// a row with a menu ("home-cw"), one without ("home-movies"), a loading
// row, an error row and a lower row ("home-series"). `tv` chooses the
// layout; `log` names every open, menu and See all in turn; `suffix` and
// the counts change the tiles' data. With `focusableTiles` the first row's
// tiles take the focus themselves off a television, as the continue
// watching tiles of the home do.
Flickable {
    id: page
    objectName: "row-sample-page"
    property bool tv: UiServices.tv
    property var log: []
    property int retries: 0
    property int cwCount: 12
    property int movieCount: 12
    property string suffix: ""
    property bool focusableTiles: false
    property string cwTitle: "Continue watching"
    property string moviesTitle: "Latest movies"
    property string seriesTitle: "Latest series"
    property string errorTitle: "More movies"
    property string filmWord: "Film"
    readonly property real tileWidth: 160
    readonly property real rowHeight: 320

    function note(entry) {
        page.log = page.log.concat([entry]);
    }

    contentHeight: column.height
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    Column {
        id: column
        width: page.width
        topPadding: 16
        bottomPadding: 24
        spacing: 24

        HomeRow {
            id: cwRow
            rowKey: "home-cw"
            width: column.width
            tv: page.tv
            autofocus: true
            title: page.cwTitle
            count: page.cwCount
            tileWidth: page.tileWidth
            rowHeight: page.rowHeight
            tile: page.focusableTiles ? focusableTile : posterTile
            open: index => page.note("open-cw-" + index)
            menu: index => page.note("menu-cw-" + index)
            seeAll: () => page.note("all-cw")
        }
        HomeRow {
            rowKey: "home-movies"
            width: column.width
            tv: page.tv
            title: page.moviesTitle
            count: page.movieCount
            tileWidth: page.tileWidth
            rowHeight: page.rowHeight
            tile: page.focusableTiles ? focusableTile : posterTile
            open: index => page.note("open-movies-" + index)
            seeAll: () => page.note("all-movies")
        }
        HomeRowLoading {
            objectName: "home-loading"
            width: column.width
            tileWidth: page.tileWidth
            rowHeight: page.rowHeight
        }
        HomeRowError {
            objectName: "home-error"
            width: column.width
            title: page.errorTitle
            texts: cwRow.texts
            retry: () => page.retries += 1
        }
        HomeRow {
            rowKey: "home-series"
            width: column.width
            tv: page.tv
            title: page.seriesTitle
            count: 3
            tileWidth: page.tileWidth
            rowHeight: page.rowHeight
            tile: posterTile
            open: index => page.note("open-series-" + index)
            seeAll: () => page.note("all-series")
        }
    }

    Component {
        id: focusableTile
        PosterCard {
            readonly property HomeTileSlot slot: parent as HomeTileSlot
            objectName: slot ? slot.tileKey : ""
            focused: page.tv && slot ? slot.tileFocused : undefined
            heightBounded: true
            title: page.filmWord + " " + ((slot ? slot.tileIndex : 0) + 1)
            open: page.tv ? null : () => page.note("open-" + (slot ? slot.tileKey : ""))
        }
    }

    Component {
        id: posterTile
        PosterCard {
            readonly property HomeTileSlot slot: parent as HomeTileSlot
            objectName: slot ? slot.tileKey : ""
            focused: slot ? slot.tileFocused : false
            heightBounded: true
            title: page.filmWord + " " + ((slot ? slot.tileIndex : 0) + 1) + page.suffix
            subtitle: "" + (2000 + (slot ? slot.tileIndex : 0))
            rating: 7.5
        }
    }
}
