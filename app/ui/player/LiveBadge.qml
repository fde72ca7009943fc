import QtQuick
import Torvel

// "LIVE" on an accent-tinted pill with a glowing dot.
Rectangle {
    id: badge
    property string label
    readonly property color accent: Theme.coral
    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 8
    radius: height / 2
    color: Theme.withAlpha(accent, 0.16)
    border.width: 1
    border.color: Theme.withAlpha(accent, 0.5)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: badge.accent
            Rectangle {
                anchors.centerIn: parent
                width: 14
                height: 14
                radius: 7
                z: -1
                color: Theme.withAlpha(badge.accent, 0.3)
            }
        }
        KitText {
            objectName: badge.objectName !== "" ? badge.objectName + "-label" : ""
            content: badge.label
            style: Theme.tagStyle
            color: badge.accent
        }
    }
}
