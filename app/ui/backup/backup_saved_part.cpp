/*
 * Lists the backups saved on the device and turns them into rows for the screen. read() fills
 * savedBackups_, rows() builds one row for each entry in the same order, and openSaved() uses that
 * order to find the entry of a pressed row.
 */
#include "ui/backup/backup_saved_part.h"

#include "ui/backup/backup_rules.h"

namespace torvel {

namespace {

QCoro::Task<QList<SavedBackup>> backupListFlow(BackupPageServices services)
{
    auto finding = backupFolderFlow(services);
    const std::optional<SavedBackupsFolder> folder = co_await finding;
    co_return folder ? folder->list() : QList<SavedBackup>();
}

} // namespace

QVariantList BackupSavedPart::rows() const
{
    QVariantList rows;
    if (!savedBackups_)
        return rows;
    const AppLocalizations &t = link_.l10n();
    for (const SavedBackup &b : *savedBackups_) {
        // The file's time comes in milliseconds and is passed on in microseconds: 1,500 becomes
        // 1,500,000.
        const UtcTime modified = utcFromMicros(b.modified.toMSecsSinceEpoch() * 1000);
        // A narrow row wraps after the name, never between a size's number
        // and its unit.
        QString size = formatBackupSize(t, b.size);
        size.replace(u' ', QChar(0x00A0));
        rows.append(
            QVariant::fromValue(BackupSavedRowView{formatBackupDateTime(t, modified, link_.services.uses24Hour()),
                                                   isolateLtr(b.name) + QStringLiteral(" · ") + size}));
    }
    return rows;
}

void BackupSavedPart::openSaved(int index)
{
    // The index comes from the screen, so it is checked against the current list.
    if (!link_.canAct() || !savedBackups_ || index < 0 || index >= savedBackups_->size())
        return;
    emit openRequested(savedBackups_->at(index));
}

QCoro::Task<std::function<void()>> BackupSavedPart::read()
{
    auto listing = backupListFlow(link_.services);
    QList<SavedBackup> list = co_await listing;
    co_return [this, list = std::move(list)] { savedBackups_ = list; };
}

} // namespace torvel
