import QtQuick
import Torvel

// A notice at the top of the player: a card (at most 640 wide) with an
// auto-fix badge, the message and its actions in a flowing row. Only the
// first action of the decoder notice carries the page's focus label.
PlayerCard {
    id: notice
    // The page's notices.extraCard or notices.decoderCard.
    property playerNotice card
    required property PlayerPage screen
    readonly property Item firstAction: actionRepeater.count > 0 ? actionRepeater.itemAt(0) : null

    objectName: card.key
    maxWidth: 640
    padTop: 16
    padBottom: 16
    contentHeight: flow.implicitHeight
    height: implicitHeight

    Flow {
        id: flow
        width: notice.contentWidth
        spacing: 16
        Row {
            id: messageRow
            spacing: 12
            width: Math.min(flow.width, badge.width + 12 + text.implicitWidth)
            Rectangle {
                id: badge
                width: 36
                height: 36
                radius: 18
                color: Theme.overlayAccentTint
                anchors.verticalCenter: parent.verticalCenter
                KitIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "autoFix"
                    color: Theme.accent
                }
            }
            KitText {
                id: text
                objectName: notice.objectName + "-message"
                width: messageRow.width - badge.width - 12
                anchors.verticalCenter: parent.verticalCenter
                content: notice.card.message
                style: Theme.bodyStyle
                color: Theme.playerOnOverlay
                maximumLineCount: 4
            }
        }
        Repeater {
            id: actionRepeater
            model: notice.card.actions
            delegate: PlayerActionPill {
                required property playerAction modelData
                required property int index
                objectName: notice.objectName + "-action-" + index // qmllint disable unqualified
                label: modelData.label
                icon: modelData.icon
                primary: modelData.primary
                activate: () => notice.screen.runNoticeAction(notice.card.key, modelData.action) // qmllint disable unqualified
            }
        }
    }
}
