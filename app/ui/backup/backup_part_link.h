#pragma once
// What a part of the backup page is handed when the page assembles it, and
// the flows more than one part awaits: the saved backups' folder, a
// confirmation and the parental PIN. Each flow takes what it needs, never a
// part, and answers.

#include "backup/saved_backups.h"
#include "frame/async/screen_scope.h"
#include "frame/l10n/app_localizations.h"
#include "ui/backup/backup_page_services.h"
#include "ui/backup/backup_texts.h"
#include "ui/kit/dialog_service.h"

#include <QString>

#include <functional>
#include <optional>

namespace torvel {

struct BackupPartLink {
    // What the page acts with (known once the page begins).
    const BackupPageServices &services;
    // The page's scope, for the flows a part starts.
    ScreenScope &scope;
    // The texts of the page's language.
    std::function<const AppLocalizations &()> l10n;
    // Whether no action runs on the page: a part starts one only then.
    std::function<bool()> canAct;
    // Whether the window's focus follows the keys now (a television, or a
    // key the last input).
    std::function<bool()> focusFollowsKeys;
};

// The folder of the saved backups, with the platform's file pieces; none
// when the support folder cannot be found.
QCoro::Task<std::optional<SavedBackupsFolder>> backupFolderFlow(BackupPageServices services);

// A confirmation of the screen: its texts, its keys ("<key>", "<key>-yes",
// "<key>-no") and whether it is destructive.
DialogRequest backupConfirmRequest(const AppLocalizations &l10n, BackupText title, BackupText message,
                                   BackupText confirm, BackupText cancel, const QString &key, bool danger);
// The confirmation's answer (false with no dialog).
QCoro::Task<bool> backupAskFlow(std::function<QCoro::Task<bool>(DialogRequest)> confirm, DialogRequest request);
// The PIN of a restore or an undo (true with no parental control).
QCoro::Task<bool> backupPinFlow(std::function<QCoro::Task<bool>(PinPurpose)> confirmPin);

// Sets `field` to `value`: whether it changed.
template <typename T>
bool assignChanged(T &field, const T &value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

} // namespace torvel
