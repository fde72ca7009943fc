import QtQuick
import Torvel

// A notice of the form: a card tinted with its tone's colour with a border, the icon in a circle of that colour, the
// title, the message in the muted style and a secondary button when it has
// an action. Given the focus, its button takes it; without a button the
// notice itself holds it and shows the focus ring.
FocusScope {
    id: banner
    property playlistBanner notice
    property var action: null
    readonly property color tint: Theme.toneColor(banner.notice.tone)

    implicitHeight: Math.max(column.implicitHeight, 40) + 32

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: Qt.rgba(banner.tint.r, banner.tint.g, banner.tint.b, 0.10)
        border.width: banner.activeFocus && !actionButton.activeFocus ? 3 : 1
        border.color: banner.activeFocus && !actionButton.activeFocus
                      ? Theme.focusRing : Qt.rgba(banner.tint.r, banner.tint.g, banner.tint.b, 0.45)
    }
    Rectangle {
        id: circle
        // At the start side in both writing directions (anchors mirror, x does not).
        anchors.left: parent.left
        anchors.leftMargin: 16
        y: 16
        width: 40
        height: 40
        radius: 20
        color: banner.tint
        KitIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: banner.notice.icon
            color: Theme.onPrimary
        }
    }
    Column {
        id: column
        anchors.left: circle.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        spacing: 6
        KitText {
            objectName: banner.objectName !== "" ? banner.objectName + "-title" : ""
            width: parent.width
            content: banner.notice.title
            style: Theme.titleSmallStyle
            maximumLineCount: 3
        }
        KitText {
            objectName: banner.objectName !== "" ? banner.objectName + "-message" : ""
            visible: banner.notice.message !== ""
            width: parent.width
            content: banner.notice.message
            style: Theme.mutedBodyStyle
            maximumLineCount: 8
        }
        SecondaryPillButton {
            id: actionButton
            objectName: banner.objectName !== "" ? banner.objectName + "-action" : ""
            focus: actionButton.visible
            visible: banner.notice.hasAction && typeof banner.action === "function"
            label: banner.notice.actionLabel
            action: banner.action
        }
    }
}
