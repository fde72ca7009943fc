import QtQuick
import Torvel

// A small labelled chip of a details page or the home hero: the icon and one
// line of text in a rounded raised pill with a hairline outline. The label
// is cut with an ellipsis before the icon gives way; `maxWidth` bounds it.
Rectangle {
    id: chip
    property string label
    property string icon: ""
    property real maxWidth: 10000

    readonly property real iconSpace: chip.icon !== "" ? 16 + 6 : 0
    implicitHeight: 32
    implicitWidth: Math.min(chip.maxWidth, text.implicitWidth + chip.iconSpace + 24)
    height: implicitHeight
    width: implicitWidth
    radius: height / 2
    color: Theme.surfaceContainerHigh
    border.width: 1
    border.color: Theme.outlineVariant

    Accessible.role: Accessible.StaticText
    Accessible.name: chip.label

    Row {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 12
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.icon !== ""
            width: 16
            height: 16
            name: chip.icon
            color: Theme.onSurfaceVariant
        }
        KitText {
            id: text
            objectName: chip.objectName !== "" ? chip.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(0, chip.width - chip.iconSpace - 24))
            content: chip.label
            style: Theme.onSurfaceStyle(Theme.tagStyle.font)
            color: Theme.onSurfaceVariant
            maximumLineCount: 1
        }
    }
}
