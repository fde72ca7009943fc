import QtQuick
import Torvel

// A one-axis list (vertical or horizontal) that moves the focus between its
// items itself (FocusCollection): FocusCell delegates of one fixed extent,
// built lazily and reused.
//
//   FocusList {
//       objectName: "shell-rail"; model: controller.entries; itemExtent: 56
//       positionKey: "shellRail"; activate: (i) => controller.open(i)
//       delegate: FocusCell { objectName: "shell-rail-" + index; … }
//   }
FocusScope {
    id: root

    property alias model: view.model
    property alias delegate: view.delegate
    property alias orientation: view.orientation
    // Extent of every item along the axis (0 measures the first built one)
    // and the gap between items.
    property real itemExtent: 0
    property alias spacing: view.spacing
    property alias positionKey: collection.positionKey
    property alias initialIndex: collection.initialIndex
    // Cells with buttons of their own: Left and Right step through them.
    property alias cellControls: collection.cellControls
    // (index) => …, and optionally (index) => … for a long press.
    property var activate: null
    property var longPress: null
    // Space around the items; room for the focus ring by default.
    property real padding: 8
    // Rows of a vertical list stand far enough from its sides that, grown
    // by their focus, they and their ring stay inside it (the rows of
    // dialogs and sheets, and of lists as wide as their page).
    property bool insetRows: false
    // The height that shows every row, the padding included.
    readonly property real fullHeight: view.count > 0 ? view.count * root.itemExtent + (view.count - 1) * view.spacing
                                                        + 2 * root.padding : 0
    readonly property alias collection: collection
    readonly property alias view: view

    signal itemFocused(int index)

    function focusListItem(index) {
        collection.focusListItem(index);
    }
    // Brings the item at `index` into view at once (its focus ring too).
    function scrollToIndex(index) {
        collection.scrollToIndex(index, true);
    }

    activeFocusOnTab: collection.itemCount > 0
    Keys.onPressed: event => event.accepted = collection.handleKey(event.key, event.isAutoRepeat)
    onActiveFocusChanged: collection.ownerFocusChanged(activeFocus)

    FocusCollection {
        id: collection
        layout: FocusCollection.ListLayout
        owner: root
        view: view
        model: view.model
        itemCount: view.count
        vertical: view.orientation === ListView.Vertical
        itemExtent: root.itemExtent > 0 ? root.itemExtent + view.spacing : 0
        reduceMotion: UiServices.reduceMotion
        rightToLeft: view.LayoutMirroring.enabled
        onItemFocused: index => root.itemFocused(index)
        onActivated: index => {
            if (root.activate)
                root.activate(index);
        }
    }

    // A plain mouse wheel scrolls a horizontal list inside a WheelScrollScope.
    WheelScrollAdapter {
        target: view
    }

    ListView {
        id: view

        readonly property FocusCollection collection: collection
        readonly property var longPressAction: root.longPress
        // How far a row stands in from the padding (insetRows).
        readonly property real rowInset: root.insetRows && orientation === ListView.Vertical
                                         ? Theme.focusedRowInset(width, root.padding) : 0
        readonly property real tileWidth: orientation === ListView.Vertical ? width - 2 * root.padding - 2 * rowInset
                                                                            : root.itemExtent
        readonly property real tileHeight: orientation === ListView.Vertical ? root.itemExtent : height - 2 * root.padding

        anchors.fill: parent
        clip: true
        reuseItems: true
        keyNavigationEnabled: false
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        topMargin: root.padding
        bottomMargin: root.padding
        leftMargin: root.padding + view.rowInset
        rightMargin: root.padding + view.rowInset

        // A view leaves its margin across its axis out of the resting
        // position (a horizontal one its top margin, a vertical one its left
        // margin once it changes): hold the items inside it, or their ring
        // is clipped at that side.
        function holdCrossMargin() {
            if (orientation === ListView.Horizontal && contentY !== -topMargin)
                contentY = -topMargin;
            if (orientation === ListView.Vertical && contentX !== -leftMargin)
                contentX = -leftMargin;
        }
        onTopMarginChanged: holdCrossMargin()
        onLeftMarginChanged: holdCrossMargin()
        onOrientationChanged: holdCrossMargin()
        onContentYChanged: holdCrossMargin()
        onContentXChanged: holdCrossMargin()
        Component.onCompleted: holdCrossMargin()
    }
}
