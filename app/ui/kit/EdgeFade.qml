import QtQuick
import Torvel

// Fades a horizontal row out over its last 48 px (half its width when it is
// narrower than 96) at each edge beyond which more content lies: a gradient
// from the row's background colour (`fadeColor`) to transparent over that
// edge. `view` is the row's Flickable; the row is the fade's content.
Item {
    id: fade
    property Flickable view: null
    property color fadeColor: Theme.surface
    default property alias content: holder.data
    readonly property real stop: Kit.edgeFadeStop(fade.width)
    readonly property real minimumX: fade.view ? fade.view.originX - fade.view.leftMargin : 0
    readonly property real maximumX: fade.view ? fade.view.originX + fade.view.contentWidth + fade.view.rightMargin
                                                 - fade.view.width : 0
    readonly property bool fadeLeft: fade.view !== null && Kit.edgeFadeShown(fade.view.contentX - fade.minimumX)
    readonly property bool fadeRight: fade.view !== null && Kit.edgeFadeShown(fade.maximumX - fade.view.contentX)

    Item {
        id: holder
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop {
                position: 0
                color: fade.fadeLeft ? fade.fadeColor : "transparent"
            }
            GradientStop {
                position: fade.stop
                color: "transparent"
            }
            GradientStop {
                position: 1 - fade.stop
                color: "transparent"
            }
            GradientStop {
                position: 1
                color: fade.fadeRight ? fade.fadeColor : "transparent"
            }
        }
    }
}
