#pragma once
// The backup and restore screen's state and actions: making a backup (the
// password fields, delivery by form factor: the save dialog on a desktop,
// the share sheet on a phone, the device's own folder on a television), the
// restore card's import phases (reading a file, its password, the preview,
// the confirmation, the PIN, the restore and its outcome), the television's
// list of saved backups, and the safety copy with its undo. Every action
// starts only while no other runs on this screen (canAct); the backup
// service's own guard keeps them apart from a LAN backup. The held file and
// the password it opened with live only here and go with the screen.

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
#include "ui/backup/backup_views.h"
#include "ui/kit/dialog_service.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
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

class BackupScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(torvel::L10nTexts *texts READ texts WRITE setTexts NOTIFY changed)
    Q_PROPERTY(torvel::BackupLabels labels READ labels NOTIFY changed)
    Q_PROPERTY(bool tv READ tv NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    // Export.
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
    // Safety copy.
    Q_PROPERTY(bool undoLoading READ undoLoading NOTIFY changed)
    Q_PROPERTY(bool hasUndo READ hasUndo NOTIFY changed)
    Q_PROPERTY(QString undoSubtitle READ undoSubtitle NOTIFY changed)
    Q_PROPERTY(bool undoing READ undoing NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView undoNotice READ undoNotice NOTIFY changed)
    // Restore card.
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(QString restoreSubtitle READ restoreSubtitle NOTIFY changed)
    Q_PROPERTY(bool canPick READ canPick NOTIFY changed)
    Q_PROPERTY(QString importBusyText READ importBusyText NOTIFY changed)
    // The password step (needsPassword) and the preview section (preview,
    // restoring) are shown.
    Q_PROPERTY(bool showPasswordStep READ showPasswordStep NOTIFY changed)
    Q_PROPERTY(bool showPreview READ showPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupNoticeView passwordNotice READ passwordNotice NOTIFY changed)
    Q_PROPERTY(QString importPassword READ importPassword NOTIFY changed)
    Q_PROPERTY(QString importPasswordError READ importPasswordError NOTIFY changed)
    Q_PROPERTY(bool canOpen READ canOpen NOTIFY changed)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY changed)
    Q_PROPERTY(torvel::BackupContentsView contents READ contents NOTIFY changed)
    // 0 merge, 1 replace.
    Q_PROPERTY(int modeIndex READ modeIndex NOTIFY changed)
    // "Merge" (0) and "Replace" (1) as settingsChoice values.
    Q_PROPERTY(QVariantList modeOptions READ modeOptions NOTIFY changed)
    Q_PROPERTY(QString modeHelp READ modeHelp NOTIFY changed)
    Q_PROPERTY(bool showSettingsSwitch READ showSettingsSwitch NOTIFY changed)
    Q_PROPERTY(bool includeSettings READ includeSettings NOTIFY changed)
    // The failure notice (with its action) or the restore's summary.
    Q_PROPERTY(torvel::BackupNoticeView importNotice READ importNotice NOTIFY changed)
    // The television's saved backups (BackupSavedRowView values).
    Q_PROPERTY(bool showSaved READ showSaved NOTIFY changed)
    Q_PROPERTY(bool savedLoading READ savedLoading NOTIFY changed)
    Q_PROPERTY(QVariantList savedRows READ savedRows NOTIFY changed)

