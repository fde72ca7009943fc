import QtQuick
import Torvel

// A phone's backup before it is restored: the title and where it came
// from, the contents card, and the decision column with how to restore,
// the settings switch (only when the backup holds settings), the PIN
// notice, "Restore now" and "Reject", and the countdown (the busy line
// while restoring, when every control does nothing). From 720 wide the card
// and the column stand side by side (5 to 4); narrower they stack.
Item {
    id: panel
    required property LanImportReviewPart model
    property lanBackupTexts labels
    readonly property bool wide: panel.width >= 720
    readonly property bool restoring: panel.model.restoring
    implicitHeight: panel.wide ? wideColumn.y + Math.max(card.height, decision.implicitHeight) : decision.y + decision.implicitHeight

    KitText {
        id: title
        objectName: "lan-import-title"
        width: panel.wide ? panel.width - source.width - 16 : panel.width
        content: panel.labels.reviewTitle
        style: Theme.headlineStyle
        font.weight: Font.Bold
        maximumLineCount: 3
        Accessible.role: Accessible.Heading
    }
    Row {
        id: source
        objectName: "lan-import-source"
        x: panel.wide ? (panel.LayoutMirroring.enabled ? 0 : panel.width - width) : 0
        y: panel.wide ? (title.height - height) / 2 : title.height + 4
        spacing: 4
        KitIcon {
            width: 16
            height: 16
            anchors.verticalCenter: parent.verticalCenter
            name: "phone"
            color: Theme.onSurfaceVariant
        }
        KitText {
            objectName: "lan-import-source-text"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, panel.wide ? panel.width / 2 : panel.width - 20)
            content: panel.model.source
            style: Theme.mutedBodyStyle
        }
    }
    Item {
        id: wideColumn
        y: panel.wide ? title.height + 12 : source.y + source.height + 16
    }
    BackupContentsCard {
        id: card
        objectName: "lan-import-preview"
        lan: true
        view: panel.model.contents
        width: panel.wide ? (panel.width - 24) * 5 / 9 : panel.width
        x: panel.wide && panel.LayoutMirroring.enabled ? panel.width - width : 0
        y: wideColumn.y
    }
    Column {
        id: decision
        objectName: "lan-import-decision"
        width: panel.wide ? (panel.width - 24) * 4 / 9 : panel.width
        x: panel.wide ? (panel.LayoutMirroring.enabled ? 0 : panel.width - width) : 0
        y: panel.wide ? wideColumn.y : card.y + card.height + 12
        spacing: 0
        ChoiceGroup {
            objectName: "lan-import-mode"
            width: parent.width
            enabled: !panel.restoring
            title: panel.labels.howToRestore
            subtitle: panel.model.modeHelp
            options: panel.model.modeOptions
            value: panel.model.modeIndex
            changed: value => panel.model.setModeIndex(value)
        }
        ActionRow {
            objectName: "lan-import-settings"
            visible: panel.model.settingsSwitchShown
            width: parent.width
            enabled: !panel.restoring
            title: panel.labels.alsoSettingsTitle
            subtitle: panel.labels.alsoSettingsSubtitle
            value: panel.model.includeSettings
            changed: on => panel.model.setIncludeSettings(on)
        }
        Item {
            visible: panel.model.pinNeeded
            width: parent.width
            height: 8
        }
        BackupNotice {
            objectName: "lan-import-pin-needed"
            view: panel.model.pinNotice
        }
        Item {
            width: parent.width
            height: 12
        }
        Flow {
            objectName: "lan-import-buttons"
            readonly property real together: restoreButton.implicitWidth + 12 + rejectButton.implicitWidth
            width: parent.width
            spacing: 12
            // Centred on one line when both fit, else one under the other.
            leftPadding: Math.max(0, (width - (together <= width ? together : restoreButton.implicitWidth)) / 2)
            PrimaryPillButton {
                id: restoreButton
                objectName: "lan-import-restore"
                label: panel.labels.restoreNow
                icon: "replay"
                action: panel.restoring ? null : () => panel.model.restore()
            }
            SecondaryPillButton {
                id: rejectButton
                objectName: "lan-import-reject"
                label: panel.labels.reject
                icon: "close"
                action: panel.restoring ? null : () => panel.model.reject()
            }
        }
        Item {
            width: parent.width
            height: 8
        }
        KitText {
            objectName: "lan-import-countdown"
            visible: !panel.restoring
            width: parent.width
            content: panel.model.countdown
            style: Theme.mutedBodyStyle
            horizontalAlignment: Text.AlignHCenter
        }
        BackupBusyLine {
            objectName: "lan-import-busy"
            visible: panel.restoring
            anchors.horizontalCenter: parent.horizontalCenter
            text: panel.labels.restoring
        }
    }
}
