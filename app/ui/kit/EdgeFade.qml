import QtQuick
import Torvel

// Fades a horizontal row out over its last 48 px (half its width when it is
// narrower than 96) at each edge beyond which more content lies. `view` is
// the row's Flickable; the row is the fade's content.
Item {
    id: fade
    property Flickable view: null
    default property alias content: holder.data
    readonly property real stop: Kit.edgeFadeStop(fade.width)
    readonly property real minimumX: fade.view ? fade.view.originX - fade.view.leftMargin : 0
    readonly property real maximumX: fade.view ? fade.view.originX + fade.view.contentWidth + fade.view.rightMargin
                                                 - fade.view.width : 0
    readonly property bool fadeLeft: fade.view !== null && Kit.edgeFadeShown(fade.view.contentX - fade.minimumX)
    readonly property Item maskItem: mask
    readonly property bool fadeRight: fade.view !== null && Kit.edgeFadeShown(fade.maximumX - fade.view.contentX)

    // The content stays visible and interactive; its layer is drawn
    // through the mask.
    EdgeFadeMask {
        id: maskMaker
    }
    Item {
        id: holder
        anchors.fill: parent
        layer.enabled: true
        layer.effect: maskMaker.effect
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        visible: false
        layer.enabled: true
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: fade.fadeLeft ? "transparent" : "black"
            }
            GradientStop {
                position: fade.stop
                color: "black"
            }
            GradientStop {
                position: 1 - fade.stop
                color: "black"
            }
            GradientStop {
                position: 1
                color: fade.fadeRight ? "transparent" : "black"
            }
        }
    }
}
