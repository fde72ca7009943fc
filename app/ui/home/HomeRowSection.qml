import QtQuick
import Torvel

// One row section of the home page ("home-section-<key>"): the row in the
// form the controller gives it: its tiles, the loading row or the error
// card with Retry; nothing (and no room) when hidden. The section only
// groups its row's focusable items; it never takes the focus itself.
Item {
    id: section
    property string sectionKey: ""
    property string rowKey: ""
    // The row's form (HomeRowsPart.Form).
    property int form: HomeRowsPart.Hidden
    property string title: ""
    property int count: 0
    property real tileWidth: 176
    property real rowHeight: 300
    property Component tile: null
    property QtObject tileSource: null
    property var open: null
    property var menu: null
    property var seeAll: null
    property var retry: null
    property bool autofocus: false
    property bool tv: UiServices.tv
    readonly property bool shown: section.form !== HomeRowsPart.Hidden
    // The row's first focus, when it has the autofocus flag and its tiles.
    function takeFirstFocus() {
        row.takeFirstFocus();
    }

    objectName: "home-section-" + section.sectionKey
    visible: section.shown
    width: parent ? parent.width : 0
    height: !section.shown ? 0 : section.form === HomeRowsPart.Items ? row.implicitHeight
                                 : section.form === HomeRowsPart.Loading ? loading.implicitHeight : failed.implicitHeight

    HomeRow {
        id: row
        width: section.width
        visible: section.form === HomeRowsPart.Items
        tv: section.tv
        rowKey: section.rowKey
        title: section.title
        count: section.form === HomeRowsPart.Items ? section.count : 0
        tileWidth: section.tileWidth
        rowHeight: section.rowHeight
        tile: section.tile
        tileSource: section.tileSource
        open: section.open
        menu: section.menu
        seeAll: section.seeAll
        autofocus: section.autofocus
    }
    HomeRowLoading {
        id: loading
        objectName: section.rowKey + "-loading"
        width: section.width
        visible: section.form === HomeRowsPart.Loading
        tileWidth: section.tileWidth
        rowHeight: section.rowHeight
    }
    HomeRowError {
        id: failed
        objectName: section.rowKey + "-error"
        width: section.width
        visible: section.form === HomeRowsPart.Error
        title: section.title
        texts: row.texts
        retry: section.retry
    }
}
