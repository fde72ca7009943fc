import QtQuick
import Torvel

// A titled card of the centred overlay: a header circle with the icon (or
// the countdown ring), the title, the item's line, the message and the
// actions. One action takes the focus (the first primary, else the first):
// it is the page's "player-state-action". The card scrolls inside its page
// margin when the message is long.
Flickable {
    id: prompt
    // The page's overlay (notices.overlay) of kind "card".
    property playerOverlay card
    // Its actions (notices.overlayActions, playerAction values), kept apart
    // so that the buttons stay while the countdown runs.
    property var actions: []
    required property PlayerPage screen
    readonly property bool danger: card.danger
    readonly property color tint: danger ? Theme.coral : Theme.accent
    readonly property Item focusTarget: actionRepeater.count > card.focusIndex && card.focusIndex >= 0
                                        ? actionRepeater.itemAt(card.focusIndex) : null

    contentWidth: width
    contentHeight: Math.max(height, box.implicitHeight + 48)
    clip: true
    boundsBehavior: Flickable.StopAtBounds

    PlayerCard {
        id: box
        objectName: prompt.card.key
        width: Math.min(maxWidth, prompt.width - 48)
        x: (prompt.width - width) / 2
        y: Math.max(24, (prompt.height - height) / 2)
        height: implicitHeight
        contentHeight: column.implicitHeight

        Column {
            id: column
            width: box.contentWidth
            spacing: 0

            Item {
                width: parent.width
                height: 72
                Rectangle {
                    objectName: "player-prompt-icon-circle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72
                    height: 72
                    radius: 36
                    visible: !(prompt.card.countdown >= 0)
                    color: Theme.withAlpha(prompt.tint, prompt.danger ? 0.18 : 0.16)
                    KitIcon {
                        anchors.centerIn: parent
                        width: 32
                        height: 32
                        name: prompt.card.icon
                        color: prompt.tint
                    }
                }
                CountdownRing {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: prompt.card.countdown >= 0
                    seconds: Math.max(0, prompt.card.countdown)
                }
            }
            Item {
                width: 1
                height: 16
            }
            KitText {
                objectName: "player-prompt-title"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                content: prompt.card.title
                style: Theme.titleLargeStyle
                color: Theme.playerOnOverlay
                maximumLineCount: 3
            }
            Item {
                width: 1
                height: 4
                visible: itemLine.visible
            }
            KitText {
                id: itemLine
                objectName: "player-prompt-item"
                width: parent.width
                visible: content !== ""
                horizontalAlignment: Text.AlignHCenter
                content: prompt.card.itemLine
                style: Theme.labelStyle
                color: Theme.accent
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                width: 1
                height: 8
                visible: message.visible
            }
            KitText {
                id: message
                objectName: "player-prompt-message"
                width: parent.width
                visible: content !== ""
                horizontalAlignment: Text.AlignHCenter
                content: prompt.card.message
                style: Theme.bodyStyle
                color: Theme.overlayTextMuted
                maximumLineCount: 12
            }
            Item {
                width: 1
                height: 24
                visible: actionRepeater.count > 0
            }
            Flow {
                id: actions
                objectName: "player-prompt-actions"
                visible: actionRepeater.count > 0
                readonly property real naturalWidth: {
                    let w = 0
                    for (let i = 0; i < actionRepeater.count; ++i) {
                        const item = actionRepeater.itemAt(i)
                        if (item)
                            w += item.implicitWidth + (i > 0 ? spacing : 0)
                    }
                    return w
                }
                width: Math.min(parent.width, naturalWidth)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                Repeater {
                    id: actionRepeater
                    model: prompt.actions
                    delegate: PlayerActionPill {
                        required property playerAction modelData
                        required property int index
                        objectName: "player-prompt-action-" + index
                        label: modelData.label
                        icon: modelData.icon
                        primary: modelData.primary
                        activate: () => prompt.screen.runOverlayAction(modelData.action) // qmllint disable unqualified
                    }
                }
            }
        }
    }
}
