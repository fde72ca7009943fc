import QtQuick
import Torvel

// A violet pill with the request kind's icon and label.
Rectangle {
    id: chip
    property string label
    property string icon
    implicitWidth: row.implicitWidth + 24
    implicitHeight: 32
    width: implicitWidth
    height: implicitHeight
    radius: 16
    color: Theme.withAlpha(Theme.violet, 0.14)
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KitIcon {
            width: 18
            height: 18
            anchors.verticalCenter: parent.verticalCenter
            name: chip.icon
            color: Theme.violet
        }
        KitText {
            anchors.verticalCenter: parent.verticalCenter
            content: chip.label
            style: Theme.labelBoldStyle
            color: Theme.violet
        }
    }
}
