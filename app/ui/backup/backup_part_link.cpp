/*
 * Coroutines that the parts of the backup page await: one builds the saved backups' folder from
 * the support folder, the others put a question to the user through a callback. A callback that is
 * not set is answered here instead of being called, so a caller only has to test the result.
 */
#include "ui/backup/backup_part_link.h"

#include "frame/log.h"

namespace torvel {

QCoro::Task<std::optional<SavedBackupsFolder>> backupFolderFlow(BackupPageServices services)
{
    // The call, the wait and the construction are all inside the try, so a throw from any of them
    // ends as an empty optional.
    try {
        auto asking = services.supportFolder();
        const QString support = co_await asking;
        co_return SavedBackupsFolder(support, services.writer, services.files);
    } catch (...) {
        logLine(QStringLiteral("Backup: the support folder cannot be found"));
    }
    co_return std::nullopt;
}

DialogRequest backupConfirmRequest(const AppLocalizations &l10n, BackupText title, BackupText message,
                                   BackupText confirm, BackupText cancel, const QString &key, bool danger)
{
    DialogRequest request;
    request.title = backupText(l10n, title);
    request.message = backupText(l10n, message);
    request.confirmLabel = backupText(l10n, confirm);
    request.cancelLabel = backupText(l10n, cancel);
    request.look.danger = danger;
    request.look.key = key;
    request.look.confirmKey = key + QStringLiteral("-yes");
    request.look.cancelKey = key + QStringLiteral("-no");
    return request;
}

QCoro::Task<bool> backupAskFlow(std::function<QCoro::Task<bool>(DialogRequest)> confirm, DialogRequest request)
{
    if (!confirm)
        co_return false;
    auto asking = confirm(std::move(request));
    const bool yes = co_await asking;
    co_return yes;
}

QCoro::Task<bool> backupPinFlow(std::function<QCoro::Task<bool>(PinPurpose)> confirmPin)
{
    if (!confirmPin)
        co_return true;
    auto asking = confirmPin(PinPurpose::restoreBackup);
    const bool yes = co_await asking;
    co_return yes;
}

} // namespace torvel
