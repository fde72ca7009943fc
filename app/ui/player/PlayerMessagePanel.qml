import QtQuick
import Torvel

// The loading and reconnecting card: a turning ring beside the item's name
// (when known) and the message.
Item {
    id: panel
    property string title
    property string message

    PlayerCard {
        id: box
        objectName: "player-message-panel"
        width: Math.min(maxWidth, panel.width - 48)
        anchors.centerIn: parent
        height: implicitHeight
        padTop: 16
        padBottom: 16
        contentHeight: Math.max(48, texts.implicitHeight)

        PlayerSpinner {
            id: spinner
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
        }
        Column {
            id: texts
            anchors.left: spinner.right
            anchors.leftMargin: 16
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            KitText {
                objectName: "player-message-title"
                width: parent.width
                visible: content !== ""
                content: panel.title
                style: Theme.titleLargeStyle
                color: Theme.playerOnOverlay
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            KitText {
                objectName: "player-message-text"
                width: parent.width
                content: panel.message
                style: Theme.bodyStyle
                color: Theme.overlayTextMuted
            }
        }
    }
}
