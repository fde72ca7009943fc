import QtQuick
import Torvel

// A page item whose one button opens `location` on top of the page, as a
// tile opens its details.
Item {
    id: sample
    objectName: "opener-sample"
    property string location: ""

    FocusSurface {
        objectName: "opener-open"
        x: 40
        y: 40
        width: 240
        height: 56
        focus: true
        activate: () => UiServices.router.pushLocation(sample.location)
    }
}
