import QtQuick
import Torvel

// A page that scrolls vertically around a horizontal row inside a wheel
// scope, the row (on its own background) under an edge fade over a
// backdrop of another colour; a second row outside any scope.
Flickable {
    id: page
    objectName: "wheel-page"
    contentHeight: 3000
    boundsBehavior: Flickable.StopAtBounds
    property alias row: row
    property alias fade: fade
    property alias plainRow: plainRow
    property alias measured: measured
    property var heights: []
    property var rects: []
    readonly property color backdrop: Theme.coral
    readonly property color rowBackground: Theme.surfaceContainerLowest

    Rectangle {
        x: 20
        y: 20
        width: 640
        height: 160
        color: page.backdrop
    }
    WheelScrollScope {
        x: 40
        y: 40
        width: 600
        height: 120
        EdgeFade {
            id: fade
            objectName: "wheel-fade"
            anchors.fill: parent
            view: row.view
            Rectangle {
                anchors.fill: parent
                color: page.rowBackground
            }
            FocusList {
                id: row
                objectName: "wheel-row"
                anchors.fill: parent
                orientation: ListView.Horizontal
                itemExtent: 180
                spacing: 12
                model: 12
                delegate: FocusCell {
                    objectName: "wheel-row-" + index
                    KitText {
                        anchors.centerIn: parent
                        content: "" + (index + 1)
                        style: Theme.titleStyle
                    }
                }
            }
        }
    }
    FocusList {
        id: plainRow
        objectName: "wheel-plain-row"
        x: 40
        y: 200
        width: 600
        height: 120
        orientation: ListView.Horizontal
        itemExtent: 180
        model: 12
        delegate: FocusCell {
            objectName: "wheel-plain-" + index
        }
    }
    HeightReporter {
        x: 700
        y: 40
        onReported: height => page.heights = page.heights.concat([height])
        Rectangle {
            id: measured
            objectName: "wheel-measured"
            width: 100
            height: 40
            color: Theme.coral
        }
    }
    RectReporter {
        objectName: "wheel-rect"
        x: 700
        y: 200
        onReported: rect => page.rects = page.rects.concat([rect])
        Rectangle {
            width: 120
            height: 30
            color: Theme.violet
        }
    }
}
