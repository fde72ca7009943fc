import QtQuick
import Torvel

// A notice in the preview pane: a card centred in a scrolling box (long
// texts never overflow) with a tinted circle holding the icon, the title and
// the text.
Flickable {
    id: noticeCard
    property liveNotice notice
    clip: true
    contentWidth: width
    contentHeight: Math.max(height, card.height + 8)
    boundsBehavior: Flickable.StopAtBounds

    Item {
        id: card
        x: 4
        y: Math.max(4, (noticeCard.height - height) / 2)
        width: noticeCard.width - 8
        height: column.implicitHeight + 32
        ShadowBox {
            anchors.fill: parent
            token: "cardShadow"
            radius: 24
        }
        Rectangle {
            anchors.fill: parent
            radius: 24
            color: Theme.surfaceContainerLow
        }
        GradientFill {
            anchors.fill: parent
            visible: noticeCard.notice.alert
            radius: 24
            gradient: Theme.alertTintGradient
        }
        Column {
            id: column
            x: 16
            y: 16
            width: parent.width - 32
            spacing: 4
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56 + 8
                GradientFill {
                    width: 56
                    height: 56
                    radius: 28
                    gradient: noticeCard.notice.alert ? Theme.alertTintGradient : Theme.brandTintGradient
                }
                KitIcon {
                    x: 12
                    y: 12
                    width: 32
                    height: 32
                    name: noticeCard.notice.icon
                    color: noticeCard.notice.alert ? Theme.primary : Theme.secondary
                }
            }
            KitText {
                objectName: noticeCard.objectName + "-title"
                width: parent.width
                content: noticeCard.notice.title
                style: Theme.titleStyle
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 3
            }
            KitText {
                objectName: noticeCard.objectName + "-text"
                width: parent.width
                content: noticeCard.notice.text
                style: Theme.mutedBodyStyle
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 4
            }
        }
    }
}
