import QtQuick
import Torvel

// The account's status: the badge in the label's tone beside "Account
// status" over the label, then the trial chip and the time of the last
// fetch when there are. Over the alert tint when the tone is danger, else
// the brand tint.
Item {
    id: card
    property accountStatus view

    implicitHeight: content.implicitHeight + 48

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 24
    }
    GradientFill {
        anchors.fill: parent
        radius: 24
        gradient: card.view.alert ? Theme.alertTintGradient : Theme.brandTintGradient
        mirrored: card.LayoutMirroring.enabled
    }
    Column {
        id: content
        x: 24
        y: 24
        width: card.width - 48
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(badge.height, labels.implicitHeight)
            IconBadge {
                id: badge
                objectName: "account-status-badge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon: card.view.icon
                tone: card.view.tone
                size: 64
            }
            Column {
                id: labels
                anchors.left: badge.right
                anchors.leftMargin: 16
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                KitText {
                    objectName: "account-status-caption"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    content: card.view.caption
                    style: Theme.captionStyle
                }
                KitText {
                    objectName: "account-status-label"
                    width: parent.width
                    horizontalAlignment: Text.AlignLeft
                    content: card.view.label
                    style: Theme.headlineStyle
                    color: Theme.toneInk(card.view.tone)
                }
            }
        }
        StatusChip {
            objectName: "account-status-trial"
            anchors.left: parent.left
            visible: card.view.trial !== ""
            label: card.view.trial
            icon: "hourglass"
            tone: Theme.Badge
        }
        Row {
            anchors.left: parent.left
            visible: card.view.updated !== ""
            spacing: 8
            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                width: 16
                height: 16
                name: "clock"
                color: Theme.toneColor(Theme.Neutral)
            }
            KitText {
                objectName: "account-status-updated"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, content.width - 24)
                content: card.view.updated
                style: Theme.captionStyle
            }
        }
    }
}
