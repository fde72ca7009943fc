import QtQuick
import Torvel

// The notice of details that could not be read: a tinted rounded box with
// the cloud-off icon, the text and Retry.
Rectangle {
    id: banner
    property string text
    property string retryLabel
    property var retry: null

    implicitHeight: Math.max(row.implicitHeight, 48) + 24
    radius: 16
    color: Theme.withAlpha(Theme.primary, 0.12)

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            name: "cloudOff"
            color: Theme.primary
        }
        KitText {
            objectName: banner.objectName !== "" ? banner.objectName + "-text" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(0, row.width - 24 - retryButton.width - 2 * row.spacing)
            content: banner.text
            style: Theme.bodyStyle
            maximumLineCount: 2
        }
        SecondaryPillButton {
            id: retryButton
            objectName: banner.objectName !== "" ? banner.objectName + "-retry" : ""
            anchors.verticalCenter: parent.verticalCenter
            label: banner.retryLabel
            icon: "refresh"
            action: banner.retry
        }
    }
}
