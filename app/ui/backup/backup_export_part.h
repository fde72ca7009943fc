#pragma once
// Making a backup: the protection switch, the two password fields and their
// checks, the delivery by form factor (the save dialog on a desktop, the
// share sheet on a phone, the device's own folder on a television) and the
// notice of the outcome.

#include "ui/backup/backup_part_link.h"
#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_values.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

enum class ExportFailure { save, share };

class BackupExportPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool protect READ protect NOTIFY changed)
    Q_PROPERTY(QString password READ password NOTIFY changed)
    Q_PROPERTY(QString passwordConfirm READ passwordConfirm NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString confirmError READ confirmError NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY changed)
    // The one export button of a desktop or phone, and its icon.
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView notice READ notice NOTIFY changed)
    // The warning shown while protection is off.
    Q_PROPERTY(torvel::BackupNoticeView plainNotice READ plainNotice NOTIFY changed)
public:
    BackupExportPart(BackupPartLink link, QObject *parent);

    bool protect() const { return protect_; }
    QString password() const { return password_; }
    QString passwordConfirm() const { return passwordConfirm_; }
    QString passwordError() const;
    QString confirmError() const;
    bool canExport() const;
    bool exporting() const { return exporting_; }
    QString label() const;
    QString icon() const;
    BackupNoticeView notice() const;
    BackupNoticeView plainNotice() const;

    Q_INVOKABLE void setProtect(bool on);
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void setPasswordConfirm(const QString &text);
    // The desktop's and phone's button; the television's "Save on this
    // device".
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void saveOnDevice();

    // The screen goes: the typed passwords with it.
    void forget();

signals:
    void changed();
    // An export started or ended.
    void actionsChanged();
    // A backup was saved in the device's own folder.
    void savedOnDevice();

private:
    QCoro::Task<void> runExport(ExportDelivery delivery);

    BackupPartLink link_;
    bool protect_ = true;
    QString password_;
    QString passwordConfirm_;
    bool exporting_ = false;
    std::optional<BackupError> exportError_;
    std::optional<ExportFailure> exportFailure_;
    std::optional<ExportResult> exportResult_;
    std::optional<QString> savedPath_;
    bool shared_ = false;
};

} // namespace torvel
