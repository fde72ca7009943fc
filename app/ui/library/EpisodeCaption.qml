import QtQuick
import Torvel

// The caption of the playing episode under the player's title: the episode
// label bold in the accent colour, then, with a title, "  ·  " and the
// title in the plain style, on at most 2 lines cut with an ellipsis.
Item {
    id: caption
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property EpisodeCaptionModel model
    readonly property real restWidth: Math.max(0, caption.width - label.width)

    implicitWidth: label.implicitWidth + rest.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, rest.visible ? rest.implicitHeight : 0)
    Accessible.name: caption.model ? caption.model.plainText : ""

    KitText {
        id: label
        objectName: "episode-caption-label"
        anchors.left: parent.left
        anchors.top: parent.top
        width: Math.min(implicitWidth, caption.width)
        content: caption.model ? caption.model.label : ""
        style: Theme.bodyStyle
        font.weight: Font.Bold
        color: Theme.accent
        maximumLineCount: 1
    }
    KitText {
        id: rest
        objectName: "episode-caption-title"
        visible: content !== ""
        anchors.left: label.right
        anchors.top: parent.top
        width: Math.min(implicitWidth, caption.restWidth)
        content: caption.model ? caption.model.rest : ""
        style: Theme.bodyStyle
        color: Theme.playerOnOverlay
        maximumLineCount: 2
    }
}
