#pragma once
// The backup and restore screen's page and its parts: making a backup (the
// password fields, delivery by form factor: the save dialog on a desktop,
// the share sheet on a phone, the device's own folder on a television), the
// restore card's import phases, the television's list of saved backups, and
// the safety copy with its undo. Every action starts only while no other
// runs on this screen (the page's canAct). The held file and the password
// it opened with live only in the restore part and go with the screen.

#include "backup/backup_service.h"
#include "backup/list_refresh.h"
#include "backup/saved_backups.h"
#include "frame/async/screen_scope.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "frame/timer_clock.h"
#include "parental/pin_purpose.h"
#include "ui/backup/backup_rules.h"
#include "ui/backup/backup_values.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/screen_page.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

// The platform's pieces behind the backup screen's files: the picker and the
// save dialog (the kit's file dialog over the application's window, in the
// backups folder), and the share sheet, which this desktop build does not
// have (sharing answers false). Tests put fakes in their places.
const Provider<BackupFilePicker> &backupFilePickerProvider();
const Provider<BackupSaveDialog> &backupSaveDialogProvider();
// The documents folder the save dialog starts in; the system's.
const Provider<std::function<std::optional<QString>()>> &backupDocumentsFolderProvider();
// The timers of the screen's two 5-second refresh limits.
const Provider<TimerClock> &backupScreenClockProvider();

// What the screen acts with.
struct BackupScreenServices {
    std::shared_ptr<BackupService> service;
    std::function<QCoro::Task<QString>()> supportFolder;
    BackupFilePlatform files;
    SavedBackupsFolder::Writer writer = writeFileAtomically;
    // The parental PIN when parental control is active (true at once
    // otherwise).
    std::function<QCoro::Task<bool>(PinPurpose)> confirmPin;
    // A confirmation dialog: true when confirmed.
    std::function<QCoro::Task<bool>(DialogRequest)> confirm;
    // Pushes a location on the router.
    std::function<void(QString)> push;
    std::shared_ptr<TimerClock> clock;
    FormFactor formFactor = FormFactor::desktop;
    // The device profile's file-picker capability (a desktop always picks).
    bool filePickerCapability = true;
    // The 24-hour clock for the dates shown.
    std::function<bool()> use24Hour;
    // Runs the callback after the next frame of the screen's window; unset,
    // on the next turn of the event loop.
    std::function<void(std::function<void()>)> afterFrame;
};

enum class ExportFailure { save, share };

class BackupScreenController;

// Making a backup: the protection switch, the two password fields and
// their checks, the delivery by form factor and the notice of the outcome.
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
    Q_PROPERTY(QString exportLabel READ exportLabel NOTIFY changed)
    Q_PROPERTY(QString exportIcon READ exportIcon NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView exportNotice READ exportNotice NOTIFY changed)
    // The warning shown while protection is off.
    Q_PROPERTY(torvel::BackupNoticeView plainNotice READ plainNotice NOTIFY changed)
public:
    explicit BackupExportPart(BackupScreenController &page, ScreenScope &scope);

    bool protect() const { return protect_; }
    QString password() const { return password_; }
    QString passwordConfirm() const { return passwordConfirm_; }
    QString passwordError() const;
    QString confirmError() const;
    bool canExport() const;
    bool exporting() const { return exporting_; }
    QString exportLabel() const;
    QString exportIcon() const;
    BackupNoticeView exportNotice() const;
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

private:
    QCoro::Task<void> runExport(ExportDelivery delivery);

    BackupScreenController &page_;
    ScreenScope &scope_;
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

// Restoring a backup: the import phases (reading a file, its password, the
// preview, the confirmation, the PIN, the restore and its outcome). The held
// file and the password it opened with live only here. The typed password
// and the preview's choices (mode, settings) have signals of their own.
class BackupRestorePart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString restoreSubtitle READ restoreSubtitle NOTIFY changed)
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
    Q_PROPERTY(QString importBusyText READ importBusyText NOTIFY changed)
    // The password step (needsPassword) and the preview section (preview,
    // restoring) are shown.
    Q_PROPERTY(bool showPasswordStep READ showPasswordStep NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView passwordNotice READ passwordNotice NOTIFY changed)
    Q_PROPERTY(QString importPasswordError READ importPasswordError NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupContentsView contents READ contents NOTIFY changed)
    Q_PROPERTY(bool showSettingsSwitch READ showSettingsSwitch NOTIFY changed)
    // The failure notice (with its action) or the restore's summary.
    Q_PROPERTY(torvel::BackupNoticeView importNotice READ importNotice NOTIFY changed)
    Q_PROPERTY(QString importPassword READ importPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY passwordChanged)
    // 0 merge, 1 replace.
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY choiceChanged)
    // "Merge" (0) and "Replace" (1) as settingsChoice values.
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY choiceChanged)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY choiceChanged)
    Q_PROPERTY(bool includeSettings READ includeSettings NOTIFY choiceChanged)
