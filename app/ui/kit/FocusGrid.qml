pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// A grid of `columns` columns and rows of one fixed extent that moves the
// focus between its items itself (FocusCollection): FocusCell delegates,
// built lazily and reused. PosterGrid is the same grid with the poster
// rules (wrapping at the row end, `startEdge` asked at the row start).
// With `reusedRows` the grid is a list of rows (GridRows) whose rows, cells
// and all, are pooled and handed new items as it scrolls: a long grid
// scrolled far then builds no cells (Qt 6.4's GridView builds each anew).
//
//   FocusGrid {
//       objectName: "home-cw-grid"; model: controller.items; columns: 4; rowExtent: 180
//       activate: (i) => controller.open(i)
//       delegate: FocusCell { objectName: "home-cw-" + index; … }
//   }
FocusScope {
    id: root

    property var model
    property Component delegate
    // A list of reused rows in place of the grid view; the cells' model
    // roles are given as their properties of the same names.
    property bool reusedRows: false
    property int columns: 3
    property real rowExtent: 160
    // The gap between rows, and between columns.
    property real mainAxisSpacing: 16
    property real crossAxisSpacing: 16
    property alias positionKey: collection.positionKey
    property alias initialIndex: collection.initialIndex
    property var activate: null
    property var longPress: null
    // Poster grids: () => bool, asked at the row start; true took the key.
    property var startEdge: null
    // Around the items; room for the focus ring by default.
    property real padding: 8
    property alias layout: collection.layout
    readonly property alias collection: collection
    readonly property Flickable view: root.reusedRows ? rowsView : view

    signal itemFocused(int index)

    function focusListItem(index) {
        collection.focusListItem(index);
    }

    activeFocusOnTab: collection.itemCount > 0
    Keys.onPressed: event => event.accepted = collection.handleKey(event.key, event.isAutoRepeat)
    onActiveFocusChanged: collection.ownerFocusChanged(activeFocus)

    FocusCollection {
        id: collection
        layout: FocusCollection.GridLayout
        owner: root
        view: root.view
        model: root.model
        itemCount: root.reusedRows ? rows.cellCount : view.count
        columns: Math.max(1, root.columns)
        rowExtent: root.rowExtent
        rowSpacing: root.mainAxisSpacing
        startEdge: root.startEdge
        reduceMotion: UiServices.reduceMotion
        rightToLeft: root.view.LayoutMirroring.enabled
        onItemFocused: index => root.itemFocused(index)
        onActivated: index => {
            if (root.activate)
                root.activate(index);
        }
    }

    GridView {
        id: view

        readonly property FocusCollection collection: collection
        readonly property var longPressAction: root.longPress
        readonly property real tileWidth: Math.max(0, cellWidth - root.crossAxisSpacing)
        readonly property real tileHeight: root.rowExtent

        anchors.fill: parent
        visible: !root.reusedRows
        model: root.reusedRows ? null : root.model
        delegate: root.reusedRows ? null : root.delegate
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        cellWidth: (width - 2 * root.padding + root.crossAxisSpacing) / Math.max(1, root.columns)
        cellHeight: root.rowExtent + root.mainAxisSpacing
        topMargin: root.padding
        bottomMargin: root.padding
        leftMargin: root.padding
        rightMargin: root.padding - root.crossAxisSpacing
    }

    GridRows {
        id: rows
        source: root.reusedRows ? root.model : 0
        columns: Math.max(1, root.columns)
    }

    // The same geometry as the grid view: rows of cellHeight (the gap
    // below each row inside it), cells cellWidth apart from the padding.
    ListView {
        id: rowsView

        readonly property FocusCollection collection: collection
        readonly property var longPressAction: root.longPress
        readonly property real cellWidth: (width - 2 * root.padding + root.crossAxisSpacing) / Math.max(1, root.columns)
        readonly property real tileWidth: Math.max(0, cellWidth - root.crossAxisSpacing)
        readonly property real tileHeight: root.rowExtent

        anchors.fill: parent
        visible: root.reusedRows
        model: root.reusedRows ? rows.rows : null
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        topMargin: root.padding
        bottomMargin: root.padding

        // Hands a cell of a row its view (the collection, sizes and
        // actions); a cell of a pooled row leaves the collection.
        function adopt(cell) {
            cell.hostView = rowsView;
            cell.enter();
        }
        function setAside(cell) {
            cell.leave();
        }

        delegate: Item {
            id: row

            required property int index

            width: rowsView.width
            height: root.rowExtent + root.mainAxisSpacing

            GridRowSlice {
                id: slice
                source: rows.source
                first: row.index * rows.columns
                size: rows.columns
            }
            Repeater {
                id: cells
                model: slice.cells
                delegate: root.delegate
                onItemAdded: (column, cell) => {
                    cell.x = Qt.binding(() => {
                        const along = root.padding + column * rowsView.cellWidth;
                        return rowsView.LayoutMirroring.enabled ? row.width - along - rowsView.tileWidth : along;
                    });
                    rowsView.adopt(cell);
                }
            }
            ListView.onPooled: {
                slice.active = false;
                for (let c = 0; c < cells.count; ++c)
                    rowsView.setAside(cells.itemAt(c));
            }
            ListView.onReused: {
                slice.active = true;
                for (let c = 0; c < cells.count; ++c)
                    rowsView.adopt(cells.itemAt(c));
            }
        }
    }
}
