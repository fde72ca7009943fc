import QtQuick
import QtQuick.Controls.Basic
import Torvel

// A page item with a popup holding two surfaces; Escape closes the popup by
// its own close policy.
Item {
    id: sample
    objectName: "popup-sample"
    property alias popup: popup

    FocusSurface {
        objectName: "popup-opener"
        x: 40
        y: 40
        width: 200
        height: 60
        activate: () => popup.open()
    }

    Popup {
        id: popup
        objectName: "popup-sample-popup"
        x: 300
        y: 100
        width: 400
        height: 300
        modal: true
        focus: true
        contentItem: Item {
            FocusSurface {
                objectName: "popup-first"
                x: 20
                y: 20
                width: 300
                height: 60
                activate: () => popup.close()
            }
            FocusSurface {
                objectName: "popup-second"
                x: 20
                y: 120
                width: 300
                height: 60
                activate: () => popup.close()
            }
        }
    }
}
