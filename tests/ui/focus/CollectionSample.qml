import QtQuick
import Torvel

// The shared collections side by side under a header row: a vertical
// FocusList, a FocusGrid, a PosterGrid and a horizontal FocusList along the
// bottom. Counts, columns and the poster grid's start-edge answer are
// properties; activations, start-edge questions and built cells count into
// the sample. Every cell shows a start-edge mark, so that mirroring shows.
Rectangle {
    id: sample
    objectName: "collection-sample"
    color: Theme.surface

    property string title: "Lists and grids"
    property int listCount: 30
    // A list model for the vertical list in place of the count.
    property var listModel: null
    property string listKey: ""
    property int gridCount: 7
    property int gridColumns: 3
    property int posterCount: 7
    property int posterColumns: 3
    property int railCount: 12
    property bool startEdgeAnswer: false
    // The poster grid's start edge gives the focus back to the list's last
    // focused row instead.
    property bool startEdgeRestores: false
    property int startEdgeAsked: 0
    property int cellsMade: 0
    property var activated: []

    function record(key) {
        sample.activated = sample.activated.concat([key]);
    }

    component Cell: FocusCell {
        id: cell
        property string prefix
        objectName: prefix + index
        Component.onCompleted: sample.cellsMade++

        Rectangle {
            anchors.left: parent.left
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.margins: 10
            width: 5
            radius: 2
            color: cell.cellFocused ? Theme.coral : Theme.hairline
        }
        Text {
            anchors.centerIn: parent
            text: String(cell.index + 1)
            textFormat: Text.PlainText
            font: Theme.labelBoldStyle.font
            color: Theme.onSurface
        }
    }

    Text {
        objectName: "collection-sample-title"
        anchors.left: parent.left
        anchors.leftMargin: 40
        y: 16
        text: sample.title
        textFormat: Text.PlainText
        font: Theme.titleStyle.font
        color: Theme.onSurface
    }

    Row {
        id: header
        anchors.left: parent.left
        anchors.leftMargin: 40
        y: 60
        spacing: 16
        Repeater {
            model: 3
            FocusSurface {
                required property int index
                objectName: "sample-head-" + index
                width: 180
                height: 44
                activate: () => sample.record(objectName)
            }
        }
    }

    RegionFocusMemory {
        id: listFocus
        region: vlist
    }

    FocusList {
        id: vlist
        objectName: "sample-vlist"
        anchors.left: parent.left
        anchors.leftMargin: 32
        y: 120
        width: 240
        height: 420
        itemExtent: 48
        spacing: 8
        positionKey: sample.listKey
        model: sample.listModel ? sample.listModel : sample.listCount
        activate: index => sample.record("vlist-" + index)
        delegate: Cell {
            prefix: "sample-vlist-"
        }
    }

    FocusGrid {
        id: grid
        objectName: "sample-grid"
        anchors.left: vlist.right
        anchors.leftMargin: 24
        y: 120
        width: 456
        height: 420
        columns: sample.gridColumns
        rowExtent: 100
        mainAxisSpacing: 16
        model: sample.gridCount
        activate: index => sample.record("grid-" + index)
        longPress: index => sample.record("grid-long-" + index)
        delegate: Cell {
            prefix: "sample-grid-"
        }
    }

    PosterGrid {
        id: poster
        objectName: "sample-poster"
        anchors.left: grid.right
        anchors.leftMargin: 24
        y: 120
        width: 472
        height: 420
        columns: sample.posterColumns
        rowExtent: 90
        model: sample.posterCount
        startEdge: () => {
            sample.startEdgeAsked++;
            return sample.startEdgeRestores ? listFocus.restore() : sample.startEdgeAnswer;
        }
        activate: index => sample.record("poster-" + index)
        delegate: Cell {
            prefix: "sample-poster-"
        }
    }

    FocusList {
        id: rail
        objectName: "sample-rail"
        anchors.left: parent.left
        anchors.leftMargin: 32
        y: 556
        width: parent.width - 64
        height: 96
        orientation: ListView.Horizontal
        itemExtent: 140
        spacing: 16
        model: sample.railCount
        activate: index => sample.record("rail-" + index)
        delegate: Cell {
            prefix: "sample-rail-"
        }
    }
}
