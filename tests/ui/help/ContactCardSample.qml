import QtQuick
import Torvel

// The contact card alone at `cardWidth`, between two focusable boxes, on
// the page's background: the arrows must pass over the card.
Item {
    id: sample
    objectName: "contact-sample"
    property real cardWidth: 650
    property int activations: 0

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Column {
        x: 24
        y: 24
        spacing: 24

        FocusSurface {
            objectName: "contact-sample-above"
            width: 240
            height: 48
            activate: () => sample.activations++
            KitText {
                anchors.centerIn: parent
                content: "Above the card"
            }
        }
        ContactCard {
            width: sample.cardWidth
        }
        FocusSurface {
            objectName: "contact-sample-below"
            width: 240
            height: 48
            activate: () => sample.activations++
            KitText {
                anchors.centerIn: parent
                content: "Below the card"
            }
        }
    }
}
