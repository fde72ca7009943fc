import QtQuick
import Torvel

// The medium layout's card above the list: the playing video (0.4 of the
// inner width, at most 192), the selected channel's name and what it airs
// (or its DRM notice), and its Guide button. No space while nothing is selected.
Item {
    id: card
    required property LiveTvScreenState screen
    readonly property string selectedKey: card.screen.selectedKey
    readonly property bool playing: card.screen.playingKey !== ""
    readonly property liveChannelInfo info: {
        card.screen.revision; // read again with every change the panels redraw by
        return card.screen.channelInfo(card.selectedKey, L10n.texts);
    }
    readonly property liveProgramme programme: {
        card.screen.revision;
        return card.screen.programme(card.selectedKey, L10n.texts);
    }
    readonly property real innerWidth: width - 16
    objectName: "live-preview-card"
    visible: card.selectedKey !== ""
    implicitHeight: card.selectedKey === "" ? 0 : Math.max(videoBox.height, block.implicitHeight, guide.height) + 16 + 8

    ShadowBox {
        anchors.fill: box
        token: "cardShadow"
        radius: 16
    }
    Rectangle {
        id: box
        width: parent.width
        height: parent.height - 8
        radius: 16
        color: Theme.surfaceContainerLow
    }
    Row {
        x: 8
        y: 8
        width: card.innerWidth
        spacing: 0
        Item {
            id: videoBox
            visible: card.playing
            width: card.playing ? Math.min(192, card.innerWidth * 0.4) : 0
            height: width * 9 / 16
            PreviewSlot {
                objectName: "live-preview-card-video"
                anchors.fill: parent
                surroundColor: Theme.surfaceContainerLow
            }
        }
        Item {
            visible: card.playing
            width: 12
            height: 1
        }
        Column {
            id: block
            width: card.innerWidth - (card.playing ? videoBox.width + 12 : 0) - 8 - guide.width
            spacing: 4
            KitText {
                objectName: "live-preview-card-name"
                width: parent.width
                content: card.info.name
                style: Theme.titleSmallStyle
                maximumLineCount: 2
            }
            KitText {
                objectName: "live-preview-card-drm"
                visible: card.info.drm
                width: parent.width
                content: card.screen.labels.drmTitle
                style: Theme.captionStyle
                color: Theme.primary
                maximumLineCount: 4
            }
            Column {
                visible: !card.info.drm && card.programme.state === LiveProgrammeState.Skeleton
                width: parent.width
                SkeletonLine {}
                Item {
                    width: 1
                    height: 8
                }
                SkeletonLine {
                    lineWidth: 80
                }
            }
            KitText {
                objectName: "live-preview-card-no-info"
                visible: !card.info.drm && card.programme.state === LiveProgrammeState.NoInfo
                width: parent.width
                content: card.screen.labels.noInfoTitle
                style: Theme.mutedBodyStyle
                maximumLineCount: 2
            }
            Column {
                visible: !card.info.drm && card.programme.state === LiveProgrammeState.Ready
                width: parent.width
                spacing: 2
                Row {
                    objectName: "live-preview-card-now"
                    width: parent.width
                    spacing: 6
                    KitText {
                        id: nowLabel
                        content: card.screen.labels.now
                        style: Theme.tagStyle
                        color: Theme.primary
                        maximumLineCount: 1
                    }
                    KitText {
                        objectName: "live-preview-card-now-title"
                        width: Math.max(0, parent.width - nowLabel.width - 6)
                        // Right after its label, whatever the title's direction.
                        horizontalAlignment: Text.AlignLeft
                        content: card.programme.nowTitle
                        style: Theme.mutedBodyStyle
                        maximumLineCount: 1
                    }
                }
                ProgressStrip {
                    width: parent.width
                    fraction: card.programme.progress
                }
                KitText {
                    objectName: "live-preview-card-time"
                    width: parent.width
                    content: card.programme.nowLine
                    style: Theme.captionStyle
                    maximumLineCount: 1
                }
                Row {
                    objectName: "live-preview-card-next"
                    visible: card.programme.hasNext
                    width: parent.width
                    spacing: 6
                    KitText {
                        id: nextLabel
                        content: card.screen.labels.upNext
                        style: Theme.tagStyle
                        color: Theme.primary
                        maximumLineCount: 1
                    }
                    KitText {
                        width: Math.max(0, parent.width - nextLabel.width - nextStart.width - 12)
                        horizontalAlignment: Text.AlignLeft
                        content: card.programme.nextTitle
                        style: Theme.captionStyle
                        maximumLineCount: 1
                    }
                    KitText {
                        id: nextStart
                        content: card.programme.nextStart
                        style: Theme.captionStyle
                        maximumLineCount: 1
                    }
                }
            }
        }
        Item {
            width: 8
            height: 1
        }
        LiveGuideButton {
            id: guide
            screen: card.screen
            channelKey: card.selectedKey
        }
    }
}
