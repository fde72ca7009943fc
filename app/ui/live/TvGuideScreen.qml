pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/live/guide": the programme grid of the active playlist's live channels
// under a header (Back, "TV guide" and, when wide, the day strip), the day
// strip again below a narrow header, and the category chips; the hint at the
// bottom when neither narrow nor on a phone. The body is the skeleton, the
// error, the empty list or the grid; without a playlist the whole page is
// the no-playlist state.
FocusScope {
    id: guidePage
    objectName: "tv-guide-page"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property alias state: guideState
    readonly property bool phone: UiServices.phone
    readonly property bool narrow: GuidePage.narrowFor(guidePage.width)
    readonly property tvGuideTexts texts: guideState.labels
    readonly property var dayChips: {
        guideState.revision; // read again with every change of the state
        return guideState.dayChips(L10n.texts);
    }
    readonly property var categoryChips: {
        guideState.revision;
        return guideState.categoryChips(L10n.texts);
    }

    TvGuidePage {
        id: guideState
        pageLocation: guidePage.pageLocation
        pageId: guidePage.pageId
        texts: L10n.texts
        // A control that had the focus can go with the body it stood in
        // (the no-playlist action while the playlist is still being read):
        // the page's focus then goes back into the body.
        onBodyChanged: Qt.callLater(guidePage.refocusBody)
    }

    function refocusBody() {
        if (guidePage.activeFocus && guidePage.Window.activeFocusItem === guidePage
                && guideState.body !== TvGuidePage.NoPlaylist)
            bodyScope.forceActiveFocus();
    }

    GuidePageFrame {
        id: frame
        notice: guideState.notice

        EmptyState {
            objectName: "tv-guide-no-playlist"
            anchors.fill: parent
            visible: guideState.body === TvGuidePage.NoPlaylist
            icon: "playlistAdd"
            title: guidePage.texts.noPlaylistTitle
            message: guidePage.texts.noPlaylistMessage
            actionLabel: guidePage.texts.addPlaylist
            actionIcon: "add"
            action: () => guideState.addPlaylist()
            actionAutofocus: guideState.body === TvGuidePage.NoPlaylist
        }

        GuidePageLayout {
            id: layout
            visible: guideState.body !== TvGuidePage.NoPlaylist
            compact: guidePage.narrow
            hintShown: GuidePage.hintShown(guidePage.narrow, guidePage.phone)

            header: Column {
                spacing: 4
                bottomPadding: 4
                Item {
                    objectName: "tv-guide-header"
                    width: parent.width
                    height: Math.max(48, title.implicitHeight)
                    Accessible.role: Accessible.Heading
                    Accessible.name: guidePage.texts.title
                    RoundIconButton {
                        id: backButton
                        objectName: "tv-guide-back"
                        anchors.left: parent.left
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "back"
                        mirrorIcon: true
                        label: guidePage.texts.back
                        action: () => guideState.back()
                    }
                    KitText {
                        id: title
                        objectName: "tv-guide-title"
                        anchors.left: backButton.right
                        anchors.leftMargin: 12
                        anchors.verticalCenter: parent.verticalCenter
                        width: guidePage.narrow ? parent.width - 60
                                                : Math.min(implicitWidth, (parent.width - 60) / 2)
                        content: guidePage.texts.title
                        style: guidePage.narrow ? Theme.titleLargeStyle : Theme.headlineStyle
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    DayStrip {
                        objectName: "day-strip"
                        visible: !guidePage.narrow
                        anchors.left: title.right
                        anchors.leftMargin: 24
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        chips: guidePage.dayChips
                        semanticLabel: guidePage.texts.day
                        select: day => guideState.selectDay(day)
                    }
                }
                DayStrip {
                    objectName: "day-strip-narrow"
                    visible: guidePage.narrow
                    width: parent.width
                    height: visible ? GuidePage.chipRowHeight(Theme.sp(14) / 14) : 0
                    chips: guidePage.dayChips
                    semanticLabel: guidePage.texts.day
                    select: day => guideState.selectDay(day)
                }
                GuideCategoryChips {
                    width: parent.width
                    entries: guidePage.categoryChips
                    select: wire => guideState.selectChip(wire)
                }
            }

            body: FocusScope {
                id: bodyScope
                objectName: "tv-guide-body"
                focus: true
                // The page opens on its body (the grid, else its state's
                // action), not on the chips above it.
                Nav.opens: true

                GuideSkeleton {
                    objectName: "tv-guide-loading"
                    anchors.fill: parent
                    visible: guideState.body === TvGuidePage.Loading
                    rows: 3
                }
                ErrorState {
                    objectName: "tv-guide-error"
                    anchors.fill: parent
                    visible: guideState.body === TvGuidePage.Failed
                    retry: () => guideState.retry()
                    retryAutofocus: guideState.body === TvGuidePage.Failed
                }
                EmptyState {
                    objectName: "tv-guide-empty"
                    anchors.fill: parent
                    visible: guideState.body === TvGuidePage.Empty
                    // On a television the remote needs somewhere to stand.
                    actionAutofocus: UiServices.tv && guideState.body === TvGuidePage.Empty
                    icon: "liveTv"
                    title: guidePage.texts.noChannelsTitle
                    message: guidePage.texts.noChannelsMessage
                    actionLabel: guideState.emptyShowsAll ? guidePage.texts.showAllChannels
                                                          : guidePage.texts.addPlaylist
                    actionIcon: guideState.emptyShowsAll ? "apps" : "playlistPlay"
                    action: () => {
                        if (guideState.emptyShowsAll)
                            guideState.showAllChannels();
                        else
                            guideState.addPlaylist();
                    }
                }
                // One grid while the body shows it, made again when it
                // comes back (the model keeps its window and focus).
                Repeater {
                    // A count: the same body again leaves the grid as it is.
                    model: guideState.body === TvGuidePage.Grid ? 1 : 0
                    FocusScope {
                        anchors.fill: parent
                        focus: !guidePage.phone
                        GuideGrid {
                            anchors.fill: parent
                            model: guideState.grid
                            narrow: guidePage.narrow
                            focus: true
                        }
                    }
                }
            }

            hint: OpenHint {
                objectName: "tv-guide-hint"
                topPadding: 4
                mode: Theme.Remote
                openLabel: guidePage.texts.play
                optionsLabel: guidePage.texts.channelGuide
                showOptions: true
                showBack: true
            }
        }
    }
}
