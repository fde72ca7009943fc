pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The column of categories beside a screen's item list: the heading, the
// filter, the rows (All, Recently watched or added, My favorites, the
// categories), an empty panel when nothing is to list, and the show-hidden
// switch while something is hidden. Choosing a row calls `select` with its
// selector's wire text; a long press of a category row asks to hide it or
// show it again. Its state is the C++ CategoryPaneModel.
//
//   CategorySidePane { playlistId: 3; section: "movie"; selected: screen.wire
//                      select: wire => screen.show(wire); autofocus: true; listKey: "movies-pane" }
Rectangle {
    id: pane

    property real playlistId: 0
    property string section: "live"
    property string selected: "all"
    property var select: null
    property bool autofocus: false
    property string listKey: ""
    readonly property alias model: paneModel
    readonly property alias list: rows

    objectName: "category-pane"
    implicitWidth: 300
    radius: 24
    color: Theme.surfaceContainerLowest

    CategoryPaneModel {
        id: paneModel
        objectName: "category-pane-model"
        playlistId: pane.playlistId
        section: pane.section
        selected: pane.selected
        texts: L10n.texts
        shown: pane.visible
        onSelectRequested: wire => {
            if (pane.select)
                pane.select(wire);
        }
    }

    // With autofocus the list takes the focus once its first rows are there,
    // on its remembered row (or the first).
    property bool focusTaken: false
    function takeFirstFocus() {
        if (!pane.autofocus || pane.focusTaken || !pane.rowsShown)
            return;
        pane.focusTaken = true;
        rows.focusListItem(rows.collection.initialListIndex());
    }
    readonly property bool rowsShown: paneModel.status === CategoryPaneModel.Ready && rows.collection.itemCount > 0
    onRowsShownChanged: pane.takeFirstFocus()

    PaneSkeleton {
        objectName: "category-pane-skeleton"
        anchors.fill: parent
        visible: paneModel.status === CategoryPaneModel.Loading
    }

    ErrorState {
        objectName: "category-pane-error"
        anchors.fill: parent
        visible: paneModel.status === CategoryPaneModel.Error
        compact: true
        retry: () => paneModel.retry()
    }

    Item {
        id: content
        objectName: "category-pane-content"
        anchors.fill: parent
        anchors.margins: 12
        visible: paneModel.status === CategoryPaneModel.Ready

        readonly property bool panelShown: paneModel.empty !== CategoryPaneModel.None
        readonly property real listSpace: height - heading.height - filter.height - 2 * 12 - footer.height

        KitText {
            id: heading
            objectName: "category-pane-heading"
            width: parent.width
            content: paneModel.labels.heading
            style: Theme.titleStyle
            maximumLineCount: 1
            horizontalAlignment: Text.AlignLeft
        }

        CategoryFilterField {
            id: filter
            objectName: "category-pane-filter"
            anchors.top: heading.bottom
            anchors.topMargin: 12
            width: parent.width
            text: paneModel.filterText
            hint: paneModel.labels.filterHint
            clearLabel: paneModel.labels.clearFilter
            onEdited: value => paneModel.filterText = value
            onCleared: paneModel.clearFilter()
        }

        FontMetrics {
            id: rowFont
            font: Theme.labelStyle.font
        }

        FocusList {
            id: rows
            objectName: "category-pane-list"
            anchors.top: filter.bottom
            anchors.topMargin: 12
            width: parent.width
            height: content.panelShown ? content.listSpace / 3 : content.listSpace
            model: paneModel.rows
            positionKey: pane.listKey
            initialIndex: 0
            itemExtent: Math.max(48, Math.ceil(rowFont.height) + 24)
            spacing: 4
            activate: index => paneModel.activate(index)
            longPress: index => paneModel.longPress(index)
            delegate: CategoryPaneTile {
                hiddenText: paneModel.labels.hidden
                lockedText: paneModel.labels.locked
            }
        }

        EmptyState {
            objectName: "category-pane-empty"
            anchors.top: rows.bottom
            width: parent.width
            height: content.listSpace - rows.height
            visible: content.panelShown
            compact: true
            icon: paneModel.empty === CategoryPaneModel.NoCategories ? "folderOpen" : "searchOff"
            title: paneModel.emptyTitle
            message: paneModel.emptyMessage
        }

        Column {
            id: footer
            anchors.bottom: parent.bottom
            width: parent.width
            visible: paneModel.hiddenCount > 0
            height: visible ? implicitHeight : 0
            spacing: 8
            Rectangle {
                width: parent.width
                height: 1
                color: Theme.hairline
            }
            ShowHiddenToggle {
                objectName: "category-pane-show-hidden"
                width: parent.width
                label: paneModel.labels.showHidden
                countText: paneModel.hiddenCountText
                checked: paneModel.showHiddenInForce
                flip: () => paneModel.toggleShowHidden()
            }
        }
    }
}
