import QtQuick
import Torvel

// The text subtitles over the one video view: laid over the view wherever
// the player host puts it, the text block on the bottom margin that
// SubtitleViewModel gives for the view's size.
Item {
    id: layer
    required property MpvVideoItem video

    parent: layer.video
    anchors.fill: parent

    SubtitleViewModel {
        id: subtitles
        video: layer.video
        areaWidth: layer.width
        areaHeight: layer.height
    }

    SubtitleText {
        objectName: "torvel-player-subtitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: subtitles
        visible: subtitles.showing
    }
}
