import QtQuick
import Torvel
import TorvelExample

// The example screen of docs/ADDING-A-SCREEN.md: the saved playlists
// counted under the page's title, the kit's error title when the read
// failed, and Back, focused. The page object decides; this file lays out
// and binds.
FocusScope {
    id: root
    objectName: "playlist-count-screen"
    property string screenName
    property string pageLocation
    property var pageId

    PlaylistCountPage {
        id: page
        pageLocation: root.pageLocation
        pageId: root.pageId
        texts: L10n.texts
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }

    PageHeader {
        objectName: "playlist-count-header"
        anchors.centerIn: parent
        width: Math.min(680, root.width - 2 * Kit.pageSidePadding(root.width))
        icon: "playlistPlay"
        title: page.labels.title
        message: page.state === PlaylistCountPage.Failed ? page.labels.failed : page.count.line
        PrimaryPillButton {
            objectName: "playlist-count-back"
            label: page.labels.back
            icon: "back"
            autofocus: true
            action: () => page.back()
        }
    }
}
