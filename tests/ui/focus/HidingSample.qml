import QtQuick
import Torvel

// A column of cells whose second cell gives way to another when it is
// hidden (a chooser replaced by what was chosen), and whose last one can be
// hidden or disabled; a cell apart beside them.
Item {
    id: sample
    objectName: "hiding-sample"
    property bool middleShown: true
    property bool lastShown: true
    property bool lastEnabled: true

    component Cell: FocusSurface {
        width: 200
        height: 60
        activate: () => {}
    }

    Column {
        x: 40
        y: 20
        spacing: 20
        Cell {
            objectName: "hiding-first"
        }
        Cell {
            objectName: "hiding-middle"
            visible: sample.middleShown
        }
        Cell {
            objectName: "hiding-replacement"
            visible: !sample.middleShown
        }
        Cell {
            objectName: "hiding-last"
            visible: sample.lastShown
            enabled: sample.lastEnabled
        }
    }
    Cell {
        objectName: "hiding-apart"
        x: 700
        y: 20
    }
}
