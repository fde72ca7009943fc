import QtQuick
import Torvel

// The warning of a low-quality release: an amber pill with a struck camera
// and the label in dark purple, one line.
Rectangle {
    id: badge
    property string label

    implicitHeight: 32
    implicitWidth: row.implicitWidth + 24
    radius: height / 2
    color: Theme.amber

    Accessible.role: Accessible.StaticText
    Accessible.name: badge.label

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: "videocamOff"
            color: Theme.ink
        }
        KitText {
            objectName: badge.objectName !== "" ? badge.objectName + "-label" : ""
            anchors.verticalCenter: parent.verticalCenter
            content: badge.label
            style: Theme.tagStyle
            color: Theme.ink
            maximumLineCount: 1
        }
    }
}