public:
    explicit BackupScreenController(QObject *parent = nullptr);
    // A screen over given services, started at once (tests).
    explicit BackupScreenController(BackupScreenServices services, QObject *parent = nullptr);
    ~BackupScreenController() override;

    void classBegin() override {}
    void componentComplete() override;

    L10nTexts *texts() const { return texts_; }
    void setTexts(L10nTexts *texts);
    BackupLabels labels() const;
    bool tv() const { return services_.formFactor == FormFactor::tv; }
    bool canAct() const;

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

    bool undoLoading() const { return undoLoading_; }
    bool hasUndo() const { return !undoLoading_ && undoInfo_.has_value(); }
    QString undoSubtitle() const;
    bool undoing() const { return undoing_; }
    BackupNoticeView undoNotice() const;

    ImportPhase importPhase() const { return phase_; }
    QString phaseName() const;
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
    bool showSaved() const;
    bool savedLoading() const { return !savedBackups_.has_value(); }
    QVariantList savedRows() const;
    const std::optional<QList<SavedBackup>> &savedBackups() const { return savedBackups_; }
    // Whether the held file bytes and the preview's password are gone.
    bool holdsNothingSecret() const;

    // Export.
    Q_INVOKABLE void setProtect(bool on);
    Q_INVOKABLE void setPassword(const QString &text);
    Q_INVOKABLE void setPasswordConfirm(const QString &text);
    // The desktop's and phone's button; the television's "Save on this
    // device".
    Q_INVOKABLE void exportNow();
    Q_INVOKABLE void saveOnDevice();
    // "Use your phone": the LAN backup screen, for an export or an import.
    Q_INVOKABLE void usePhone();
    Q_INVOKABLE void usePhoneToImport();
    // Restore card.
    Q_INVOKABLE void chooseFile();
    Q_INVOKABLE void openSaved(int index);
    Q_INVOKABLE void setImportPassword(const QString &text);
    Q_INVOKABLE void openWithPassword();
    Q_INVOKABLE void cancelImport();
    Q_INVOKABLE void setModeIndex(int index);
    Q_INVOKABLE void setIncludeSettings(bool on);
    Q_INVOKABLE void restoreNow();
    // The failure notice's one action.
    Q_INVOKABLE void noticeAction();
    // Safety copy.
    Q_INVOKABLE void undo();
    // The screen goes: results still on their way are dropped, and the held
    // file and passwords with it.
    void dispose();

signals:
    void changed();
    // A television moves the focus to the first control of this block
    // ("backupImportActions", …) that is on screen.
    void focusBlockRequested(const QString &block);

private:
    // The failure notice's action: open the held bytes again, back to the
    // preview, or start over with another file.
    enum class FailureAction { checkAgain, tryAgain, chooseAnother };
    FailureAction failureAction() const;
    template <typename T>
    void updateField(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit changed();
    }
    void start(BackupScreenServices services);
    const AppLocalizations &l10n() const;
    bool use24Hour() const;
    void rebuild();
    void setImportPhase(ImportPhase phase);
    void resetImport();
    QCoro::Task<void> runExport(ExportDelivery delivery);
    QCoro::Task<void> refreshUndo();
    QCoro::Task<void> refreshSaved();
    QCoro::Task<void> pickFile();
    QCoro::Task<void> readSaved(SavedBackup entry);
    void handleRead(const BackupReadResult &result);
    QCoro::Task<void> openHeld(std::optional<QString> password);
    QCoro::Task<void> runRestore();
    QCoro::Task<void> runUndo();

    BackupScreenServices services_;
    ScreenScope scope_;
    QPointer<L10nTexts> texts_;
    bool started_ = false;

    bool protect_ = true;
    QString password_;
    QString passwordConfirm_;
    bool exporting_ = false;
    std::optional<BackupError> exportError_;
    std::optional<ExportFailure> exportFailure_;
    std::optional<ExportResult> exportResult_;
    std::optional<QString> savedPath_;
    bool shared_ = false;

    bool undoLoading_ = true;
    std::optional<UndoInfo> undoInfo_;
    bool undoing_ = false;
    std::optional<BackupError> undoError_;
    std::optional<RestoreSummary> undoSummary_;

    ImportPhase phase_ = ImportPhase::idle;
    ImportPhase lastPhase_ = ImportPhase::idle;
    std::optional<QByteArray> fileBytes_;
    std::optional<QString> fileName_;
    std::optional<QString> previewPassword_;
    QString importPassword_;
    bool wrongPassword_ = false;
    std::optional<BackupError> importError_;
    bool readFailure_ = false;
    std::optional<RestorePreview> preview_;
    RestoreMode mode_ = RestoreMode::merge;
    bool includeSettings_ = false;
    std::optional<RestoreSummary> restoreSummary_;
    std::optional<QList<SavedBackup>> savedBackups_;

    std::unique_ptr<ListRefreshFallback> undoFallback_;
    std::unique_ptr<ListRefreshFallback> savedFallback_;
};

} // namespace torvel
