import QtQuick
import Qt5Compat.GraphicalEffects
import Torvel

// Fades a horizontal row out over its last 48 px (half its width when it is
// narrower than 96) at each edge beyond which more content lies: the row is
// drawn through an alpha mask, a horizontal gradient that is transparent at
// such an edge and opaque elsewhere, so whatever lies behind the row shows
// through. `view` is the row's Flickable; the row is the fade's content.
// The left and right fades follow the edges on screen: in a right-to-left
// row the start fade is the right one.
Item {
    id: fade
    property Flickable view: null
    default property alias content: holder.data
    readonly property real stop: Kit.edgeFadeStop(fade.width)
    readonly property real minimumX: fade.view ? fade.view.originX - fade.view.leftMargin : 0
    readonly property real maximumX: fade.view ? fade.view.originX + fade.view.contentWidth + fade.view.rightMargin
                                                 - fade.view.width : 0
    readonly property bool fadeLeft: fade.view !== null && Kit.edgeFadeShown(fade.view.contentX - fade.minimumX)
    readonly property bool fadeRight: fade.view !== null && Kit.edgeFadeShown(fade.maximumX - fade.view.contentX)

    // The row itself stays visible, focusable and under the pointer; only
    // its drawing goes through the mask.
    Item {
        id: holder
        anchors.fill: parent
    }
    ShaderEffectSource {
        id: drawn
        anchors.fill: parent
        sourceItem: holder
        hideSource: true
        visible: false
    }
    Rectangle {
        id: mask
        anchors.fill: parent
        visible: false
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
    OpacityMask {
        objectName: fade.objectName !== "" ? fade.objectName + "-mask" : ""
        anchors.fill: parent
        source: drawn
        maskSource: mask
    }
}
