#pragma once
// The texts of the backup and restore screen and of the backup contents
// card, and the wording of a backup failure by its kind, which the LAN
// backup screen shares.

#include "backup/backup_result.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/text_catalogue.h"

#include <QString>

namespace torvel {

enum class BackupText {
    pageTitle,
    pageSubtitle,
    exportTitle,
    exportSubtitle,
    protectTitle,
    protectSubtitle,
    plainTitle,
    plainLine,
    passwordLabel,
    passwordHint,
    passwordShort,
    confirmLabel,
    passwordsDiffer,
    tvPhoneHint,
    usePhone,
    saveOnDevice,
    createAndSave,
    createAndShare,
    exporting,
    saveFailedTitle,
    saveFailedLine,
    shareFailedTitle,
    shareFailedLine,
    backupReady,
    pillProtected,
    pillNotProtected,
    savedTo,
    sentToShare,
    m3uOmitted,
    itemsSkipped,
    saveDialogTitle,
    safetyTitle,
    nothingToUndo,
    undoRowTitle,
    undoRowSubtitle,
    restoringBusy,
    undoConfirmTitle,
    undoConfirmMessage,
    undoConfirmLabel,
    undoCancelLabel,
    undoneTitle,
    restoreTitle,
    restoreSubtitleTv,
    restoreSubtitle,
    chooseFile,
    checkingFile,
    restoredTitle,
    protectedTitle,
    enterPasswordLine,
    wrongPasswordError,
    open,
    cancel,
    howToRestore,
    merge,
    replace,
    mergeHelp,
    replaceHelp,
    alsoSettingsTitle,
    alsoSettingsSubtitle,
    restoreNow,
    replaceConfirmTitle,
    replaceConfirmMessage,
    unreadableTitle,
    unreadableGoneLine,
    checkAgain,
    tryAgain,
    chooseAnother,
    summaryPlaylistsAdded,
    summaryPlaylistsMerged,
    summaryFavoritesAdded,
    summaryHistory,
    summarySettings,
    summaryParental,
    summaryUndoHint,
    savedHeading,
    noSavedTitle,
    noSavedMessage,
    contentsHeading,
    createdLine,
    appLine,
    appLineWithDevice,
    pillParental,
    pillSettings,
    tilePlaylists,
    tileMatched,
    tileFavorites,
    tileHistory,
    tileM3uFiles,
    sizeKilobytes,
    sizeMegabytes,
    unavailableTitle,
    unavailableLine,
    busyTitle,
    busyLine,
    tooLargeTitle,
    tooLargeLine,
    notABackupTitle,
    notABackupLine,
    tooNewTitle,
    tooNewLine,
    needsPasswordTitle,
    needsPasswordLine,
    badHeaderTitle,
    badHeaderLine,
    wrongPasswordTitle,
    wrongPasswordLine,
    invalidContentTitle,
    invalidContentLine,
    passwordTooShortTitle,
    pinRequiredTitle,
    pinRequiredLine,
    noSnapshotTitle,
    noSnapshotLine,
    storageTitle,
    storageLine,
    previewExpiredTitle,
    previewExpiredLine,
};

TORVEL_TEXT_CATALOGUE_OF(BackupText);

template <typename... Values>
QString backupText(const AppLocalizations &l10n, BackupText text, const Values &...values)
{
    return catalogueText(l10n, text, values...);
}

// How a failure of a backup operation is worded: a short title and one
// sentence, in the language of `l10n`. Screens never show a failure's own
// message.
struct BackupErrorTexts {
    QString title;
    QString explanation;
    bool operator==(const BackupErrorTexts &) const = default;
};
BackupErrorTexts backupErrorTexts(const AppLocalizations &l10n, BackupError kind);

} // namespace torvel