public:
    explicit BackupRestorePart(BackupScreenController &page, ScreenScope &scope);

    ImportPhase importPhase() const { return phase_; }
    QString restoreSubtitle() const;
    bool canPick() const;
    QString importBusyText() const;
    bool showPasswordStep() const { return phase_ == ImportPhase::needsPassword; }
    bool showPreview() const
    {
        return preview_ && (phase_ == ImportPhase::preview || phase_ == ImportPhase::restoring);
    }
    BackupNoticeView passwordNotice() const;
    QString importPassword() const { return importPassword_; }
    QString importPasswordError() const;
    bool canOpen() const { return !importPassword_.isEmpty(); }
    bool hasPreview() const { return preview_.has_value(); }
    BackupContentsView contents() const;
    int modeIndex() const { return mode_ == RestoreMode::replace ? 1 : 0; }
    QString modeHelp() const;
    QVariantList modeOptions() const;
    bool showSettingsSwitch() const { return preview_ && preview_->hasSettings; }
    bool includeSettings() const { return includeSettings_; }
    BackupNoticeView importNotice() const;
    // Whether the held file bytes and the preview's password are gone.
    bool holdsNothingSecret() const;

    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void setImportPassword(const QString &text);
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

    BackupScreenController &page_;
    ScreenScope &scope_;
    ImportPhase phase_ = ImportPhase::idle;
    ImportPhase lastPhase_ = ImportPhase::idle;
    std::optional<QByteArray> fileBytes_;
    std::optional<QString> fileName_;
    std::optional<QString> previewPassword_;
    QString importPassword_;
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

// A list the screen reads from the backup service (the saved backups, the
// safety copy): read again on demand, its loading state shown for 5 seconds
// at the most, then as empty.
class BackupListPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    // Starts the 5-second limit and the first read.
    void begin();
    // Reads the list again.
    QCoro::Task<void> refresh();
    // The screen goes: the limit with it.
    void forget() { fallback_.reset(); }

signals:
    void changed();

protected:
    BackupListPart(BackupScreenController &page, ScreenScope &scope);

    // Whether the list can be read now.
    virtual bool canRead() const { return true; }
    // Reads the list: what keeps the answer, run only while the screen lives.
    virtual QCoro::Task<std::function<void()>> read() = 0;
    // Whether a list shows already; the empty list once the limit passed.
    virtual bool shown() const = 0;
    virtual void showEmpty() = 0;

    BackupScreenController &page_;
    ScreenScope &scope_;

private:
    std::unique_ptr<ListRefreshFallback> fallback_;
};

// The television's list of the backups saved on the device.
class BackupSavedPart : public torvel::BackupListPart {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool savedLoading READ savedLoading NOTIFY changed)
    // BackupSavedRowView values.
    Q_PROPERTY(QVariantList savedRows READ savedRows NOTIFY changed)
public:
    explicit BackupSavedPart(BackupScreenController &page, ScreenScope &scope) : BackupListPart(page, scope) {}

    bool savedLoading() const { return !savedBackups_.has_value(); }
    QVariantList savedRows() const;
    const std::optional<QList<SavedBackup>> &savedBackups() const { return savedBackups_; }

    // Opens the backup of the row.
    Q_INVOKABLE void openSaved(int index);

protected:
    QCoro::Task<std::function<void()>> read() override;
    bool shown() const override { return savedBackups_.has_value(); }
    void showEmpty() override { savedBackups_ = QList<SavedBackup>(); }

private:
    std::optional<QList<SavedBackup>> savedBackups_;
};

// The safety copy of the last restore and its undo.
class BackupSafetyPart : public torvel::BackupListPart {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool undoLoading READ undoLoading NOTIFY changed)
    Q_PROPERTY(bool hasUndo READ hasUndo NOTIFY changed)
    Q_PROPERTY(QString undoSubtitle READ undoSubtitle NOTIFY changed)
    Q_PROPERTY(bool undoing READ undoing NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView undoNotice READ undoNotice NOTIFY changed)
public:
    explicit BackupSafetyPart(BackupScreenController &page, ScreenScope &scope) : BackupListPart(page, scope) {}

    bool undoLoading() const { return undoLoading_; }
    bool hasUndo() const { return !undoLoading_ && undoInfo_.has_value(); }
    QString undoSubtitle() const;
    bool undoing() const { return undoing_; }
    BackupNoticeView undoNotice() const;

    Q_INVOKABLE void undo();

protected:
    bool canRead() const override;
    QCoro::Task<std::function<void()>> read() override;
    bool shown() const override { return !undoLoading_; }
    void showEmpty() override;

private:
    QCoro::Task<void> runUndo();

    bool undoLoading_ = true;
    std::optional<UndoInfo> undoInfo_;
    bool undoing_ = false;
    std::optional<BackupError> undoError_;
    std::optional<RestoreSummary> undoSummary_;
};

// The page: it assembles the four parts, keeps them from acting at once
// (canAct) and holds the routes to the LAN backup screen. The backup
// service's own guard keeps them apart from a LAN backup.
class BackupScreenController : public torvel::ScreenPage {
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
    explicit BackupScreenController(QObject *parent = nullptr);
    // A screen over given services, started at once (tests).
    explicit BackupScreenController(BackupScreenServices services, QObject *parent = nullptr);
    ~BackupScreenController() override;

    BackupLabels labels() const;
    bool tv() const { return services_.formFactor == FormFactor::tv; }
    bool canAct() const;
    bool showSaved() const;
    BackupExportPart *exportPart() const { return export_; }
    BackupRestorePart *restorePart() const { return restore_; }
    BackupSavedPart *savedPart() const { return saved_; }
    BackupSafetyPart *safetyPart() const { return safety_; }

    const BackupScreenServices &services() const { return services_; }
    bool use24Hour() const;
    // A part started or ended an action, or the import phase changed.
    void actionsChanged() { emit stateChanged(); }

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
    void begin(BackupScreenServices services);

    BackupScreenServices services_;
    bool begun_ = false;
    BackupExportPart *export_;
    BackupRestorePart *restore_;
    BackupSavedPart *saved_;
    BackupSafetyPart *safety_;
};

} // namespace torvel
