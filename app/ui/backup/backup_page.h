#pragma once
// The backup and restore screen's page: it assembles its four parts (making
// a backup, the restore card's import phases, the television's list of
// saved backups, and the safety copy with its undo), hands each what it acts
// with, keeps them from acting at once (canAct) and holds the routes to the
// LAN backup screen. The backup service's own guard keeps them apart from a
// LAN backup.

#include "ui/backup/backup_export_part.h"
#include "ui/backup/backup_page_services.h"
#include "ui/backup/backup_restore_part.h"
#include "ui/backup/backup_safety_part.h"
#include "ui/backup/backup_saved_part.h"
#include "ui/backup/backup_values.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace torvel {

class BackupPage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(torvel::BackupLabels labels READ labels NOTIFY textsChanged)
    Q_PROPERTY(bool tv READ tv NOTIFY stateChanged)
    Q_PROPERTY(bool canAct READ canAct NOTIFY stateChanged)
    // The television's saved backups are shown (while no file is open).
    Q_PROPERTY(bool showSaved READ showSaved NOTIFY stateChanged)
    Q_PROPERTY(torvel::BackupExportPart *exportPart READ exportPart CONSTANT)
    Q_PROPERTY(torvel::BackupRestorePart *restorePart READ restorePart CONSTANT)
    Q_PROPERTY(torvel::BackupSavedPart *savedPart READ savedPart CONSTANT)
    Q_PROPERTY(torvel::BackupSafetyPart *safetyPart READ safetyPart CONSTANT)

public:
    explicit BackupPage(QObject *parent = nullptr);
    // A screen over given services, started at once (tests).
    explicit BackupPage(BackupPageServices services, QObject *parent = nullptr);
    ~BackupPage() override;

    BackupLabels labels() const;
    bool tv() const { return services_.tv(); }
    // No part runs an action: an export, an import step or an undo.
    bool canAct() const;
    bool showSaved() const;
    BackupExportPart *exportPart() const { return export_; }
    BackupRestorePart *restorePart() const { return restore_; }
    BackupSavedPart *savedPart() const { return saved_; }
    BackupSafetyPart *safetyPart() const { return safety_; }

    // "Use your phone": the LAN backup screen, for an export or an import.
    Q_INVOKABLE void usePhone();
    Q_INVOKABLE void usePhoneToImport();

signals:
    void stateChanged();
    // A television moves the focus to the first control of this block
    // ("backupImportActions", …) that is on screen.
    void focusBlockRequested(const QString &block);

protected:
    void start() override;
    // The screen goes: results still on their way are dropped, and the held
    // file and passwords with it.
    void disposing() override;

private:
    void begin(BackupPageServices services);

    BackupPageServices services_;
    bool begun_ = false;
    BackupExportPart *export_;
    BackupRestorePart *restore_;
    BackupSavedPart *saved_;
    BackupSafetyPart *safety_;
};

} // namespace torvel
