import QtQuick
import Torvel

// A home row whose data failed, in place of the whole row: a card with the
// cloud-off icon, the row's title, "Couldn't load this row" and "Retry",
// which runs `retry` (drawn disabled without it).
Item {
    id: failed
    property string title: ""
    property var retry: null
    // The rows' texts (a HomeRow's `texts`).
    required property homeRowTexts texts

    implicitWidth: 720
    implicitHeight: card.height

    Rectangle {
        id: card
        objectName: failed.objectName !== "" ? failed.objectName + "-card" : ""
        x: 24
        width: Math.max(0, failed.width - 48)
        height: Math.max(72, lines.height) + 32
        radius: 16
        color: Theme.surfaceContainerLow
        border.width: 1
        border.color: Theme.outlineVariant

        KitIcon {
            id: icon
            objectName: failed.objectName !== "" ? failed.objectName + "-icon" : ""
            anchors.left: parent.left
            anchors.leftMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            width: 32
            height: 32
            name: "cloudOff"
            color: Theme.onSurfaceVariant
        }
        Column {
            id: lines
            anchors.left: icon.right
            anchors.leftMargin: 16
            anchors.right: retryButton.left
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            KitText {
                objectName: failed.objectName !== "" ? failed.objectName + "-title" : ""
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                content: failed.title
                style: Theme.titleStyle
                maximumLineCount: 2
            }
            KitText {
                objectName: failed.objectName !== "" ? failed.objectName + "-message" : ""
                width: parent.width
                horizontalAlignment: Text.AlignLeft
                content: failed.texts.rowFailed
                style: Theme.mutedBodyStyle
                maximumLineCount: 2
            }
        }
        SecondaryPillButton {
            id: retryButton
            objectName: failed.objectName !== "" ? failed.objectName + "-retry" : ""
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            label: failed.texts.retry
            icon: "refresh"
            action: typeof failed.retry === "function" ? failed.retry : null
        }
    }
}
