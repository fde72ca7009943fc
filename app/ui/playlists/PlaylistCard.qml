pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// One playlist: the kind's badge (filled on the active playlist), the name
// in its own direction, the server, the chips ("Active", the kind, "Login
// refused" or "Account expired") and the sync line, with "more" at the end;
// the border in the brand tone on the active playlist.
FocusSurface {
    id: surface
    required property playlistCard card
    required property PlaylistsPage tab
    property bool cardFocused: false

    objectName: surface.card.key + "-surface"
    focused: surface.cardFocused
    radius: 24
    fill: "transparent"
    implicitHeight: frame.implicitHeight
    height: implicitHeight

    ToneCard {
        id: frame
        objectName: surface.card.key + "-frame"
        width: surface.width
        height: implicitHeight
        padding: 16
        tone: surface.card.active ? Theme.Accent : -1

        Item {
            width: surface.width - 32
            height: Math.max(48, 64, details.height)

            IconBadge {
                id: badge
                objectName: surface.card.key + "-badge"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                size: 64
                icon: surface.card.kindIcon
                tone: Theme.Brand
                filled: surface.card.active
            }
            Column {
                id: details
                anchors.left: badge.right
                anchors.leftMargin: 16
                anchors.right: more.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                KitText {
                    objectName: surface.card.key + "-name"
                    width: parent.width
                    content: surface.card.nameText
                    style: Theme.titleStyle
                    // At the card's start edge, beside the host and chips,
                    // whatever the name's own direction.
                    horizontalAlignment: Text.AlignLeft
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Item {
                    width: 1
                    height: 2
                    visible: surface.card.host !== ""
                }
                KitText {
                    objectName: surface.card.key + "-host"
                    width: parent.width
                    visible: surface.card.host !== ""
                    content: surface.card.host
                    style: Theme.captionStyle
                    horizontalAlignment: Text.AlignLeft
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
                Item {
                    width: 1
                    height: 8
                }
                Flow {
                    objectName: surface.card.key + "-chips"
                    width: parent.width
                    spacing: 4
                    Item {
                        visible: surface.card.active
                        width: activeChip.width + 4
                        height: activeChip.height
                        StatusChip {
                            id: activeChip
                            objectName: surface.card.key + "-active"
                            label: surface.card.activeLabel
                            icon: "checkCircle"
                            tone: Theme.Success
                            filled: true
                        }
                    }
                    Item {
                        width: kindChip.width + 4
                        height: kindChip.height
                        StatusChip {
                            id: kindChip
                            objectName: surface.card.key + "-kind"
                            label: surface.card.kindLabel
                            icon: surface.card.kindIcon
                            tone: Theme.Brand
                        }
                    }
                    Item {
                        visible: surface.card.problemLabel !== ""
                        width: problemChip.width + 4
                        height: problemChip.height
                        StatusChip {
                            id: problemChip
                            objectName: surface.card.key + "-problem"
                            label: surface.card.problemLabel
                            icon: surface.card.problemIcon
                            tone: Theme.Danger
                        }
                    }
                }
                Item {
                    width: 1
                    height: 8
                }
                PlaylistSyncLine {
                    objectName: surface.card.key + "-sync"
                    width: parent.width
                    card: surface.card
                    layout: surface.tab.lineLayout(surface.card.syncing, surface.card.percentText !== "", width)
                }
            }
            KitIcon {
                id: more
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 24
                height: 24
                name: "moreVert"
                color: Theme.onSurfaceVariant
            }
        }
    }
}
