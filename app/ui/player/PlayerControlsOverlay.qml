import QtQuick
import Torvel

// The controls over the video: a top bar with Back, the title, the kind
// badges and the opener's information line, and a bottom bar with the seek bar and the transport and action
// buttons. The transport row is left to right in every language. Both bars
// report their heights (for the audio-only screen).
Item {
    id: overlay
    property bool completed: false
    Component.onCompleted: completed = true
    required property PlayerPage screen
    readonly property bool narrow: screen.isNarrowLayout(width)
    readonly property real edge: narrow ? 16 : 32
    readonly property real gap: narrow ? 12 : 16
    readonly property bool shown: screen.bars.shown
    readonly property bool focusable: shown && !screen.bars.passive
    property alias playButton: playButton
    property alias optionsButton: optionsButton
    property alias episodesButton: episodesButton
    property alias seekBar: seekBar

    opacity: shown ? 1 : 0
    // Shown at once (so that the focus can land while it fades in), hidden
    // once faded out.
    visible: shown || opacity > 0
    enabled: shown
    Behavior on opacity {
        NumberAnimation {
            duration: Theme.motion(200)
        }
    }

    // The page's margin from the window's bottom (the safe area).
    readonly property real marginBelow: Theme.safeBottom
    onMarginBelowChanged: reportHeights()
    function reportHeights() {
        screen.reportControlsHeights(topBar.height, bottomBar.height, edge, marginBelow)
    }

    // ---- top bar ----
    Item {
        id: topBar
        objectName: "player-top-bar"
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        height: topRow.implicitHeight + overlay.edge * 3
        clip: true
        onHeightChanged: overlay.reportHeights()

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: Theme.playerBarScrim
                }
                GradientStop {
                    position: 0.55
                    color: Theme.playerBarScrim
                }
                GradientStop {
                    position: 1
                    color: "transparent"
                }
            }
        }
        Row {
            id: topRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: overlay.edge
            spacing: overlay.narrow ? 12 : 24

            PlayerPillButton {
                id: backButton
                objectName: "player-back"
                label: overlay.screen.label(L10n.texts, PlayerTexts.Back)
                icon: "back"
                activeFocusOnTab: overlay.focusable
                activate: () => overlay.screen.leavePlayer()
            }
            Column {
                width: topRow.width - backButton.width - topRow.spacing
                // Centred on the back button, unless taller (the live now and
                // next lines): then it starts at the button's top edge. Read
                // once the overlay is complete: measuring the column while
                // its bindings are first set up would read them in a loop.
                y: overlay.completed ? Math.max(0, (backButton.height - height) / 2) : 0
                spacing: 4
                Row {
                    width: parent.width
                    spacing: 12
                    KitText {
                        id: titleText
                        objectName: "player-title"
                        width: Math.min(implicitWidth, parent.width - (liveBadge.visible ? liveBadge.width + 12 : 0))
                        content: overlay.screen.shownItem.title
                        style: overlay.narrow ? Theme.titleLargeStyle : Theme.headlineStyle
                        color: Theme.playerOnOverlay
                        maximumLineCount: overlay.narrow ? 2 : 1
                        horizontalAlignment: Text.AlignLeft
                    }
                    LiveBadge {
                        id: liveBadge
                        objectName: "player-live-badge"
                        visible: overlay.screen.bars.plainLive
                        anchors.verticalCenter: titleText.verticalCenter
                        label: overlay.screen.label(L10n.texts, PlayerTexts.Live)
                    }
                }
                KitText {
                    objectName: "player-kind-badge"
                    readonly property string badge: overlay.screen.shownItem.kindBadge
                    visible: badge !== ""
                    width: parent.width
                    content: badge
                    style: Theme.bodyStyle
                    color: Theme.overlayTextMuted
                    maximumLineCount: 1
                }
                // The opener's information line, 12 below the lines above.
                Item {
                    visible: overlay.screen.shownItem.infoInControls
                    width: parent.width
                    height: infoSlot.height + 8
                    HookViewSlot {
                        id: infoSlot
                        objectName: "player-info-row"
                        y: 8
                        width: parent.width
                        view: overlay.screen.pieces.infoSource
                        viewModel: overlay.screen.pieces.infoModel
                        focusable: overlay.focusable
                    }
                }
            }
        }
    }

    // ---- bottom bar ----
    Item {
        id: bottomBar
        objectName: "player-bottom-bar"
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: bottomColumn.implicitHeight + overlay.edge * 2 + (overlay.narrow ? 24 : overlay.edge)
        onHeightChanged: overlay.reportHeights()

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop {
                    position: 0
                    color: "transparent"
                }
                GradientStop {
                    position: 0.45
                    color: Theme.playerBarScrim
                }
                GradientStop {
                    position: 1
                    color: Theme.playerBarScrim
                }
            }
        }
        Column {
            id: bottomColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: overlay.edge
            anchors.rightMargin: overlay.edge
            anchors.bottomMargin: overlay.narrow ? 24 : overlay.edge
            spacing: overlay.gap

            PlayerSeekBar {
                id: seekBar
                objectName: "player-seek-ltr"
                visible: !overlay.screen.bars.plainLive
                width: parent.width
                screen: overlay.screen
                positionMs: overlay.screen.bars.positionMs
                durationMs: overlay.screen.bars.durationMs
                takesFocus: overlay.focusable
                seekAt: (x, w) => overlay.screen.seekToPointer(x, w)
            }
            Item {
                id: buttons
                // Wide: the transport row in the middle, the actions at the end
                // edge. Narrow: one centred flowing row, transport first.
                readonly property bool rtl: overlay.LayoutMirroring.enabled
                readonly property bool oneLine: !overlay.narrow || transport.width + overlay.gap + actions.width <= width
                readonly property real lineStart: (width - transport.width - overlay.gap - actions.width) / 2
                width: parent.width
                implicitHeight: oneLine ? 72 : transport.height + overlay.gap + actions.height

                Row {
                    id: transport
                    objectName: "player-transport"
                    LayoutMirroring.enabled: false
                    LayoutMirroring.childrenInherit: true
                    spacing: overlay.gap
                    x: !overlay.narrow || !buttons.oneLine ? (buttons.width - width) / 2
                                                          : buttons.rtl ? buttons.width - buttons.lineStart - width
                                                                        : buttons.lineStart
                    y: buttons.oneLine ? (buttons.height - height) / 2 : 0

                    PlayerPillButton {
                        objectName: "player-previous"
                        visible: overlay.screen.shownItem.hasPrevious
                        anchors.verticalCenter: parent.verticalCenter
                        label: overlay.screen.label(L10n.texts, PlayerTexts.Previous)
                        icon: "skipPrevious"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.openPrevious()
                    }
                    PlayerPillButton {
                        id: playButton
                        objectName: "player-play"
                        primary: true
                        label: overlay.screen.label(L10n.texts, overlay.screen.bars.playing ? PlayerTexts.Pause : PlayerTexts.Play)
                        icon: overlay.screen.bars.playing ? "pause" : "play"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.togglePlayPause()
                    }
                    PlayerPillButton {
                        objectName: "player-next"
                        visible: overlay.screen.shownItem.hasNext
                        anchors.verticalCenter: parent.verticalCenter
                        label: overlay.screen.label(L10n.texts, PlayerTexts.Next)
                        icon: "skipNext"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.openNext()
                    }
                }
                Row {
                    id: actions
                    objectName: "player-actions"
                    spacing: overlay.gap
                    x: !overlay.narrow ? (buttons.rtl ? 0 : buttons.width - width)
                                       : !buttons.oneLine ? (buttons.width - width) / 2
                                                          : buttons.rtl ? buttons.lineStart
                                                                        : buttons.width - buttons.lineStart - width
                    y: buttons.oneLine ? (buttons.height - height) / 2 : transport.height + overlay.gap

                    PlayerPillButton {
                        id: optionsButton
                        objectName: "player-options"
                        label: overlay.screen.label(L10n.texts, PlayerTexts.Options)
                        icon: "tune"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.openPanelNamed("options")
                    }
                    // The episodes panel, while the hooks offer one.
                    PlayerPillButton {
                        id: episodesButton
                        objectName: "player-episodes"
                        visible: overlay.screen.shownItem.hasEpisodes
                        label: overlay.screen.label(L10n.texts, PlayerTexts.Episodes)
                        icon: "list"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.openPanelNamed("episodes")
                    }
                    PlayerPillButton {
                        objectName: "player-last-channel"
                        visible: overlay.screen.shownItem.hasLastChannel
                        label: overlay.screen.label(L10n.texts, PlayerTexts.LastChannel)
                        icon: "swap"
                        activeFocusOnTab: overlay.focusable
                        activate: () => overlay.screen.openLastChannel()
                    }
                    // The opener's item ends the row.
                    HookViewSlot {
                        objectName: "player-auxiliary"
                        visible: overlay.screen.pieces.auxiliaryModel !== null
                        anchors.verticalCenter: parent.verticalCenter
                        view: overlay.screen.pieces.auxiliarySource
                        viewModel: overlay.screen.pieces.auxiliaryModel
                        focusable: overlay.focusable
                    }
                }
            }
        }
    }
}
