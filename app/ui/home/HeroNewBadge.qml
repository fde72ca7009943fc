import QtQuick
import Torvel

// A fully rounded pill of the secondary container colour: the kind's icon
// and "New movie" or "New series" (at most 2 lines).
Rectangle {
    id: badge
    property string icon: "movie"
    property string label
    property real maxWidth: 10000

    implicitWidth: Math.min(badge.maxWidth, label.implicitWidth + 16 + 4 + 24)
    implicitHeight: Math.max(16, label.implicitHeight) + 8
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Theme.secondaryContainer

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        spacing: 4
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: badge.icon
            color: Theme.onSecondaryContainer
        }
        KitText {
            id: label
            objectName: badge.objectName + "-label"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, badge.maxWidth - 16 - 4 - 24))
            content: badge.label
            style: Theme.tagStyle
            color: Theme.onSecondaryContainer
            maximumLineCount: 2
        }
    }
}
