import QtQuick
import Torvel

// A card that draws its content by its focus state and runs `tap` through
// the standard activate keys (Select, Return, keypad Enter and Space) or a
// click; a held key gives no long press. Its look is a FocusSurface that
// only shows the card's focus.
//
//   ActivateCard { objectName: "player-audio"; semanticLabel: texts.audio; tap: () => menu.open()
//       Text { color: parent.focused ? Theme.primary : Theme.onSurface } }
Item {
    id: card

    property var tap: null
    property string semanticLabel
    property real radius: 16
    readonly property bool focused: activeFocus
    default property alias content: look.content

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.focusable: true

    function runTap() {
        if (typeof card.tap === "function")
            card.tap()
    }

    FocusSurface {
        id: look
        anchors.fill: parent
        focused: card.activeFocus
        radius: card.radius
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.runTap()
    }
    Keys.onPressed: event => {
        if (!KeySets.isStandardActivateKey(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            card.runTap()
    }
    Keys.onReleased: event => {
        event.accepted = KeySets.isStandardActivateKey(event.key)
    }
}
