import QtQuick
import Torvel

// The first page of a user without playlists. From 840 wide the welcome
// panel (340) stands at the start side, filling the height, and the choice
// of ways to add a playlist scrolls beside it; narrower, one scrolling
// column holds the compact panel, the heading and the cards. No Back of its
// own.
FocusScope {
    id: screenRoot
    objectName: "welcome-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property addPlaylistLabels labels: pageModel.labels
    readonly property bool wide: width >= 840

    AddPlaylistPage {
        id: pageModel
        texts: L10n.texts
    }

    MessagePanel {
        id: widePanel
        objectName: "welcome-panel"
        visible: screenRoot.wide
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 16
        width: 340
        icon: "liveTv"
        title: screenRoot.labels.welcomeTitle
        message: screenRoot.labels.welcomeMessage
        features: pageModel.features
    }

    Flickable {
        id: scroller
        objectName: "welcome-scroll"
        anchors.left: screenRoot.wide ? widePanel.right : parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        contentWidth: width
        contentHeight: column.implicitHeight + 2 * column.pad
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            readonly property real pad: screenRoot.wide ? 24 : 16
            x: column.pad
            y: column.pad
            width: scroller.width - 2 * column.pad

            MessagePanel {
                objectName: "welcome-panel-compact"
                visible: !screenRoot.wide
                width: parent.width
                height: implicitHeight
                compact: true
                icon: "liveTv"
                title: screenRoot.labels.welcomeTitle
                message: screenRoot.labels.welcomeMessage
            }
            Item {
                visible: !screenRoot.wide
                width: 1
                height: 24
            }
            KitText {
                objectName: "welcome-heading"
                width: parent.width
                content: screenRoot.labels.heading
                style: Theme.titleLargeStyle
                font.weight: Font.Bold
            }
            Item {
                width: 1
                height: 4
            }
            KitText {
                objectName: "welcome-line"
                width: parent.width
                content: screenRoot.labels.line
                style: Theme.mutedBodyStyle
            }
            Item {
                width: 1
                height: screenRoot.wide ? 24 : 16
            }
            AddPlaylistOptions {
                width: parent.width
                    focus: true
            }
        }
    }
}
