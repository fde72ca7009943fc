import QtQuick
import Torvel

// A fact about the selected channel under its name: icon and text in a pill.
Rectangle {
    id: chip
    property string icon
    property string text
    implicitWidth: chipRow.implicitWidth + 16
    implicitHeight: chipRow.implicitHeight + 4
    radius: height / 2
    color: Theme.surfaceContainerHigh
    Row {
        id: chipRow
        anchors.centerIn: parent
        spacing: 2
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: chip.icon
            color: Theme.onSurfaceVariant
        }
        KitText {
            objectName: chip.objectName + "-text"
            anchors.verticalCenter: parent.verticalCenter
            content: chip.text
            style: Theme.tagStyle
            color: Theme.onSurfaceVariant
            maximumLineCount: 1
        }
    }
}
