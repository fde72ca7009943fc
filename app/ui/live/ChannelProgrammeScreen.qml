pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/live/guide/channel": one channel's programmes of one day under the
// channel header and the day strip. From 880 wide the on-now panel stands in
// a 320 column beside the list and the hint closes the page; below, the
// panel heads the list. The list is the skeleton, the error, the cards or
// the empty day (with "Back to today" or "Full guide", and "Pick guide
// channel"). Without a playlist, or once the channel is gone, the whole page
// is that state.
FocusScope {
    id: page
    objectName: "channel-guide-page"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property alias state: programmeState
    readonly property bool wide: programmeState.wideFor(page.width)
    readonly property bool compact: programmeState.compactFor(page.width)
    readonly property channelProgrammeTexts texts: programmeState.labels
    readonly property real timeColumn: programmeState.timeColumnWidth(page.width, Theme.sp(14) / 14)
    readonly property var dayChips: {
        programmeState.revision; // read again with every change of the state
        return programmeState.dayChips(L10n.texts);
    }
    readonly property bool panelBeside: page.wide && programmeState.onNowShown

    ChannelProgrammePage {
        id: programmeState
        pageLocation: page.pageLocation
        pageId: page.pageId
        texts: L10n.texts
    }

    GuidePageFrame {
        notice: programmeState.notice

        EmptyState {
            objectName: "channel-guide-no-playlist"
            anchors.fill: parent
            visible: programmeState.body === ChannelProgrammePage.NoPlaylist
            icon: "playlistAdd"
            title: page.texts.noPlaylistTitle
            message: page.texts.noPlaylistMessage
            actionLabel: page.texts.addPlaylist
            actionIcon: "add"
            action: () => programmeState.addPlaylist()
            actionAutofocus: programmeState.body === ChannelProgrammePage.NoPlaylist
        }
        EmptyState {
            objectName: "channel-guide-not-found"
            anchors.fill: parent
            visible: programmeState.body === ChannelProgrammePage.NotFound
            icon: "tvOff"
            title: page.texts.notFoundTitle
            message: page.texts.notFoundMessage
            actionLabel: page.texts.back
            actionIcon: "back"
            action: () => programmeState.back()
            actionAutofocus: programmeState.body === ChannelProgrammePage.NotFound
        }

        GuidePageLayout {
            visible: programmeState.body === ChannelProgrammePage.Schedule
            compact: page.compact
            hintShown: page.wide

            header: Column {
                spacing: 8
                bottomPadding: 8
                ChannelGuideHeader {
                    objectName: "channel-guide-header"
                    width: parent.width
                    model: programmeState.header
                    compact: page.compact
                    backAction: () => programmeState.back()
                    fullGuideAction: () => programmeState.fullGuide()
                }
                DayStrip {
                    objectName: "channel-guide-days"
                    visible: programmeState.hasChannel
                    width: parent.width
                    height: visible ? GuidePage.chipRowHeight(Theme.sp(14) / 14) : 0
                    chips: page.dayChips
                    semanticLabel: page.texts.day
                    select: day => programmeState.selectDay(day)
                }
            }

            body: FocusScope {
                id: bodyScope
                objectName: "channel-guide-body"
                focus: true

                Item {
                    id: listArea
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    width: page.panelBeside ? parent.width - 24 - 320 : parent.width

                    ErrorState {
                        objectName: "channel-guide-error"
                        anchors.fill: parent
                        visible: programmeState.list === ChannelProgrammePage.Error
                        retry: () => programmeState.retry()
                        retryAutofocus: programmeState.list === ChannelProgrammePage.Error
                    }
                    GuideSkeleton {
                        objectName: "channel-guide-loading"
                        anchors.fill: parent
                        visible: programmeState.list === ChannelProgrammePage.Loading && programmeState.body === ChannelProgrammePage.Schedule
                        rows: 4
                    }
                    Column {
                        objectName: "channel-guide-empty"
                        anchors.fill: parent
                        visible: programmeState.list === ChannelProgrammePage.Empty
                        EmptyState {
                            width: parent.width
                            height: parent.height - (pick.visible ? pick.height + 16 : 0)
                            compact: true
                            icon: "eventNote"
                            title: page.texts.noProgrammesTitle
                            message: page.texts.noProgrammesMessage
                            actionLabel: programmeState.dayOffset !== 0 ? page.texts.backToToday
                                                                        : page.texts.fullGuide
                            actionIcon: programmeState.dayOffset !== 0 ? "today" : "grid"
                            action: () => {
                                if (programmeState.dayOffset !== 0)
                                    programmeState.selectDay(0);
                                else
                                    programmeState.fullGuide();
                            }
                            actionAutofocus: programmeState.list === ChannelProgrammePage.Empty
                        }
                        SecondaryPillButton {
                            id: pick
                            objectName: "channel-guide-pick-guide"
                            anchors.horizontalCenter: parent.horizontalCenter
                            visible: programmeState.playlistKnown
                            icon: "link"
                            label: page.texts.pickGuideChannel
                            action: () => programmeState.pickGuideChannel()
                        }
                    }
                    Flickable {
                        id: cards
                        objectName: "channel-guide-list"
                        anchors.fill: parent
                        visible: programmeState.list === ChannelProgrammePage.Cards
                        clip: true
                        contentWidth: width
                        contentHeight: cardColumn.height + 96
                        boundsBehavior: Flickable.StopAtBounds
                        // The card with the focus stays where it scrolled to
                        // when the cards above it are laid out anew.
                        property ProgrammeCard focusedCard: null

                        Column {
                            id: cardColumn
                            readonly property real room: programmeState.ringRoom(cards.width)
                            x: cardColumn.room
                            width: cards.width - 2 * cardColumn.room
                            topPadding: 8
                            onHeightChanged: {
                                if (cards.focusedCard && cards.focusedCard.activeFocus)
                                    cards.focusedCard.scrollIntoView(true);
                            }
                            Item {
                                width: cardColumn.width
                                height: topPanel.visible ? topPanel.implicitHeight + 16 : 0
                                OnNowPanel {
                                    id: topPanel
                                    objectName: "channel-guide-on-now"
                                    width: parent.width
                                    visible: !page.panelBeside && programmeState.onNowShown
                                    model: programmeState.onNow
                                }
                            }
                            Repeater {
                                model: programmeState.programmes
                                delegate: Item {
                                    id: row
                                    required property int index
                                    required property string start
                                    required property string startText
                                    required property string endText
                                    required property bool onAir
                                    required property bool upNext
                                    required property bool replayable
                                    required property string title
                                    required property string meta
                                    required property string description
                                    required property bool expanded
                                    required property real progress
                                    required property bool dimmed
                                    required property bool autofocus
                                    width: cardColumn.width
                                    height: programmeCard.implicitHeight + 8
                                    ProgrammeCard {
                                        id: programmeCard
                                        objectName: "channel-guide-card-" + row.index
                                        width: parent.width
                                        height: implicitHeight
                                        flick: cards
                                        labels: page.texts
                                        timeColumnWidth: page.timeColumn
                                        startText: row.startText
                                        endText: row.endText
                                        airing: row.onAir
                                        upNext: row.upNext
                                        replayable: row.replayable
                                        title: row.title
                                        meta: row.meta
                                        description: row.description
                                        expanded: row.expanded
                                        progress: row.progress
                                        dimmed: row.dimmed
                                        autofocus: row.autofocus && programmeState.list === ChannelProgrammePage.Cards
                                        activateAction: () => programmeState.activateRow(row.index)
                                        toggleAction: () => programmeState.toggleExpanded(row.index)
                                        onTookAutofocus: Qt.callLater(() => programmeState.initialFocusTaken())
                                        onActiveFocusChanged: {
                                            if (programmeCard.activeFocus)
                                                cards.focusedCard = programmeCard;
                                        }
                                    }
                                }
                            }
                        }
                    }
                }
                Flickable {
                    objectName: "channel-guide-side"
                    visible: page.panelBeside
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.right: parent.right
                    width: 320
                    contentWidth: width
                    contentHeight: sidePanel.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    OnNowPanel {
                        id: sidePanel
                        objectName: "channel-guide-side-on-now"
                        width: 320
                        visible: page.panelBeside
                        model: programmeState.onNow
                    }
                }
            }

            hint: OpenHint {
                objectName: "channel-guide-hint"
                topPadding: 8
                mode: Theme.Remote
                openLabel: page.texts.play
                optionsLabel: page.texts.details
                showOptions: true
                showBack: true
            }
        }
    }
}
