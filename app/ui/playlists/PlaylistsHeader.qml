import QtQuick
import Torvel

// The tab's header: the title with the count chip, the line under it and
// "Add playlist" at the end side from 600, else under the texts and as wide
// as the page. 16 below it the cards begin. It is the page's chrome: the
// page opens on its first card.
Item {
    id: header
    required property PlaylistsPage tab
    Nav.chrome: true
    // The page's width, which the layout follows.
    property real pageWidth: header.width
    readonly property bool sideBySide: header.tab.headerSideBySide(header.pageWidth)

    implicitHeight: (header.sideBySide ? Math.max(texts.height, add.height) : texts.height + 16 + add.height) + 16

    Column {
        id: texts
        width: header.sideBySide ? header.width - 16 - add.implicitWidth : header.width
        y: header.sideBySide ? Math.max(0, (add.height - height) / 2) : 0
        spacing: 4
        Flow {
            id: titleRow
            width: parent.width
            spacing: 12
            KitText {
                id: title
                objectName: "playlists-title"
                content: header.tab.labels.title
                style: Theme.headlineStyle
            }
            // The chip centred on the title's line.
            Item {
                width: count.width
                height: Math.max(title.height, count.height)
                StatusChip {
                    id: count
                    objectName: "playlists-count"
                    anchors.verticalCenter: parent.verticalCenter
                    label: header.tab.countText
                    tone: Theme.Brand
                }
            }
        }
        KitText {
            objectName: "playlists-subtitle"
            width: parent.width
            content: header.tab.labels.subtitle
            style: Theme.mutedBodyStyle
        }
    }
    PrimaryPillButton {
        id: add
        objectName: "playlists-add"
        anchors.right: parent.right
        y: header.sideBySide ? Math.max(0, (texts.height - height) / 2) : texts.height + 16
        width: header.sideBySide ? implicitWidth : header.width
        label: header.tab.labels.addLabel
        icon: "add"
        action: () => header.tab.addPlaylist()
    }
}
