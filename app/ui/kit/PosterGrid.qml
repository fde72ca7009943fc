import QtQuick
import Torvel

// The poster grid of the movie and series screens: a FocusGrid whose Right
// (towards the row end) goes on to the next row and whose Left at the row
// start asks `startEdge` first; gaps of 16 both ways.
//
//   PosterGrid { objectName: "movies-grid"; columns: 5; rowExtent: 260; startEdge: () => pane.restoreFocus() }
FocusGrid {
    layout: FocusCollection.PosterLayout
    reusedRows: true
    mainAxisSpacing: 16
    crossAxisSpacing: 16
}
