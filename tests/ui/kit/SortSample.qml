import QtQuick
import Torvel

// A sort button over the movie orders, one without choices, and what the
// first one handed over.
Item {
    id: sample
    objectName: "sort-sample"
    property string current: "number"
    property var calls: []

    SortButton {
        objectName: "sort-sample-button"
        x: 40
        y: 40
        current: sample.current
        choices: ["defaultOrder", "az", "za", "recent", "rating", "year"]
        changed: sort => sample.calls = sample.calls.concat([sort])
    }
    SortButton {
        objectName: "sort-sample-compact"
        x: 40
        y: 120
        compact: true
        current: sample.current
        choices: ["defaultOrder", "number", "az"]
        changed: sort => sample.calls = sample.calls.concat(["compact:" + sort])
    }
    SortButton {
        objectName: "sort-sample-none"
        x: 40
        y: 200
        current: "recent"
        choices: []
        changed: sort => sample.calls = sample.calls.concat(["none:" + sort])
    }
}
