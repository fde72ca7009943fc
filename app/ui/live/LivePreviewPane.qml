pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The wide layout's preview pane: "Pick a channel" while nothing is
// selected, the DRM notice for a DRM channel while nothing plays; otherwise
// the selected channel's summary, the playing video (or the channel's
// placeholder) and what it airs.
Item {
    id: pane
    required property LiveTvScreenState screen
    readonly property string selectedKey: pane.screen.selectedKey
    readonly property bool playing: pane.screen.playingKey !== ""
    readonly property liveChannelInfo info: {
        pane.screen.revision; // read again with every change the panels redraw by
        return pane.screen.channelInfo(pane.selectedKey, L10n.texts);
    }
    readonly property liveProgramme programme: {
        pane.screen.revision;
        return pane.screen.programme(pane.selectedKey, L10n.texts);
    }
    readonly property int view: pane.screen.previewView

    LiveNoticeCard {
        objectName: "live-preview-pick"
        anchors.fill: parent
        anchors.margins: 12
        visible: pane.view === LiveTvScreenState.Pick
        notice: pane.screen.notice(LiveTvScreenState.PickNotice, L10n.texts)
    }
    LiveNoticeCard {
        objectName: "live-preview-drm"
        anchors.fill: parent
        anchors.margins: 12
        visible: pane.view === LiveTvScreenState.Drm
        notice: pane.screen.notice(LiveTvScreenState.DrmNotice, L10n.texts)
    }

    Column {
        id: column
        visible: pane.view === LiveTvScreenState.Channel
        x: 12
        y: 12
        width: pane.width - 24
        height: pane.height - 24
        spacing: 12

        // The summary: logo, name and the chips.
        Row {
            id: summary
            objectName: "live-preview-summary"
            width: parent.width
            spacing: 12
            Item {
                width: 56
                height: 56
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.surfaceContainerLowest
                }
                InitialsPlaceholder {
                    anchors.fill: parent
                    visible: !summaryLogo.loaded
                    name: pane.info.name
                    kindIcon: "liveTv"
                    compact: true
                    radius: 12
                }
                ArtworkImage {
                    id: summaryLogo
                    anchors.fill: parent
                    url: pane.info.logo
                    fallbackUrl: pane.info.guideIcon
                    playlistId: pane.info.playlistId
                    fit: Image.PreserveAspectFit
                    reduceMotion: Theme.reduceMotion
                }
            }
            Column {
                width: parent.width - 56 - 12
                spacing: 4
                KitText {
                    objectName: "live-preview-name"
                    width: parent.width
                    content: pane.info.name
                    style: Theme.titleLargeStyle
                    maximumLineCount: 2
                }
                Flow {
                    width: parent.width
                    spacing: 4
                    LiveInfoChip {
                        objectName: "live-preview-chip-number"
                        visible: pane.info.numberText !== ""
                        icon: "hash"
                        text: pane.info.numberText
                    }
                    LiveInfoChip {
                        objectName: "live-preview-chip-catchup"
                        visible: pane.info.catchupText !== ""
                        icon: "clock"
                        text: pane.info.catchupText
                    }
                    LiveInfoChip {
                        objectName: "live-preview-chip-radio"
                        visible: pane.info.radio
                        icon: "radio"
                        text: pane.screen.labels.radio
                    }
                    LiveInfoChip {
                        objectName: "live-preview-chip-favorite"
                        visible: pane.info.favorite
                        icon: "heart"
                        text: pane.screen.labels.favorites
                    }
                    LiveInfoChip {
                        objectName: "live-preview-chip-locked"
                        visible: pane.info.locked
                        icon: "lock"
                        text: pane.screen.labels.locked
                    }
                    LiveGuideButton {
                        screen: pane.screen
                        channelKey: pane.selectedKey
                        chip: true
                    }
                }
            }
        }

        // The 16:9 box: the playing video, else the selected channel's placeholder.
        Item {
            id: videoBox
            width: parent.width
            height: width * 9 / 16
            PreviewSlot {
                objectName: "live-preview-video"
                anchors.fill: parent
                visible: pane.playing
                surroundColor: Theme.surface
            }
            Item {
                objectName: "live-preview-placeholder"
                anchors.fill: parent
                visible: !pane.playing
                clip: true
                InitialsPlaceholder {
                    anchors.fill: parent
                    name: pane.info.name
                    kindIcon: "liveTv"
                    radius: 16
                }
                Item {
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.margins: 8
                    width: Math.min(parent.width - 16, pillRow.implicitWidth + 16)
                    height: pillRow.implicitHeight + 8
                    GradientFill {
                        anchors.fill: parent
                        radius: height / 2
                        gradient: Theme.brandStripGradient
                        mirrored: LayoutMirroring.enabled
                    }
                    Row {
                        id: pillRow
                        anchors.centerIn: parent
                        spacing: 2
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            name: "play"
                            color: Theme.onPrimary
                        }
                        KitText {
                            objectName: "live-preview-select-hint"
                            anchors.verticalCenter: parent.verticalCenter
                            content: pane.screen.labels.selectToPreview
                            style: Theme.tagStyle
                            color: Theme.onPrimary
                            maximumLineCount: 1
                        }
                    }
                }
            }
        }

        // What the selected channel airs, or the DRM notice.
        Item {
            id: programmeArea
            width: parent.width
            height: Math.max(0, column.height - summary.height - videoBox.height - 24)
            LiveNoticeCard {
                objectName: "live-preview-drm-notice"
                anchors.fill: parent
                visible: pane.info.drm
                notice: pane.screen.notice(LiveTvScreenState.DrmNotice, L10n.texts)
            }
            LiveNoticeCard {
                objectName: "live-preview-no-info"
                anchors.fill: parent
                visible: !pane.info.drm && pane.programme.state === LiveProgrammeState.NoInfo
                notice: pane.screen.notice(LiveTvScreenState.NoInfoNotice, L10n.texts)
            }
            Column {
                objectName: "live-preview-skeleton"
                visible: !pane.info.drm && pane.programme.state === LiveProgrammeState.Skeleton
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
            Flickable {
                anchors.fill: parent
                visible: !pane.info.drm && pane.programme.state === LiveProgrammeState.Ready
                clip: true
                contentHeight: cards.implicitHeight
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: cards
                    width: parent.width
                    NowNextCard {
                        objectName: "live-preview-now"
                        width: parent.width
                        caption: pane.screen.labels.now
                        title: pane.programme.nowTitle
                        timeRange: pane.programme.nowRange
                        progress: pane.programme.progress
                        remark: pane.programme.remark
                    }
                    NowNextCard {
                        objectName: "live-preview-next"
                        visible: pane.programme.hasNext
                        width: parent.width
                        caption: pane.screen.labels.upNext
                        title: pane.programme.nextTitle
                        timeRange: pane.programme.nextRange
                    }
                }
            }
        }
    }
}
