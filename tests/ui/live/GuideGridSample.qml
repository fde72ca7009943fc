import QtQuick
import Torvel

// A test page of the guide grid: a button above it (where Up from the first
// row goes) and the grid at the width the test sets, made once the test
// hands its model in.
Item {
    id: sample
    property GuideGridModel model: null
    property real gridWidth: width - 32
    property bool narrow: false

    PillButton {
        objectName: "guide-sample-above"
        x: 16
        y: 8
        label: "Above"
        action: () => {}
    }
    Loader {
        x: 16
        y: 64
        width: sample.gridWidth
        height: sample.height - 72
        active: sample.model !== null
        sourceComponent: GuideGrid {
            model: sample.model
            narrow: sample.narrow
        }
    }
}
