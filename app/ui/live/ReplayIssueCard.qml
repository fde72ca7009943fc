import QtQuick
import Torvel

// Why a programme cannot be played: a card at most 516 wide with a stripe
// in the issue's colour on its start side, the issue's icon, the title and
// message, and Close. Hidden while the controller shows nothing.
Item {
    id: card
    required property ReplayNoticeController controller

    visible: card.controller.shown
    implicitWidth: 516
    implicitHeight: content.implicitHeight + 32

    ShadowBox {
        anchors.fill: parent
        token: "cardShadow"
        radius: 16
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surfaceContainerLowest
        clip: true
        Rectangle {
            objectName: card.objectName !== "" ? card.objectName + "-stripe" : ""
            anchors.top: parent.top
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            width: 4
            color: card.controller.tone
        }
    }
    Row {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 12
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 44
            height: 44
            radius: 22
            color: Theme.withAlpha(card.controller.tone, 0.12)
            KitIcon {
                objectName: card.objectName !== "" ? card.objectName + "-icon" : ""
                anchors.centerIn: parent
                width: 24
                height: 24
                name: card.controller.shown ? card.controller.icon : "close"
                color: card.controller.tone
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: content.width - 44 - 48 - 24
            spacing: 4
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-title" : ""
                width: parent.width
                content: card.controller.issueName !== "" ? card.controller.title(L10n.texts) : ""
                style: Theme.titleStyle
                maximumLineCount: 2
            }
            KitText {
                objectName: card.objectName !== "" ? card.objectName + "-message" : ""
                width: parent.width
                content: card.controller.issueName + card.controller.timeText !== ""
                         ? card.controller.message(L10n.texts) : ""
                style: Theme.mutedBodyStyle
                maximumLineCount: 4
            }
        }
        HeaderAction {
            objectName: card.objectName !== "" ? card.objectName + "-close" : ""
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            label: card.controller.labels(L10n.texts).close
            action: () => card.controller.clear()
        }
    }
}
