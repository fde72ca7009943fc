import QtQuick
import Torvel

// One way to add a playlist: a raised card (radius 24, at least 80 high,
// padding 16) with the option's badge, its title and subtitle and a
// chevron; activating it opens the option's location above the page.
FocusSurface {
    id: card
    property addOption option
    property var open: null
    property bool autofocus: false

    objectName: card.option.key
    radius: 24
    shadowToken: "cardShadow"
    fill: Theme.surfaceContainerLowest
    implicitHeight: Math.max(80, texts.implicitHeight + 32)
    focus: card.autofocus
    activate: () => card.open(card.option.location)
    Accessible.role: Accessible.Button
    Accessible.name: card.option.title

    IconBadge {
        id: badge
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        size: 48
        icon: card.option.icon
        tone: card.option.toneValue
    }
    Column {
        id: texts
        anchors.left: badge.right
        anchors.leftMargin: 16
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KitText {
            objectName: card.objectName + "-title"
            width: parent.width
            content: card.option.title
            style: Theme.titleStyle
            maximumLineCount: 2
        }
        KitText {
            objectName: card.objectName + "-subtitle"
            width: parent.width
            content: card.option.subtitle
            style: Theme.captionStyle
            maximumLineCount: 3
        }
    }
    KitIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        name: "chevron"
        color: Theme.onSurfaceVariant
        mirrored: card.LayoutMirroring.enabled
    }
}
