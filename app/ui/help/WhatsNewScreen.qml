pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/about/whats-new": Back (focused first), the heading, the line under it
// and one card per feature of this release, in a column of at most 680 at
// the start side that scrolls. The cards take the focus so that a remote
// moves through them; they do nothing when pressed.
FocusScope {
    id: screen
    objectName: "whats-new-screen"
    property string screenName
    property string pageLocation
    property var pageId

    WhatsNewPage {
        id: notes
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        texts: L10n.texts
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    Flickable {
        id: flick
        objectName: "whats-new-scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            anchors.left: parent.left
            anchors.leftMargin: Kit.pageSidePadding(flick.width)
            y: 16
            width: Math.min(680, flick.width - 2 * Kit.pageSidePadding(flick.width))
            spacing: 16

            SecondaryPillButton {
                objectName: "whats-new-back"
                label: notes.backLabel
                icon: "back"
                autofocus: true
                action: () => notes.back()
            }
            Column {
                width: parent.width
                spacing: 4
                KitText {
                    objectName: "whats-new-heading"
                    width: parent.width
                    content: notes.heading
                    style: Theme.headlineStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                    Accessible.role: Accessible.Heading
                }
                KitText {
                    objectName: "whats-new-subtitle"
                    width: parent.width
                    content: notes.subtitle
                    style: Theme.mutedBodyStyle
                    maximumLineCount: 2
                    horizontalAlignment: Text.AlignLeft
                }
            }

            Repeater {
                model: notes.features
                FocusSurface {
                    id: card
                    required property whatsNewFeatureView modelData
                    required property int index
                    objectName: "whats-new-card-" + index
                    width: column.width
                    implicitHeight: cardRow.height + 32
                    radius: 20
                    shadowToken: "cardShadow"
                    Accessible.role: Accessible.StaticText
                    Accessible.name: card.modelData.title

                    Row {
                        id: cardRow
                        x: 16
                        y: 16
                        width: card.width - 32
                        spacing: 16
                        Rectangle {
                            id: badge
                            width: 48
                            height: 48
                            radius: 24
                            color: Theme.withAlpha(card.modelData.color, 0.14)
                            KitIcon {
                                anchors.centerIn: parent
                                width: 24
                                height: 24
                                name: card.modelData.icon
                                color: card.modelData.color
                            }
                        }
                        Column {
                            width: cardRow.width - badge.width - 16
                            spacing: 4
                            KitText {
                                objectName: card.objectName + "-title"
                                width: parent.width
                                content: card.modelData.title
                                style: Theme.titleStyle
                                maximumLineCount: 2
                                horizontalAlignment: Text.AlignLeft
                            }
                            KitText {
                                objectName: card.objectName + "-text"
                                width: parent.width
                                content: card.modelData.text
                                style: Theme.mutedBodyStyle
                                maximumLineCount: 4
                                horizontalAlignment: Text.AlignLeft
                            }
                        }
                    }
                }
            }
        }
    }
}
