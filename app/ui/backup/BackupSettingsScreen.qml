pragma ComponentBehavior: Bound
import QtQuick
import Torvel

// "/settings/backup": making a backup, restoring one and the safety copy of
// the last restore. From a window 840 wide the first two cards stand side
// by side. The controller decides everything; on a television and by keys
// it names the focus block of each new import step and the page focuses
// its first control.
FocusScope {
    id: screen
    objectName: "backup-screen"
    property string screenName
    property string pageLocation
    property var pageId
    readonly property backupLabels labels: ctl.labels

    BackupPage {
        id: ctl
        pageLocation: screen.pageLocation
        pageId: screen.pageId
        texts: L10n.texts
        onFocusBlockRequested: block => screen.focusBlock(block)
    }

    // The first control of a focus block that is shown.
    readonly property var blockKeys: ({
            "backupImportActions": ["backup-import-phone", "backup-import-choose"],
            "backupImportPassword": ["backupImportPassword-field"],
            "backupImportMode": ["backup-import-mode-chip-0"],
            "backupImportNotice": ["backup-import-notice-action"],
            "backupUndoResult": ["backup-undo-notice", "backup-undo"]
        })

    function findKeyed(item, key) {
        if (item.objectName === key)
            return item;
        for (let i = 0; i < item.children.length; ++i) {
            const found = screen.findKeyed(item.children[i], key);
            if (found)
                return found;
        }
        return null;
    }
    function focusBlock(block) {
        const keys = screen.blockKeys[block] || [];
        for (let i = 0; i < keys.length; ++i) {
            const item = screen.findKeyed(screen, keys[i]);
            if (item && item.visible && item.enabled) {
                if (!UiServices.keys) {
                    item.forceActiveFocus();
                    return;
                }
                UiServices.keys.navigator.focusItem(item, false);
                // A new phase lays its blocks out before the next frame:
                // bring the focused control into view again once drawn.
                const window = screen.Window.window;
                if (!window)
                    return;
                const reveal = () => {
                    window.frameSwapped.disconnect(reveal);
                    if (item.activeFocus && UiServices.keys)
                        UiServices.keys.navigator.focusItem(item, false);
                };
                window.frameSwapped.connect(reveal);
                return;
            }
        }
    }

    PageScaffold {
        objectName: "backup-page"
        anchors.fill: parent
        focus: true
        title: screen.labels.pageTitle
        subtitle: screen.labels.pageSubtitle

        Item {
            id: body
            readonly property bool two: BackupKit.twoColumns(screen.Window.width)
            readonly property real columnWidth: body.two ? (body.width - 24) / 2 : body.width
            width: parent.width
            height: (body.two ? Math.max(exportCard.height, restoreCard.height) : exportCard.height + 24
                                + restoreCard.height) + 24 + safetyCard.height
            focus: true
            Nav.group: ctl.tv

            // Make a backup -------------------------------------------------
            BackupSectionCard {
                id: exportCard
                objectName: "backup-export"
                width: body.columnWidth
                icon: "upload"
                accent: Theme.primary
                title: screen.labels.exportTitle
                subtitle: screen.labels.exportSubtitle
                focus: true

                ActionRow {
                    objectName: "backup-protect"
                    width: parent.width
                    title: screen.labels.protectTitle
                    subtitle: screen.labels.protectSubtitle
                    value: ctl.exportPart.protect
                    autofocus: ctl.tv
                    changed: ctl.canAct ? on => ctl.exportPart.setProtect(on) : null
                }
                BackupNotice {
                    objectName: "backup-plain-warning"
                    view: ctl.exportPart.plainNotice
                }
                BackupPasswordField {
                    objectName: "backupPassword"
                    visible: ctl.exportPart.protect
                    width: parent.width
                    label: screen.labels.passwordLabel
                    hint: screen.labels.passwordHint
                    errorText: ctl.exportPart.passwordError
                    text: ctl.exportPart.password
                    onEdited: text => ctl.exportPart.setPassword(text)
                }
                BackupPasswordField {
                    objectName: "backupPasswordConfirm"
                    visible: ctl.exportPart.protect
                    width: parent.width
                    label: screen.labels.confirmLabel
                    errorText: ctl.exportPart.confirmError
                    text: ctl.exportPart.passwordConfirm
                    onEdited: text => ctl.exportPart.setPasswordConfirm(text)
                    onSubmitted: ctl.exportPart.exportNow()
                }
                KitText {
                    objectName: "backup-tv-hint"
                    visible: ctl.tv
                    width: parent.width
                    content: screen.labels.tvPhoneHint
                    style: Theme.captionStyle
                    color: Theme.onSurfaceVariant
                }
                Flow {
                    width: parent.width
                    spacing: 12
                    PrimaryPillButton {
                        objectName: "backup-use-phone"
                        visible: ctl.tv
                        label: screen.labels.usePhone
                        icon: "phoneLink"
                        action: ctl.canAct ? () => ctl.usePhone() : null
                    }
                    SecondaryPillButton {
                        objectName: "backup-save-device"
                        visible: ctl.tv
                        label: screen.labels.saveOnDevice
                        icon: "download"
                        action: ctl.exportPart.canExport ? () => ctl.exportPart.saveOnDevice() : null
                    }
                    PrimaryPillButton {
                        objectName: "backup-export-button"
                        visible: !ctl.tv
                        label: ctl.exportPart.label
                        icon: ctl.exportPart.icon
                        action: ctl.exportPart.canExport ? () => ctl.exportPart.exportNow() : null
                    }
                }
                BackupBusyLine {
                    objectName: "backup-exporting"
                    visible: ctl.exportPart.exporting
                    text: screen.labels.exporting
                }
                BackupNotice {
                    objectName: "backup-export-notice"
                    view: ctl.exportPart.notice
                }
            }

            // Restore a backup ----------------------------------------------
            BackupSectionCard {
                id: restoreCard
                objectName: "backup-restore"
                x: body.two ? body.columnWidth + 24 : 0
                y: body.two ? 0 : exportCard.height + 24
                width: body.columnWidth
                icon: "replay"
                accent: Theme.violet
                title: screen.labels.restoreTitle
                subtitle: ctl.restorePart.subtitle

                Flow {
                    objectName: "backup-import-actions"
                    visible: ctl.tv || ctl.restorePart.canPick
                    width: parent.width
                    spacing: 12
                    SecondaryPillButton {
                        objectName: "backup-import-phone"
                        visible: ctl.tv
                        label: screen.labels.usePhone
                        icon: "phoneLink"
                        action: ctl.canAct ? () => ctl.usePhoneToImport() : null
                    }
                    PrimaryPillButton {
                        objectName: "backup-import-choose"
                        visible: ctl.restorePart.canPick
                        label: screen.labels.chooseFile
                        icon: "folderOpen"
                        action: ctl.canAct ? () => ctl.restorePart.chooseFile() : null
                    }
                }
                BackupBusyLine {
                    objectName: "backup-import-busy"
                    visible: ctl.restorePart.busyText !== ""
                    text: ctl.restorePart.busyText
                }
                // The password step.
                BackupNotice {
                    objectName: "backup-import-password-notice"
                    view: ctl.restorePart.passwordNotice
                }
                BackupPasswordField {
                    objectName: "backupImportPassword"
                    visible: ctl.restorePart.showPasswordStep
                    width: parent.width
                    label: screen.labels.passwordLabel
                    errorText: ctl.restorePart.passwordError
                    autofocus: !ctl.tv && ctl.restorePart.showPasswordStep
                    text: ctl.restorePart.password
                    onEdited: text => ctl.restorePart.setPassword(text)
                    onSubmitted: ctl.restorePart.openWithPassword()
                }
                Flow {
                    visible: ctl.restorePart.showPasswordStep
                    width: parent.width
                    spacing: 12
                    PrimaryPillButton {
                        objectName: "backup-import-open"
                        label: screen.labels.open
                        icon: "lock"
                        action: ctl.restorePart.canOpen && ctl.canAct ? () => ctl.restorePart.openWithPassword() : null
                    }
                    SecondaryPillButton {
                        objectName: "backup-import-password-cancel"
                        label: screen.labels.cancel
                        action: () => ctl.restorePart.cancelImport()
                    }
                }
                // The preview.
                BackupContentsCard {
                    objectName: "backup-contents"
                    visible: ctl.restorePart.showPreview
                    view: ctl.restorePart.contents
                }
                ChoiceGroup {
                    objectName: "backup-import-mode"
                    visible: ctl.restorePart.showPreview
                    title: screen.labels.howToRestore
                    subtitle: ctl.restorePart.modeHelp
                    options: ctl.restorePart.modeOptions
                    value: ctl.restorePart.modeIndex
                    changed: value => ctl.restorePart.setModeIndex(value)
                }
                ActionRow {
                    objectName: "backup-import-settings"
                    visible: ctl.restorePart.showSettingsSwitch && ctl.restorePart.showPreview
                    width: parent.width
                    title: screen.labels.alsoSettingsTitle
                    subtitle: screen.labels.alsoSettingsSubtitle
                    value: ctl.restorePart.includeSettings
                    changed: on => ctl.restorePart.setIncludeSettings(on)
                }
                Flow {
                    visible: ctl.restorePart.showPreview
                    width: parent.width
                    spacing: 12
                    PrimaryPillButton {
                        objectName: "backup-import-restore"
                        label: screen.labels.restoreNow
                        icon: "replay"
                        action: ctl.canAct ? () => ctl.restorePart.restoreNow() : null
                    }
                    SecondaryPillButton {
                        objectName: "backup-import-cancel"
                        label: screen.labels.cancel
                        action: ctl.canAct ? () => ctl.restorePart.cancelImport() : null
                    }
                }
                // The failure notice, or the summary of the restore.
                BackupNotice {
                    objectName: "backup-import-notice"
                    view: ctl.restorePart.notice
                    action: ctl.canAct ? () => ctl.restorePart.noticeAction() : null
                }
                // The television's saved backups.
                Column {
                    objectName: "backup-saved"
                    visible: ctl.showSaved
                    width: parent.width
                    spacing: 8
                    KitText {
                        objectName: "backup-saved-heading"
                        width: parent.width
                        content: screen.labels.savedHeading
                        style: Theme.titleStyle
                    }
                    RowSkeleton {
                        objectName: "backup-saved-loading"
                        visible: ctl.savedPart.loading
                        width: parent.width
                    }
                    Repeater {
                        model: ctl.savedPart.rows
                        SettingsNavRow {
                            id: savedRow
                            required property backupSavedRowView modelData
                            required property int index
                            objectName: "backup-saved-" + savedRow.index
                            width: parent.width
                            icon: "file"
                            title: savedRow.modelData.title
                            subtitle: savedRow.modelData.subtitle
                            action: ctl.canAct ? () => ctl.savedPart.openSaved(savedRow.index) : null
                        }
                    }
                    EmptyState {
                        objectName: "backup-saved-empty"
                        visible: !ctl.savedPart.loading && ctl.savedPart.rows.length === 0
                        width: parent.width
                        height: 260
                        compact: true
                        icon: "folderOff"
                        title: screen.labels.noSavedTitle
                        message: screen.labels.noSavedMessage
                        actionLabel: screen.labels.usePhone
                        actionIcon: "phoneLink"
                        action: ctl.canAct ? () => ctl.usePhoneToImport() : null
                    }
                }
            }

            // Safety copy ----------------------------------------------------
            BackupSectionCard {
                id: safetyCard
                objectName: "backup-safety"
                y: body.two ? Math.max(exportCard.height, restoreCard.height) + 24 : restoreCard.y
                                                                                    + restoreCard.height + 24
                width: body.width
                icon: "history"
                accent: Theme.secondary
                title: screen.labels.safetyTitle

                RowSkeleton {
                    objectName: "backup-undo-loading"
                    visible: ctl.safetyPart.loading
                    width: parent.width
                }
                Row {
                    objectName: "backup-nothing-to-undo"
                    visible: !ctl.safetyPart.loading && !ctl.safetyPart.hasUndo
                    width: parent.width
                    spacing: 12
                    KitIcon {
                        id: shieldIcon
                        width: 24
                        height: 24
                        name: "shield"
                        color: Theme.secondary
                    }
                    KitText {
                        width: parent.width - shieldIcon.width - 12
                        content: screen.labels.nothingToUndo
                        style: Theme.mutedBodyStyle
                    }
                }
                SettingsNavRow {
                    objectName: "backup-undo"
                    visible: ctl.safetyPart.hasUndo
                    width: parent.width
                    icon: "history"
                    title: screen.labels.undoRowTitle
                    subtitle: ctl.safetyPart.subtitle
                    action: ctl.canAct ? () => ctl.safetyPart.undo() : null
                }
                BackupBusyLine {
                    objectName: "backup-undoing"
                    visible: ctl.safetyPart.undoing
                    text: screen.labels.restoring
                }
                BackupNotice {
                    objectName: "backup-undo-notice"
                    view: ctl.safetyPart.notice
                    focusable: true
                }
            }
        }
    }
}
