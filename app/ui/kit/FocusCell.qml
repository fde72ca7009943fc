import QtQuick
import Torvel

// One item of a FocusList, FocusGrid or PosterGrid: the delegate's root.
// It is sized by its collection (rows are never measured), skipped by
// traversal (the collection moves between its items), registers while it is
// built and reports its focus; `cellFocused` is what the content draws by.
//
//   FocusList { delegate: FocusCell { objectName: "rail-" + index; Text { … color: cellFocused ? … } } }
FocusSurface {
    id: cell

    required property int index
    // A cell of a grid's reused rows is given its rows view.
    property var hostView: ListView.view ? ListView.view : GridView.view
    readonly property FocusCollection collection: hostView ? hostView.collection : null
    readonly property bool cellFocused: activeFocus

    width: hostView ? hostView.tileWidth : 0
    height: hostView ? hostView.tileHeight : 0
    activeFocusOnTab: false
    longPressByTouch: false
    activate: () => cell.collection.activateAt(cell.index)
    // A right-click focuses the cell first, as a tap does.
    longPress: hostView && hostView.longPressAction ? () => {
        cell.collection.focusListItem(cell.index);
        cell.hostView.longPressAction(cell.index);
    } : undefined

    function enter() {
        if (collection)
            collection.registerItem(cell, index);
    }
    function leave() {
        if (collection)
            collection.unregisterItem(cell);
    }

    Component.onCompleted: enter()
    Component.onDestruction: leave()
    onIndexChanged: enter()
    onActiveFocusChanged: {
        if (collection)
            collection.itemFocusChanged(index, activeFocus);
    }
    ListView.onPooled: leave()
    ListView.onReused: enter()
    GridView.onPooled: leave()
    GridView.onReused: enter()
}
