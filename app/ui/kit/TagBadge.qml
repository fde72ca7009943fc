import QtQuick
import Torvel

// A label on a coloured rounded box, with an optional icon before it; laid
// out left to right when `forceLeftToRight` is set.
Rectangle {
    id: badge
    property string label
    property color background: Theme.secondary
    property string icon: ""
    property color iconColor: Theme.onPrimary
    property bool forceLeftToRight: false

    color: badge.background
    radius: 8
    readonly property real iconSpace: badge.icon !== "" ? 18 : 0
    implicitWidth: label.implicitWidth + badge.iconSpace + 16
    implicitHeight: row.implicitHeight + 4

    Row {
        id: row
        x: 8
        y: 2
        spacing: 2
        LayoutMirroring.enabled: badge.forceLeftToRight ? false : badge.LayoutMirroring.enabled
        LayoutMirroring.childrenInherit: true
        KitIcon {
            visible: badge.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            name: badge.icon
            color: badge.iconColor
        }
        KitText {
            id: label
            objectName: badge.objectName !== "" ? badge.objectName + "-label" : ""
            width: Math.min(implicitWidth, Math.max(0, badge.width - 16 - badge.iconSpace))
            content: badge.label
            style: Theme.tagStyle
            color: Theme.onPrimary
        }
    }
}
