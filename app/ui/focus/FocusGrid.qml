import QtQuick
import Torvel

// A grid of `columns` columns and rows of one fixed extent that moves the
// focus between its items itself (FocusCollection): FocusCell delegates,
// built lazily and reused. PosterGrid is the same grid with the poster
// rules (wrapping at the row end, `startEdge` asked at the row start).
//
//   FocusGrid {
//       objectName: "home-cw-grid"; model: controller.items; columns: 4; rowExtent: 180
//       activate: (i) => controller.open(i)
//       delegate: FocusCell { objectName: "home-cw-" + index; … }
//   }
FocusScope {
    id: root

    property alias model: view.model
    property alias delegate: view.delegate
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
    readonly property alias view: view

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
        view: view
        model: view.model
        itemCount: view.count
        columns: Math.max(1, root.columns)
        rowExtent: root.rowExtent
        rowSpacing: root.mainAxisSpacing
        startEdge: root.startEdge
        reduceMotion: UiServices.reduceMotion
        rightToLeft: view.LayoutMirroring.enabled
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
}
