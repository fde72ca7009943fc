import QtQuick
import Torvel

// A fully rounded pill in its colour at 12 %: the icon (16) and the text in
// the colour, one line.
Rectangle {
    id: badge
    property string text: ""
    property color tone: Theme.green
    property string icon: ""

    readonly property real iconSpace: badge.icon !== "" ? 20 : 0
    implicitWidth: label.implicitWidth + badge.iconSpace + 20
    implicitHeight: Math.max(16, label.implicitHeight) + 8
    radius: height / 2
    color: Theme.withAlpha(badge.tone, 0.12)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: badge.icon !== ""
            width: 16
            height: 16
            name: badge.icon !== "" ? badge.icon : "close"
            color: badge.tone
        }
        KitText {
            id: label
            objectName: badge.objectName !== "" ? badge.objectName + "-text" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, badge.width - badge.iconSpace - 20))
            content: badge.text
            style: Theme.tagStyle
            color: badge.tone
            maximumLineCount: 1
        }
    }
}
