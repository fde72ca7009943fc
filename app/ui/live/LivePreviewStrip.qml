import QtQuick
import QtQuick.Controls.Basic
import Torvel

// The phone layout's strip above the chips while a channel plays: the video
// with a full-screen button, and the playing channel's name and programme.
Item {
    id: strip
    required property LiveTvScreenState screen
    readonly property string playingKey: strip.screen.playingKey
    readonly property liveChannelInfo info: {
        strip.screen.revision; // read again with every change the panels redraw by
        return strip.screen.channelInfo(strip.playingKey, L10n.texts);
    }
    objectName: "live-preview-strip"
    visible: strip.playingKey !== ""
    implicitHeight: strip.playingKey === "" ? 0 : video.height + 4 + line.implicitHeight + 16

    Column {
        x: 8
        y: 8
        width: strip.width - 16
        spacing: 4
        Item {
            id: video
            width: parent.width
            height: width * 9 / 16
            PreviewSlot {
                objectName: "live-preview-strip-video"
                anchors.fill: parent
            }
            FocusSurface {
                id: fullScreenButton
                objectName: "live-preview-strip-fullscreen"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 8
                width: 40
                height: 40
                radius: 20
                fill: Theme.livePreviewScrim
                activate: () => strip.screen.openPlayer()
                Accessible.role: Accessible.Button
                Accessible.name: strip.screen.labels.fullScreen
                ToolTip.visible: fullScreenButton.hovered
                ToolTip.text: strip.screen.labels.fullScreen
                KitIcon {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    name: "fullscreen"
                    color: Theme.liveOverlayInk
                }
            }
        }
        KitText {
            id: line
            objectName: "live-preview-strip-line"
            width: parent.width
            content: strip.info.name
            // The caption's size and colour at weight 600.
            style: Theme.onSurfaceStyle(Qt.font({
                                                    "family": Theme.captionStyle.font.family,
                                                    "pixelSize": Theme.captionStyle.font.pixelSize,
                                                    "weight": Font.DemiBold
                                                }))
            color: Theme.captionStyle.color
            maximumLineCount: 1
        }
    }
}
