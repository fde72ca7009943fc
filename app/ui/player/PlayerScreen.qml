import QtQuick
import Torvel

// The page of "/player": transparent, so the picture that the player host
// draws beneath the pages shows through. Over it, from the bottom: the video
// area (the audio-only screen when there is no picture), the controls, the
// key seek strip, the centred overlay (prompts and states), the notices,
// the volume and track toasts, the opener's layer, and the side panel over
// its scrim. The rules are the PlayerPage controller's; this file lays out
// and forwards.
Item {
    id: page
    objectName: "player-screen"
    property string screenName
    property string pageLocation
    property var pageId: 0
    readonly property bool narrow: ctl.isNarrowLayout(width)
    readonly property real edge: narrow ? 16 : 32

    PlayerPage {
        id: ctl
        pageId: page.pageId
        texts: L10n.texts
    }

    // The key layer's pre-handler: the player's keys come before the controls'.
    function preHandleKey(key, modifiers, repeat) {
        // Keys pressed while the options panel replaces its page wait for the new page.
        if (ctl.panels.open === PlayerPanelsPart.Options && optionsSheet.filterKey(key, repeat))
            return true
        return ctl.handleKey(key, modifiers, repeat)
    }
    function keyReleased(key) {
        ctl.keyReleased(key)
    }
    // The router's and the system's back: the page decides.
    function handleBack() {
        ctl.onBack()
        return true
    }

    function itemOf(label) {
        switch (label) {
        case "player-play":
            return controls.playButton
        case "player-options":
            return controls.optionsButton
        case "player-episodes":
            return controls.episodesButton
        case "player-seek":
            return controls.seekBar.trackItem
        case "player-panel":
            return ctl.panels.open === PlayerPanelsPart.Options ? optionsSheet.initialTarget() : panelScope
        case "player-state-action":
            return stateOverlay.item && stateOverlay.item.focusTarget ? stateOverlay.item.focusTarget : null
        case "player-notice-action":
            return decoderNotice.firstAction
        default:
            return video
        }
    }
    function areaOf(item) {
        for (let i = item; i; i = i.parent) {
            if (i === controls.playButton)
                return PlayerFocusArea.Play
            if (i === controls.optionsButton)
                return PlayerFocusArea.Options
            if (i === controls.seekBar.trackItem)
                return PlayerFocusArea.Seek
            if (i === controls)
                return PlayerFocusArea.Controls
            if (i === panelScope)
                return PlayerFocusArea.Panel
            if (i === decoderNotice || i === extraNotice)
                return PlayerFocusArea.Notice
            if (i === stateOverlay)
                return PlayerFocusArea.State
            if (i === video)
                return PlayerFocusArea.Video
            if (i === page)
                return PlayerFocusArea.Page
        }
        return PlayerFocusArea.None
    }
    // The controller asks for focus by area label.
    function takeFocus(label) {
        // A panel's own row that already took the focus keeps it: a late
        // request for the panel would hand it to the panel's frame, where
        // Back finds no row to act on.
        if (label === "player-panel" && page.withinPanel(page.focusedItem))
            return
        const item = page.itemOf(label)
        if (item && item.visible)
            item.forceActiveFocus()
        else if (label === "player-panel")
            // The panel about to show holds it meanwhile: the bars that hide
            // as it opens hold none.
            panelScope.forceActiveFocus()
        else
            video.forceActiveFocus()
    }
    function withinPanel(item) {
        for (let i = item ? item.parent : null; i; i = i.parent) {
            if (i === panelScope)
                return true
        }
        return false
    }
    Component.onCompleted: ctl.focusRequested.connect(page.takeFocus)
    // Where the window's focus is, told to the controller by area.
    readonly property Item focusedItem: Window.activeFocusItem
    onFocusedItemChanged: ctl.setFocusArea(focusedItem ? page.areaOf(focusedItem) : PlayerFocusArea.None)
    Component.onDestruction: ctl.dispose()

    // ---- the video area ----
    FocusScope {
        id: video
        objectName: "player-video"
        anchors.fill: parent
        focus: true
        activeFocusOnTab: false

        // Select on the video: the controls (or the channels panel); held
        // 500 ms: the options panel.
        RemoteActivator {
            anchors.fill: parent
            focus: true
            activate: () => ctl.onSelect(false)
            longPress: () => ctl.openPanelNamed("options")
            // A right click on the video does nothing.
            secondary: () => {}
        }

        Loader {
            anchors.fill: parent
            active: ctl.bars.audioOnly
            sourceComponent: AudioOnlyScreen {
                screen: ctl // qmllint disable unqualified
            }
        }
        MouseArea {
            anchors.fill: parent
            hoverEnabled: ctl.desktop
            cursorShape: !ctl.desktop || ctl.bars.visible ? Qt.ArrowCursor : Qt.BlankCursor // qmllint disable
            onClicked: ctl.onVideoTap()
            onDoubleClicked: {
                if (ctl.desktop)
                    ctl.toggleWindowFullScreen()
            }
            onPositionChanged: {
                if (ctl.desktop)
                    ctl.onPointerHover()
            }
        }
    }

    // ---- the controls ----
    PlayerControlsOverlay {
        id: controls
        objectName: "player-controls"
        anchors.fill: parent
        screen: ctl
    }

    // ---- the key seek strip while the controls are hidden ----
    Item {
        objectName: "player-seek-strip-box"
        visible: ctl.toasts.seekStripVisible
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: strip.implicitHeight + page.edge * 3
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
        PlayerSeekBar {
            id: strip
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: page.edge
            interactive: false
            screen: ctl
            positionMs: ctl.bars.positionMs
            durationMs: ctl.bars.durationMs
        }
    }

    // ---- the centred overlay: a prompt, else the state's card, panel or ring ----
    Loader {
        id: stateOverlay
        objectName: "player-state-overlay"
        readonly property int kind: ctl.notices.overlay.kind
        anchors.fill: parent
        anchors.topMargin: Theme.safeTop
        anchors.bottomMargin: Theme.safeBottom
        anchors.leftMargin: Theme.safeLeft
        anchors.rightMargin: Theme.safeRight
        visible: kind !== PlayerOverlayKind.None && ctl.panels.open === PlayerPanelsPart.None
        sourceComponent: kind === PlayerOverlayKind.Card ? promptCard
                         : kind === PlayerOverlayKind.Panel ? messagePanel
                         : kind === PlayerOverlayKind.Ring ? ring : null
    }
    // qmllint disable unqualified
    Component {
        id: promptCard
        PlayerPromptCard {
            card: ctl.notices.overlay
            actions: ctl.notices.overlayActions
            screen: ctl
        }
    }
    Component {
        id: messagePanel
        PlayerMessagePanel {
            title: ctl.notices.overlay.title
            message: ctl.notices.overlay.message
        }
    }
    Component {
        id: ring
        Item {
            PlayerSpinner {
                objectName: "player-buffering"
                anchors.centerIn: parent
            }
        }
    }

    // qmllint enable unqualified

    // ---- the notices at the top: the decoder's wins over the extra one ----
    PlayerNoticeCard {
        id: decoderNotice
        visible: ctl.notices.decoderShown
        card: ctl.notices.decoderCard
        screen: ctl
        width: Math.min(maxWidth, page.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 16 + Theme.safeTop
    }
    PlayerNoticeCard {
        id: extraNotice
        visible: ctl.notices.extraShown
        card: ctl.notices.extraCard
        screen: ctl
        width: Math.min(maxWidth, page.width - 32)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.top: parent.top
        anchors.topMargin: 16 + Theme.safeTop
    }

    // ---- the toasts: the volume's wins over the track's ----
    PlayerToast {
        objectName: "player-volume"
        visible: ctl.toasts.volumeVisible
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: page.edge + Theme.safeTop
        anchors.rightMargin: page.edge + (page.LayoutMirroring.enabled ? Theme.safeLeft : Theme.safeRight)
        icon: ctl.toasts.volumeIcon
        text: ctl.toasts.volumeText
    }
    PlayerToast {
        objectName: "player-track-osd"
        visible: ctl.toasts.trackShown
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: page.edge + Theme.safeTop
        anchors.rightMargin: page.edge + (page.LayoutMirroring.enabled ? Theme.safeLeft : Theme.safeRight)
        icon: ctl.toasts.trackIcon
        text: ctl.toasts.trackText
    }

    // ---- the opener's layer over the page (live notices and typed number) ----
    HookViewSlot {
        objectName: "player-hook-overlay"
        anchors.fill: parent
        focusable: false
        view: ctl.pieces.overlaySource
        viewModel: ctl.pieces.overlayModel
    }

    // ---- the side panel ----
    Rectangle {
        objectName: "player-panel-scrim"
        anchors.fill: parent
        visible: ctl.panels.open !== PlayerPanelsPart.None
        color: Theme.playerPanelScrim
        MouseArea {
            anchors.fill: parent
            onClicked: ctl.closePanel()
        }
    }
    FocusScope {
        id: panelScope
        objectName: "player-panel"
        visible: ctl.panels.open !== PlayerPanelsPart.None
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        width: page.narrow ? page.width : 400
        Rectangle {
            anchors.fill: parent
            color: Theme.playerPanelFill
            radius: page.narrow ? 0 : 24
            Rectangle {
                // Only the corners facing the video are rounded.
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                width: parent.radius
                color: parent.color
            }
        }
        // The opener's channels, made each time the panel opens.
        HookViewSlot {
            objectName: "player-channels-panel"
            anchors.fill: parent
            focus: ctl.panels.open === PlayerPanelsPart.Channels
            active: ctl.panels.open === PlayerPanelsPart.Channels
            view: ctl.pieces.channelsSource
            viewModel: ctl.pieces.channelsModel
        }
        // The opener's episodes, made each time the panel opens.
        HookViewSlot {
            objectName: "player-episodes-panel"
            anchors.fill: parent
            focus: ctl.panels.open === PlayerPanelsPart.Episodes
            active: ctl.panels.open === PlayerPanelsPart.Episodes
            view: ctl.pieces.episodesSource
            viewModel: ctl.pieces.episodesModel
        }
        PlayerOptionsPanel {
            id: optionsSheet
            anchors.fill: parent
            focus: ctl.panels.open === PlayerPanelsPart.Options
            visible: ctl.panels.open === PlayerPanelsPart.Options
            screen: ctl
            narrow: page.narrow
        }
    }
}
