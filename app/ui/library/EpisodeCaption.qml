import QtQuick
import Torvel

// The caption of the playing episode under the player's title: the episode
// label bold in the accent colour, then, with a title, "  ·  " and the
// title; at most 2 lines, cut with an ellipsis.
Item {
    id: caption
    // The page lets the model go with the piece; a view may outlive it by a moment.
    required property EpisodeCaptionModel model

    implicitWidth: line.implicitWidth
    implicitHeight: line.implicitHeight

    Text {
        id: line
        objectName: "episode-caption"
        width: caption.width
        text: caption.model ? caption.model.styledText(Theme.accent) : ""
        textFormat: Text.StyledText
        font: Theme.bodyStyle.font
        color: Theme.playerOnOverlay
        elide: Text.ElideRight
        wrapMode: Text.Wrap
        maximumLineCount: 2
        horizontalAlignment: L10n.texts.startTextAlign()
        // The plain caption, for reading aloud.
        Accessible.name: caption.model ? caption.model.plainText : ""
    }
}
