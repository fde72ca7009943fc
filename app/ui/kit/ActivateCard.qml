import QtQuick
import Torvel

// A card that draws its content by its focus state and is tapped through the
// standard activate keys (Select, Return, keypad Enter and Space) or a
// click; a held key gives no long press. Its look is a FocusSurface that
// only shows the card's focus (and gives the hover ring and click cursor).
//
//   ActivateCard { id: audio; objectName: "player-audio"; semanticLabel: texts.audio
//       onTapped: controller.openAudioMenu()
//       Text { color: audio.focused ? Theme.primary : Theme.onSurface } }
Item {
    id: card

    signal tapped()
    property string semanticLabel
    property real radius: 16
    property alias fill: look.fill
    readonly property bool focused: activeFocus
    default property alias content: look.content

    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel
    Accessible.focusable: true

    FocusSurface {
        id: look
        anchors.fill: parent
        focused: card.activeFocus
        radius: card.radius
    }
    MouseArea {
        anchors.fill: parent
        onClicked: card.tapped()
    }
    Keys.onPressed: event => {
        if (!KeySets.isStandardActivateKey(event.key))
            return
        event.accepted = true
        if (!event.isAutoRepeat)
            card.tapped()
    }
    Keys.onReleased: event => {
        event.accepted = KeySets.isStandardActivateKey(event.key)
    }
}
