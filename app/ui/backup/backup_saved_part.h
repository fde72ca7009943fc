#pragma once
// The television's list of the backups saved on the device.

#include "backup/saved_backups.h"
#include "ui/backup/backup_list_part.h"
#include "ui/backup/backup_values.h"

#include <QList>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class BackupSavedPart : public torvel::BackupListPart {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    // BackupSavedRowView values.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
public:
    BackupSavedPart(BackupPartLink link, QObject *parent) : BackupListPart(std::move(link), parent) {}

    bool loading() const { return !savedBackups_.has_value(); }
    QVariantList rows() const;
    const std::optional<QList<SavedBackup>> &savedBackups() const { return savedBackups_; }

    // Opens the backup of the row.
    Q_INVOKABLE void openSaved(int index);

signals:
    // The backup of a row is to be read.
    void openRequested(const torvel::SavedBackup &entry);

protected:
    QCoro::Task<std::function<void()>> read() override;
    bool shown() const override { return savedBackups_.has_value(); }
    void showEmpty() override { savedBackups_ = QList<SavedBackup>(); }

private:
    std::optional<QList<SavedBackup>> savedBackups_;
};

} // namespace torvel
