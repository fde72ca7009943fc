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
    property var pageId
    readonly property bool wide: width >= 840
    readonly property real margin: 24
    readonly property bool mirrored: LayoutMirroring.enabled

    LiveEntryGatePage {
        id: gate
        pageLocation: screenRoot.pageLocation
        texts: L10n.texts
        pageId: screenRoot.pageId
    }

    EmptyState {
        objectName: "first-sync-gone"
        anchors.fill: parent
        visible: gate.view === LiveEntryGatePage.Gone
        focus: gate.view === LiveEntryGatePage.Gone
        icon: "playlistPlay"
        title: gate.labels.goneTitle
        message: gate.labels.goneMessage
        actionLabel: gate.labels.playlists
        actionIcon: gate.actionIcon("playlists")
        action: () => gate.activate("playlists")
        actionAutofocus: true
    }

    Item {
        id: header
        objectName: "first-sync-header"
        visible: gate.view !== LiveEntryGatePage.Gone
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
                anchors.left: parent.left
                icon: gate.headerIcon
                color: Theme.toneColor(gate.view === LiveEntryGatePage.Failed ? Theme.Danger : Theme.Brand)
                diameter: 64
            }
            KitText {
                objectName: "first-sync-title"
                width: parent.width
                content: gate.title
                style: Theme.headlineStyle
                font.weight: Font.Bold
                maximumLineCount: 3
            }
            KitText {
                objectName: "first-sync-message"
                width: parent.width
                content: gate.message
                style: Theme.mutedBodyStyle
                maximumLineCount: 6
            }
            StatusPill {
                objectName: "first-sync-playlist-chip"
                anchors.left: parent.left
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
        visible: gate.view !== LiveEntryGatePage.Gone
        anchors.fill: parent
        // Mirrored with the layout: the header's side in either direction.
        anchors.leftMargin: screenRoot.wide ? 340 + screenRoot.margin : 0
        contentWidth: width
        contentHeight: body.y + body.height + screenRoot.margin
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusScope {
            id: body
            objectName: "first-sync-body"
            focus: gate.view !== LiveEntryGatePage.Gone
            x: screenRoot.margin
            y: screenRoot.wide ? screenRoot.margin : header.y + header.height + 16
            width: scroller.width - 2 * screenRoot.margin
            height: gate.view === LiveEntryGatePage.Failed ? failureRoot.height : progressRoot.height

            FocusScope {
                id: progressRoot
                objectName: "first-sync-progress-view"
                width: parent.width
                height: progressColumn.implicitHeight
                visible: gate.view === LiveEntryGatePage.Progress
                focus: visible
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
                                        content: gate.labels.readyTitle
                                        style: Theme.titleStyle
                                    }
                                    KitText {
                                        width: parent.width
                                        content: gate.labels.readyMessage
                                        style: Theme.mutedBodyStyle
                                    }
                                }
                            }
                            Flow {
                                width: parent.width
                                spacing: 12
                                PrimaryPillButton {
                                    objectName: "first-sync-switch-open"
                                    label: gate.labels.switchOpen
                                    icon: gate.actionIcon("switchOpen")
                                    action: () => gate.activate("switchOpen")
                                    autofocus: gate.offerSwitch
                                }
                                SecondaryPillButton {
                                    objectName: "first-sync-keep-current"
                                    label: gate.labels.keepCurrent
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
                                    content: gate.labels.progressTitle
                                    style: Theme.titleStyle
                                }
                                KitText {
                                    id: percent
                                    objectName: "first-sync-percent"
                                    anchors.right: parent.right
                                    visible: gate.progress.percentText !== ""
                                    content: gate.progress.percentText
                                    style: Theme.titleStyle
                                }
                            }
                            Item {
                                objectName: "first-sync-bar"
                                width: parent.width
                                height: 8
                                Rectangle {
                                    anchors.fill: parent
                                    visible: gate.progress.barFill >= 0
                                    radius: 4
                                    color: Theme.withAlpha(Theme.onSurface, 0.18)
                                }
                                GradientFill {
                                    objectName: "first-sync-bar-fill"
                                    anchors.left: parent.left
                                    height: parent.height
                                    width: parent.width * Math.max(0, gate.progress.barFill)
                                    visible: gate.progress.barFill > 0
                                    radius: 4
                                    gradient: Theme.brandStripGradient
                                    mirrored: LayoutMirroring.enabled
                                }
                                SkeletonBox {
                                    objectName: "first-sync-bar-skeleton"
                                    anchors.fill: parent
                                    visible: gate.progress.barFill < 0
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
                                        readonly property firstSyncSection row: gate.sectionRow(index, gate.sectionStates[index],
                                                                                                L10n.texts)
                                        objectName: "first-sync-row-" + index
                                        width: parent.width
                                        height: 48
                                        IconTile {
                                            id: sectionTile
                                            anchors.left: parent.left
                                            icon: sectionRow.row.icon
                                            color: Theme.toneColor(sectionRow.row.tone)
                                        }
                                        KitText {
                                            anchors.left: sectionTile.right
                                            anchors.leftMargin: 16
                                            anchors.right: chip.left
                                            anchors.rightMargin: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            content: sectionRow.row.name
                                            style: Theme.bodyStyle
                                        }
                                        StatusPill {
                                            id: chip
                                            objectName: sectionRow.row.chipKey
                                            anchors.right: parent.right
                                            anchors.verticalCenter: parent.verticalCenter
                                            label: sectionRow.row.stateLabel
                                            icon: sectionRow.row.stateIcon
                                            color: Theme.toneColor(sectionRow.row.stateTone)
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
                        label: gate.labels.background
                        icon: gate.actionIcon("background")
                        action: () => gate.activate("background")
                        autofocus: !gate.offerSwitch
                    }
                }
            }
            FocusScope {
                id: failureRoot
                objectName: "first-sync-failure-view"
                width: parent.width
                height: card.height
                visible: gate.view === LiveEntryGatePage.Failed
                focus: visible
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
                                content: gate.title
                                style: Theme.titleStyle
                            }
                        }
                        KitText {
                            width: parent.width
                            content: gate.message
                            style: Theme.mutedBodyStyle
                        }
                        Flow {
                            width: parent.width
                            spacing: 12
                            Repeater {
                                model: gate.failureActions
                                delegate: PillButton {
                                    id: failureButton
                                    required property string modelData
                                    required property int index
                                    readonly property firstSyncAction shown: gate.action(modelData, L10n.texts)
                                    objectName: "first-sync-" + failureButton.shown.key
                                    primary: index === 0
                                    label: failureButton.shown.label
                                    icon: failureButton.shown.icon
                                    action: () => gate.activate(failureButton.shown.key)
                                    autofocus: index === 0
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
