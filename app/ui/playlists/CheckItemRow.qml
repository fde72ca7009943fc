import QtQuick
import Torvel

// One check of the connection check: the badge in the status's tone, the
// label over the detail, and at the end the status chip with the time the
// check took: before the chip on a screen from 600 wide, under it below.
Item {
    id: row
    property checkRow view
    property bool timeInline: true

    implicitHeight: Math.max(40, texts.implicitHeight, trailing.height) + 24

    IconBadge {
        id: badge
        objectName: "connection-check-badge-" + row.view.item
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        icon: row.view.icon
        tone: row.view.tone
        size: 40
    }
    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        KitText {
            objectName: "connection-check-label-" + row.view.item
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            content: row.view.label
            style: Theme.labelStyle
        }
        KitText {
            objectName: "connection-check-detail-" + row.view.item
            width: parent.width
            horizontalAlignment: Text.AlignLeft
            visible: row.view.detail !== ""
            content: row.view.detail
            style: Theme.captionStyle
        }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: row.timeInline ? chip.width + (time.visible ? time.width + 8 : 0) : Math.max(chip.width, time.width)
        height: row.timeInline ? chip.height : chip.height + (time.visible ? 4 + time.height : 0)

        KitText {
            id: time
            objectName: "connection-check-time-" + row.view.item
            visible: row.view.time !== ""
            anchors.right: row.timeInline ? chip.left : parent.right
            anchors.rightMargin: row.timeInline ? 8 : 0
            y: row.timeInline ? (chip.height - height) / 2 : chip.height + 4
            content: row.view.time
            style: Theme.captionStyle
        }
        StatusChip {
            id: chip
            objectName: "connection-check-status-" + row.view.item
            anchors.right: parent.right
            label: row.view.chipText
            icon: row.view.chipIcon
            tone: row.view.chipTone
        }
    }
}
