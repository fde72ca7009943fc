pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// The first sync of a playlist: a header (icon, title, message, the
// playlist's name) and the progress of its sections, or the failure card
// with its ways out. From 840 wide the header stands in a column 340 wide at
// the start side and the body scrolls beside it; narrower, one scroll view
// holds the header, then the body.
FocusScope {
    id: screenRoot
    objectName: "first-sync-screen"
    property string screenName
    property string pageLocation
    readonly property bool wide: width >= 840
    readonly property real margin: 24
    readonly property bool mirrored: LayoutMirroring.enabled

    LiveEntryGate {
        id: gate
        pageLocation: screenRoot.pageLocation
    }

    EmptyState {
        objectName: "first-sync-gone"
        anchors.fill: parent
        visible: gate.view === "gone"
        focus: gate.view === "gone"
        icon: "playlistPlay"
        title: LiveEntryGate.text("goneTitle", L10n.texts)
        message: LiveEntryGate.text("goneMessage", L10n.texts)
        actionLabel: LiveEntryGate.text("playlists", L10n.texts)
        actionIcon: LiveEntryGate.actionIcon("playlists")
        action: () => gate.activate("playlists")
        actionAutofocus: true
    }

    Item {
        id: header
        objectName: "first-sync-header"
        visible: gate.view !== "gone"
        parent: screenRoot.wide ? screenRoot : scroller.contentItem
        width: screenRoot.wide ? 340 : scroller.width - 2 * screenRoot.margin
        x: screenRoot.wide && screenRoot.mirrored ? screenRoot.width - width - screenRoot.margin : screenRoot.margin
        y: screenRoot.margin
        height: headerColumn.implicitHeight

        Column {
            id: headerColumn
            width: parent.width
            spacing: 12
            IconTile {
                objectName: "first-sync-header-icon"
                icon: gate.headerIcon
                color: Theme.toneColor(gate.view === "failed" ? Theme.Danger : Theme.Brand)
                diameter: 64
            }
            KitText {
                objectName: "first-sync-title"
                width: parent.width
                content: gate.title(L10n.texts)
                style: Theme.headlineStyle
                font.weight: Font.Bold
                maximumLineCount: 3
            }
            KitText {
                objectName: "first-sync-message"
                width: parent.width
                content: gate.message(L10n.texts)
                style: Theme.mutedBodyStyle
                maximumLineCount: 6
            }
            StatusPill {
                objectName: "first-sync-playlist-chip"
                visible: gate.playlistName !== ""
                label: gate.playlistName
                icon: "playlistPlay"
                color: Theme.toneColor(gate.chipTone)
                width: Math.min(implicitWidth, parent.width)
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "first-sync-scroll"
        visible: gate.view !== "gone"
        anchors.fill: parent
        anchors.leftMargin: screenRoot.wide && !screenRoot.mirrored ? 340 + screenRoot.margin : 0
        anchors.rightMargin: screenRoot.wide && screenRoot.mirrored ? 340 + screenRoot.margin : 0
        contentWidth: width
        contentHeight: body.y + body.height + screenRoot.margin
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusScope {
            id: body
            objectName: "first-sync-body"
            focus: gate.view !== "gone"
            x: screenRoot.margin
            y: screenRoot.wide ? screenRoot.margin : header.y + header.height + 16
            width: scroller.width - 2 * screenRoot.margin
            height: bodyLoader.height

            Loader {
                // Loaded again for each view so that its first action takes the focus.
                id: bodyLoader
                width: parent.width
                focus: true
                readonly property string shown: gate.view === "failed" ? "failed"
                                               : gate.offerSwitch ? "offer" : "progress"
                sourceComponent: shown === "failed" ? failureCard : progressView
                onLoaded: item.focus = true
            }
        }
    }

    Component {
        id: progressView
        FocusScope {
            id: progressRoot
            width: bodyLoader.width
            height: progressColumn.implicitHeight
            Column {
                id: progressColumn
                width: parent.width
                spacing: 16

                SettingsCard {
                    objectName: "first-sync-ready-card"
                    visible: gate.offerSwitch
                    width: parent.width
                    padding: 24
                    gradient: Theme.brandTintGradient
                    Column {
                        width: parent.width
                        spacing: 12
                        Row {
                            spacing: 16
                            width: parent.width
                            IconTile {
                                icon: "check"
                                color: Theme.toneColor(Theme.Success)
                            }
                            Column {
                                width: parent.width - 64
                                anchors.verticalCenter: parent.verticalCenter
                                KitText {
                                    objectName: "first-sync-ready-title"
                                    width: parent.width
                                    content: LiveEntryGate.text("readyTitle", L10n.texts)
                                    style: Theme.titleStyle
                                }
                                KitText {
                                    width: parent.width
                                    content: LiveEntryGate.text("readyMessage", L10n.texts)
                                    style: Theme.mutedBodyStyle
                                }
                            }
                        }
                        Flow {
                            width: parent.width
                            spacing: 12
                            PrimaryPillButton {
                                objectName: "first-sync-switch-open"
                                label: LiveEntryGate.text("switchOpen", L10n.texts)
                                icon: LiveEntryGate.actionIcon("switchOpen")
                                action: () => gate.activate("switchOpen")
                                autofocus: gate.offerSwitch
                            }
                            SecondaryPillButton {
                                objectName: "first-sync-keep-current"
                                label: LiveEntryGate.text("keepCurrent", L10n.texts)
                                action: () => gate.activate("keepCurrent")
                            }
                        }
                    }
                }

                SettingsCard {
                    objectName: "first-sync-progress-card"
                    width: parent.width
                    padding: 24
                    Column {
                        width: parent.width
                        spacing: 16
                        Item {
                            width: parent.width
                            height: progressTitle.height
                            KitText {
                                id: progressTitle
                                objectName: "first-sync-progress-title"
                                anchors.left: parent.left
                                width: parent.width - percent.width - 12
                                content: LiveEntryGate.text("progressTitle", L10n.texts)
                                style: Theme.titleStyle
                            }
                            KitText {
                                id: percent
                                objectName: "first-sync-percent"
                                anchors.right: parent.right
                                visible: gate.percentText !== ""
                                content: gate.percentText
                                style: Theme.titleStyle
                            }
                        }
                        Item {
                            objectName: "first-sync-bar"
                            width: parent.width
                            height: 8
                            Rectangle {
                                anchors.fill: parent
                                visible: gate.barFill >= 0
                                radius: 4
                                color: Qt.rgba(Theme.onSurface.r, Theme.onSurface.g, Theme.onSurface.b, 0.18)
                            }
                            GradientFill {
                                objectName: "first-sync-bar-fill"
                                anchors.left: parent.left
                                height: parent.height
                                width: parent.width * Math.max(0, gate.barFill)
                                visible: gate.barFill > 0
                                radius: 4
                                gradient: Theme.brandStripGradient
                                mirrored: LayoutMirroring.enabled
                            }
                            SkeletonBox {
                                objectName: "first-sync-bar-skeleton"
                                anchors.fill: parent
                                visible: gate.barFill < 0
                                radius: 4
                            }
                        }
                        Column {
                            width: parent.width
                            spacing: 8
                            Repeater {
                                model: 3
                                delegate: Item {
                                    id: sectionRow
                                    required property int index
                                    readonly property string state: gate.sectionState(index)
                                    objectName: "first-sync-row-" + index
                                    width: parent.width
                                    height: 48
                                    IconTile {
                                        id: sectionTile
                                        anchors.left: parent.left
                                        icon: LiveEntryGate.sectionIcon(sectionRow.index)
                                        color: Theme.toneColor(LiveEntryGate.sectionTone(sectionRow.index))
                                    }
                                    KitText {
                                        anchors.left: sectionTile.right
                                        anchors.leftMargin: 16
                                        anchors.right: chip.left
                                        anchors.rightMargin: 12
                                        anchors.verticalCenter: parent.verticalCenter
                                        content: gate.sectionName(sectionRow.index, L10n.texts)
                                        style: Theme.bodyStyle
                                    }
                                    StatusPill {
                                        id: chip
                                        objectName: LiveEntryGate.sectionKey(sectionRow.index)
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        label: LiveEntryGate.stateLabel(sectionRow.state, L10n.texts)
                                        icon: LiveEntryGate.stateIcon(sectionRow.state)
                                        color: Theme.toneColor(LiveEntryGate.stateTone(sectionRow.state))
                                    }
                                }
                            }
                        }
                    }
                }

                SecondaryPillButton {
                    objectName: "first-sync-background"
                    visible: !gate.offerSwitch
                    anchors.left: parent.left
                    label: LiveEntryGate.text("background", L10n.texts)
                    icon: LiveEntryGate.actionIcon("background")
                    action: () => gate.activate("background")
                    autofocus: !gate.offerSwitch
                }
            }
        }
    }

    Component {
        id: failureCard
        FocusScope {
            width: bodyLoader.width
            height: card.height
            SettingsCard {
                id: card
                objectName: "first-sync-error-card"
                width: parent.width
                padding: 24
                gradient: Theme.alertTintGradient
                Column {
                    width: parent.width
                    spacing: 16
                    Row {
                        width: parent.width
                        spacing: 16
                        IconTile {
                            icon: gate.headerIcon
                            color: Theme.toneColor(Theme.Danger)
                        }
                        KitText {
                            objectName: "first-sync-error-title"
                            width: parent.width - 64
                            anchors.verticalCenter: parent.verticalCenter
                            content: gate.title(L10n.texts)
                            style: Theme.titleStyle
                        }
                    }
                    KitText {
                        width: parent.width
                        content: gate.message(L10n.texts)
                        style: Theme.mutedBodyStyle
                    }
                    Flow {
                        width: parent.width
                        spacing: 12
                        Repeater {
                            model: gate.failureActions
                            delegate: PillButton {
                                required property string modelData
                                required property int index
                                objectName: "first-sync-" + modelData
                                primary: index === 0
                                label: LiveEntryGate.text(modelData, L10n.texts)
                                icon: LiveEntryGate.actionIcon(modelData)
                                action: () => gate.activate(modelData)
                                autofocus: index === 0
                            }
                        }
                    }
                }
            }
        }
    }
}
