import QtQuick

// Where a home row builds one tile from the page's tile component: the
// tile's root reads its slot (its parent) for the index and the focused
// flag (the list's on a television, false in the pointer layout) and the
// key its tile takes (the row key, "-tile-" and the index), and the row's
// `tileSource` (what the page's tiles read their values from).
//
//   tile: Component {
//       PosterCard {
//           readonly property HomeTileSlot slot: parent as HomeTileSlot
//           objectName: slot ? slot.tileKey : ""
//           focused: slot ? slot.tileFocused : false
//       }
//   }
Loader {
    property int tileIndex: 0
    property bool tileFocused: false
    property string tileKey: ""
    property QtObject tileSource: null
}
