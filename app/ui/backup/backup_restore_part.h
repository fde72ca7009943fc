#pragma once
// Restoring a backup: the import phases (reading a file, its password, the
// preview, the confirmation, the PIN, the restore and its outcome). The held
// file and the password it opened with live only here and go with the
// screen. The typed password and the preview's choices (mode, settings)
// have signals of their own.

#include "backup/saved_backups.h"
#include "ui/backup/backup_part_link.h"
#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_values.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class BackupRestorePart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
    Q_PROPERTY(QString busyText READ busyText NOTIFY changed)
    // The password step (needsPassword) and the preview section (preview,
    // restoring) are shown.
    Q_PROPERTY(bool showPasswordStep READ showPasswordStep NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView passwordNotice READ passwordNotice NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupContentsView contents READ contents NOTIFY changed)
    Q_PROPERTY(bool showSettingsSwitch READ showSettingsSwitch NOTIFY changed)
    // The failure notice (with its action) or the restore's summary.
    Q_PROPERTY(torvel::BackupNoticeView notice READ notice NOTIFY changed)
    Q_PROPERTY(QString password READ password NOTIFY passwordChanged)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY passwordChanged)
    // 0 merge, 1 replace.
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY choiceChanged)
    // "Merge" (0) and "Replace" (1) as settingsChoice values.
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY choiceChanged)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY choiceChanged)
    Q_PROPERTY(bool includeSettings READ includeSettings NOTIFY choiceChanged)
public:
    BackupRestorePart(BackupPartLink link, QObject *parent);

    ImportPhase importPhase() const { return phase_; }
    QString subtitle() const;
    bool canPick() const;
    QString busyText() const;
    bool showPasswordStep() const { return phase_ == ImportPhase::needsPassword; }
    bool showPreview() const
    {
        return preview_ && (phase_ == ImportPhase::preview || phase_ == ImportPhase::restoring);
    }
    BackupNoticeView passwordNotice() const;
    QString password() const { return password_; }
    QString passwordError() const;
    bool canOpen() const { return !password_.isEmpty(); }
    bool hasPreview() const { return preview_.has_value(); }
    BackupContentsView contents() const;
    int modeIndex() const { return mode_ == RestoreMode::replace ? 1 : 0; }
    QString modeHelp() const;
    QVariantList modeOptions() const;
    bool showSettingsSwitch() const { return preview_ && preview_->hasSettings; }
    bool includeSettings() const { return includeSettings_; }
    BackupNoticeView notice() const;
    // Whether the held file bytes and the preview's password are gone.
    bool holdsNothingSecret() const;

    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void openWithPassword();
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE void setModeIndex(int index);
    Q_INVOKABLE void setIncludeSettings(bool on);
    Q_INVOKABLE void restoreNow();
    // The failure notice's one action.
    Q_INVOKABLE void noticeAction();
    // Reads a backup of the television's list.
    QCoro::Task<void> readSaved(SavedBackup entry);
    // The undo of the safety copy ran: the restore's summary no longer
    // offers it.
    void undoSpent();

    // The screen goes: the held file and passwords with it.
    void forget();

signals:
    void changed();
    void passwordChanged();
    void choiceChanged();
    // The import phase changed.
    void actionsChanged();
    // A restore ended well: it left a new safety copy.
    void safetyCopyMade();
    // A television moves the focus to the first control of this block
    // ("backupImportActions", …) that is on screen.
    void focusBlockRequested(const QString &block);

private:
    // The failure notice's action: open the held bytes again, back to the
    // preview, or start over with another file.
    enum class FailureAction { checkAgain, tryAgain, chooseAnother };
    FailureAction failureAction() const;
    void rebuild();
    void setImportPhase(ImportPhase phase);
    void resetImport();
    QCoro::Task<void> pickFile();
    void handleRead(const BackupReadResult &result);
    QCoro::Task<void> openHeld(std::optional<QString> password);
    QCoro::Task<void> runRestore();

    BackupPartLink link_;
    ImportPhase phase_ = ImportPhase::idle;
    ImportPhase lastPhase_ = ImportPhase::idle;
    std::optional<QByteArray> fileBytes_;
    std::optional<QString> fileName_;
    std::optional<QString> previewPassword_;
    QString password_;
    bool wrongPassword_ = false;
    std::optional<BackupError> importError_;
    bool readFailure_ = false;
    // The file of a read failure was not there.
    bool fileGone_ = false;
    std::optional<RestorePreview> preview_;
    RestoreMode mode_ = RestoreMode::merge;
    bool includeSettings_ = false;
    std::optional<RestoreSummary> restoreSummary_;
};

} // namespace torvel
