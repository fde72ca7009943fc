import QtQuick
import Torvel

// The one look of a focusable, pressable area: a rounded box that shows
// focus with a 3 px ring outside its edge and 104 %, hover with a lighter
// ring and 102 %, and answers taps, right-clicks, touch long presses and the
// remote's activation keys (RemoteActivator). Actions are functions:
//
//   FocusSurface { objectName: "home-tile-3"; activate: () => controller.open(3) }
//
// With `focused` set the surface only shows that state: it takes no focus
// and handles no input; its owner does. Owners follow focus changes with
// onActiveFocusChanged. The surface adds no accessible name; its users give
// one.
RemoteActivator {
    id: surface

    property var focused: undefined
    property real radius: 16
    // The box's colour and the shadow token under it ("" for none).
    property color fill: Theme.surfaceContainerLowest
    property string shadowToken: ""
    // Whether a touch long press runs the long press (a collection's cells
    // answer only the remote's hold and the right-click).
    property bool longPressByTouch: true
    // False when the content draws the focus itself (a list cell holding a
    // tile that is given the focus): then no ring and no scaling here.
    property bool drawsFocus: true
    default property alias content: box.data

    readonly property bool shownOnly: focused !== undefined
    readonly property bool showFocused: shownOnly ? focused === true : activeFocus
    readonly property bool showHover: hovered && !showFocused

    activeFocusOnTab: !shownOnly
    hoverFeedback: shownOnly || interactive
    opacity: enabled ? 1 : Theme.disabledOpacity
    scale: drawsFocus ? Theme.focusScale(showFocused, showHover) : 1
    Behavior on scale {
        NumberAnimation {
            duration: Theme.focusMotionMs
        }
    }

    ShadowBox {
        anchors.fill: parent
        visible: surface.shadowToken !== ""
        token: surface.shadowToken !== "" ? surface.shadowToken : "cardShadow"
        radius: Math.max(0, Math.min(surface.radius, Math.floor(Math.min(surface.width, surface.height) / 2)))
    }

    Rectangle {
        id: box
        anchors.fill: parent
        radius: surface.radius
        color: surface.fill
    }

    // The ring lies outside the edge, over the content.
    Rectangle {
        readonly property real ringWidth: Theme.focusRingWidth(surface.showFocused, surface.showHover)
        anchors.fill: parent
        anchors.margins: -ringWidth
        visible: surface.drawsFocus && ringWidth > 0
        radius: surface.radius + ringWidth
        color: "transparent"
        border.width: ringWidth
        border.color: Theme.focusRing
        opacity: Theme.focusRingOpacity(surface.showFocused, surface.showHover)
    }

    // Hover, the click cursor and right-clicks are the activator's own.
    TapHandler {
        enabled: !surface.shownOnly
        onTapped: surface.tap()
        onLongPressed: {
            if (surface.longPressByTouch)
                surface.touchLongPress();
        }
    }
}
