import QtQuick
import Torvel

// A small badge of a channel row: the icon at 16 in the badge's colour, 2,
// the label, on the colour at 12 %; it may shrink to its row.
Rectangle {
    id: tileBadge
    property string icon
    property string label
    property color tint: Theme.primary
    property real maxWidth: 1000

    width: Math.min(maxWidth, badgeIcon.width + 2 + badgeLabel.implicitWidth + 8)
    height: Math.max(16, badgeLabel.implicitHeight) + 2
    radius: 8
    color: Qt.rgba(tileBadge.tint.r, tileBadge.tint.g, tileBadge.tint.b, 0.12)

    KitIcon {
        id: badgeIcon
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        name: tileBadge.icon
        color: tileBadge.tint
    }
    KitText {
        id: badgeLabel
        objectName: tileBadge.objectName + "-label"
        anchors.left: badgeIcon.right
        anchors.leftMargin: 2
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, tileBadge.width - badgeIcon.width - 10)
        content: tileBadge.label
        style: Theme.tagStyle
        color: Theme.onSurface
        maximumLineCount: 1
    }
}
