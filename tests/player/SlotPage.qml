import QtQuick
import Torvel

// A screen with a preview slot inside a clipping list, a second slot in a
// tab that starts hidden, and a heading in the page's language.
Item {
    id: page
    property alias list: list
    property alias secondTab: secondTab

    KitText {
        objectName: "slot-page-title"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 24
        content: Kit.text(L10n.texts, Kit.Retry)
        style: Theme.titleStyle
    }

    ListView {
        id: list
        objectName: "slot-page-list"
        x: 24
        y: 140
        width: 360
        height: 360
        clip: true
        cacheBuffer: 2000 // the slot stays built while scrolled out
        model: 6
        spacing: 12
        delegate: Item {
            required property int index
            width: ListView.view.width
            height: 180
            Loader {
                anchors.fill: parent
                sourceComponent: parent.index === 0 ? slotComponent : boxComponent
            }
        }
    }

    Component {
        id: slotComponent
        PreviewSlot {}
    }
    Component {
        id: boxComponent
        Rectangle {
            color: Theme.surfaceContainerHigh
            radius: 16
        }
    }

    Item {
        id: secondTab
        objectName: "slot-page-second-tab"
        x: 420
        y: 80
        width: 320
        height: 180
        visible: false
        PreviewSlot {
            anchors.fill: parent
        }
    }
}
