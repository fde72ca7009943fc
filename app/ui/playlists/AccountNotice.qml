import QtQuick
import Torvel

// A notice of the account page: a card in the notice's tone with its badge
// beside the title (in the tone's soft colour) over the message, and the
// optional button under them.
ToneCard {
    id: notice
    property accountNotice view
    property var action: null
    property bool actionAutofocus: false

    tone: notice.view.tone
    padding: 16
    implicitHeight: body.height + 32

    Item {
        id: body
        width: notice.width - 32
        height: Math.max(badge.height, texts.implicitHeight) + (button.visible ? 12 + button.height : 0)

        IconBadge {
            id: badge
            objectName: notice.objectName !== "" ? notice.objectName + "-badge" : ""
            anchors.left: parent.left
            icon: notice.view.icon
            tone: notice.view.tone
            size: 48
        }
        Column {
            id: texts
            anchors.left: badge.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            spacing: 4
            KitText {
                objectName: notice.objectName !== "" ? notice.objectName + "-title" : ""
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                content: notice.view.title
                style: Theme.titleStyle
                color: Theme.toneInk(notice.view.tone)
            }
            KitText {
                objectName: notice.objectName !== "" ? notice.objectName + "-message" : ""
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                content: notice.view.message
                style: Theme.bodyStyle
            }
        }
        PrimaryPillButton {
            id: button
            objectName: button.visible ? "account-pick-another" : ""
            visible: notice.view.actionLabel !== ""
            anchors.left: parent.left
            y: Math.max(badge.height, texts.implicitHeight) + 12
            width: Math.min(implicitWidth, parent.width)
            label: notice.view.actionLabel
            icon: "playlistPlay"
            action: notice.view.actionLabel !== "" ? notice.action : null
            autofocus: notice.actionAutofocus
        }
    }
}
