import QtQuick
import Torvel

// A small badge of a channel row: the icon at 16 in the badge's colour, 2,
// the label, on the colour at 12 %. Its row gives the width (the row's rule
// reads `naturalWidth`); a narrower badge cuts its label, down to the icon.
Rectangle {
    id: tileBadge
    property string icon
    property string label
    property color tint: Theme.primary
    // The badge is shown when it applies and its row leaves it room.
    property bool applies: true
    readonly property real naturalWidth: tileBadge.applies ? 4 + 16 + 2 + badgeLabel.implicitWidth + 4 : 0

    visible: tileBadge.applies && tileBadge.width > 0
    height: Math.max(16, badgeLabel.implicitHeight) + 2
    radius: 8
    color: Theme.withAlpha(tileBadge.tint, 0.12)

    KitIcon {
        id: badgeIcon
        anchors.left: parent.left
        anchors.leftMargin: 4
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
        width: Math.max(0, tileBadge.width - 4 - 16 - 2 - 4)
        visible: width > 0
        clip: true
        content: tileBadge.label
        style: Theme.tagStyle
        color: Theme.onSurface
        maximumLineCount: 1
    }
}
