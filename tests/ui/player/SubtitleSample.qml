import QtQuick
import Torvel

// The subtitle layer over a plain grey backdrop, so that its background and
// shadows can be read in a grab.
Rectangle {
    id: sample
    property alias model: subtitles
    color: "#808080"

    SubtitleViewModel {
        id: subtitles
        areaWidth: sample.width
        areaHeight: sample.height
    }

    SubtitleText {
        objectName: "sample-subtitle"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: subtitles
        visible: subtitles.showing
    }
}
