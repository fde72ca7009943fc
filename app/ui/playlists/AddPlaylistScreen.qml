import QtQuick
import Torvel

// "/playlists/add": the back header with the page's title and line, then
// the ways to add a playlist, centred and at most 760 wide, scrolling.
FocusScope {
    id: screenRoot
    objectName: "add-playlist-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property addPlaylistLabels labels: pageModel.labels

    AddPlaylistPage {
        id: pageModel
        texts: L10n.texts
    }

    BackHeader {
        id: header
        objectName: "add-playlist-header"
        anchors.left: parent.left
        anchors.right: parent.right
        title: screenRoot.labels.addTitle
        subtitle: screenRoot.labels.line
    }

    Flickable {
        id: scroller
        objectName: "add-playlist-scroll"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: options.implicitHeight + 12 + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        AddPlaylistOptions {
            id: options
            y: 12
            width: Math.min(760, scroller.width - 32)
            x: (scroller.width - width) / 2
            focus: true
        }
    }
}
