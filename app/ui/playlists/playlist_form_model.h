#pragma once
// The playlist form: the way in (an Xtream login, an M3U link or an M3U
// file) and the parts it shows, the get.php link a link field reads turned
// into the login, and the check-and-save flow: the parts' issues and values
// gathered at the submit, the stored password, the duplicate, then the
// playlist intake (sources/playlist_intake.h: the staged copy of a picked
// file, a probe that can be cancelled, the save), of which the form shows
// the notice or dialog of the check, chooses what is saved and where the
// user goes next. The fields, their rules and messages live in the parts
// (playlist_form_parts.h).
//
// The screen draws the parts and calls their actions and the form's. The
// waits are free flows that return their answers; the form applies an
// answer after one check that it is still open, so results that arrive
// after dispose() are dropped.

#include "frame/async/async_completer.h"
#include "frame/async/cancel_token.h"
#include "frame/async/screen_scope.h"
#include "frame/enum_table.h"
#include "sources/input_validation.h"
#include "sources/m3u_store.h"
#include "sources/playlist.h"
#include "sources/playlist_draft.h"
#include "sources/playlist_intake.h"
#include "sources/playlist_probe.h"
#include "sources/playlist_service.h"
#include "ui/playlists/playlist_form_parts.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace torvel {

class AppLocalizations;

PlaylistKind playlistKindOf(PlaylistFormMode mode);
PlaylistFormMode formModeOf(PlaylistKind kind);

// What the page that opens the form hands it; fixed for the form's life.
struct PlaylistFormParams {
    QString title;
    QString subtitle;
    PlaylistFormMode initialMode = PlaylistFormMode::xtream;
    std::optional<Playlist> playlist; // the playlist being edited
    std::optional<QString> initialLink;
    bool allowModeSwitch = true;
    bool advancedExpanded = false;
};
PlaylistFormParams addXtreamFormParams(const AppLocalizations &l10n, std::optional<QString> url);
PlaylistFormParams addM3uFormParams(const AppLocalizations &l10n, M3uSource source);
PlaylistFormParams editPlaylistFormParams(const AppLocalizations &l10n, Playlist playlist);

enum class PlaylistBannerKind { error, success, info };
TORVEL_ENUM_TABLE(PlaylistBannerKind, {error, u"error"}, {success, u"success"}, {info, u"info"});
// What a notice's button does.
enum class BannerAction { none, saveAnyway, chooseUserAgent, chooseAnotherFile, useLink };
TORVEL_ENUM_TABLE(BannerAction, {none, u"none"}, {saveAnyway, u"saveAnyway"}, {chooseUserAgent, u"chooseUserAgent"},
                  {chooseAnotherFile, u"chooseAnotherFile"}, {useLink, u"useLink"});

struct PlaylistBanner {
    PlaylistBannerKind kind = PlaylistBannerKind::error;
    QString icon;
    QString title;
    QString message;
    QString actionLabel;
    BannerAction action = BannerAction::none;
    bool operator==(const PlaylistBanner &) const = default;
};

// A notice as the screen draws it: shown, with its kind's tone (error in
// the danger tone, success and info in theirs).
PlaylistBannerView playlistBannerView(const PlaylistBanner &banner);

// The dialog the flow shows over the form.
enum class PlaylistFormDialog { none, duplicate, unreachable };
TORVEL_ENUM_TABLE(PlaylistFormDialog, {none, u"none"}, {duplicate, u"duplicate"}, {unreachable, u"unreachable"});
enum class UnreachableChoice { cancel, retry, useAnyway };
TORVEL_ENUM_TABLE(UnreachableChoice, {cancel, u"cancel"}, {retry, u"retry"}, {useAnyway, u"useAnyway"});

// Thrown by a file picker that cannot be shown on this system.
struct FilePickerUnavailable : std::runtime_error {
    FilePickerUnavailable() : std::runtime_error("the file picker cannot be shown") {}
};

// Everything the form reaches outside itself; tests put fakes in.
struct PlaylistFormServices {
    std::shared_ptr<PlaylistProber> prober;
    std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret;
    std::function<QCoro::Task<std::optional<Playlist>>(PlaylistDraft, std::optional<qint64> excludeId)> findDuplicate;
    std::function<QCoro::Task<SavePlaylistResult>(PlaylistDraft, std::optional<PlaylistProbeResult>,
                                                  std::optional<qint64> editedId, QString uid)>
        savePlaylist;
    // The file picker: a file, or none when cancelled; FilePickerUnavailable
    // when it cannot be shown.
    std::function<QCoro::Task<std::optional<M3uUpload>>()> pickFile;
    std::function<QCoro::Task<QString>()> appSupportFolder;
    std::function<QString()> newUid; // random UUIDs without it
    // Runs a call after the next frame; a queued call without it.
    std::function<void(std::function<void()>)> afterFrame;
    bool canPickFiles = true;
};

// What the save puts into the draft in place of the form's own values (the
// intake puts in the file).
struct DraftOverrides {
    std::optional<QString> password;
    std::optional<QStringList> epgUrls;
};

// The answers of the form's flows (playlist_form_model.cpp).
namespace playlist_form_flows {
struct DuplicateAnswer {
    std::optional<Playlist> existing;
};
struct PickAnswer {
    std::optional<M3uUpload> file; // none when cancelled
    bool unavailable = false;      // the picker cannot be shown here
};
} // namespace playlist_form_flows

class PlaylistFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the playlist form pages")
    // What the screen draws: the heading (an added playlist's follows the
    // way in: a link that turned into a login is added as a login), the
    // fixed facts of the form, then its parts, each with its own notify
    // signal.
    Q_PROPERTY(QString title READ title NOTIFY headingChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY headingChanged)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(bool modePickerShown READ modePickerShown CONSTANT)
    Q_PROPERTY(bool canPickFiles READ canPickFiles CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormModePart *mode READ modePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistXtreamPart *xtream READ xtreamPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistM3uPart *m3u READ m3uPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistNamePart *name READ namePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistGuidePart *guide READ guidePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistOptionsPart *options READ optionsPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistStatusPart *status READ statusPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormDialogPart *dialog READ dialogPart CONSTANT)
public:
    static constexpr int maxEpgRows = PlaylistGuidePart::maxRows;

    PlaylistFormModel(PlaylistFormParams params, PlaylistFormServices services, const AppLocalizations &l10n,
                      QObject *parent = nullptr);
    ~PlaylistFormModel() override;

    // The page went: pending steps drop their results; a staged copy that
    // no save took is deleted.
    void dispose();
    bool disposed() const { return scope_.disposed(); }

    const PlaylistFormParams &params() const { return params_; }
    bool editing() const { return params_.playlist.has_value(); }
    bool modePickerShown() const { return params_.allowModeSwitch && !editing(); }
    QString title() const;
    QString subtitle() const;
    bool canPickFiles() const { return s_.canPickFiles; }

    // ---- the way in ----
    PlaylistFormMode mode() const { return mode_; }
    QString modeName() const { return enumText(mode_); }
    void setMode(PlaylistFormMode mode);
    Q_INVOKABLE void chooseMode(const QString &name);

    // ---- the submit ----
    // The issues of the fields that count for the way in; the parts keep
    // what they accepted for buildDraft().
    QMap<FormField, InputIssue> validateAll();
    // The message shown under a field: none before the first submit.
    QString fieldMessage(FormField field) const;
    // Field name ("server", "name", ...) → its message; only fields with one.
    QVariantMap fieldMessages() const;
    QString defaultName() const;
    void focusFirstInvalid(const QMap<FormField, InputIssue> &issues);
    PlaylistDraft buildDraft(const DraftOverrides &overrides = {}) const;
    const QString &formUid();

    // ---- the status and the dialog ----
    bool linkFilled() const { return linkFilled_; }
    bool linkRefused() const { return linkRefused_; }
    const std::optional<PlaylistBanner> &banner() const { return banner_; }
    PlaylistBannerView bannerView() const;
    const std::optional<QString> &stagedPath() const { return staged_->path; }
    bool checking() const { return checking_; }
    bool submitting() const { return submitting_; }
    bool saving() const { return saving_; }
    PlaylistFormDialog dialog() const { return dialog_; }
    QString dialogName() const { return enumText(dialog_); }
    // The unreachable dialog: whether a certificate was the problem.
    bool dialogCertificateProblem() const { return dialogCertificate_; }
    // The duplicate dialog: "<name>" is already on this device.
    QString dialogTitle() const;
    QString dialogMessage() const;

    Q_INVOKABLE void submitForm();
    Q_INVOKABLE void cancelRunningCheck() { cancelCheck(); }
    // Back and the compact header's arrow: false while a check runs.
    Q_INVOKABLE bool back() { return requestBack(); }
    // "cancel", "retry" or "useAnyway".
    Q_INVOKABLE void answerDialog(const QString &choice);
    Q_INVOKABLE void dismissDialog() { closeDialog(); }
    Q_INVOKABLE void bannerAction() { runBannerAction(); }
    Q_INVOKABLE void chooseFile();

    // ---- flow ----
    // "Check and save"; ignored while a submit runs. The task ends with the
    // check (a save it starts runs on its own).
    QCoro::Task<void> submit();
    void cancelCheck();
    // Back: refused (and the check cancelled) while checking.
    bool requestBack();
    void answerUnreachable(UnreachableChoice choice);
    void closeDialog();
    void runBannerAction();
    QCoro::Task<void> pickFile();
    void handleProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result);
    void showProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result);

    // ---- the parts ----
    PlaylistFormModePart *modePart() const { return parts_.mode; }
    PlaylistXtreamPart *xtreamPart() const { return parts_.xtream; }
    PlaylistM3uPart *m3uPart() const { return parts_.m3u; }
    PlaylistNamePart *namePart() const { return parts_.name; }
    PlaylistGuidePart *guidePart() const { return parts_.guide; }
    PlaylistOptionsPart *optionsPart() const { return parts_.options; }
    PlaylistStatusPart *statusPart() const { return parts_.status; }
    PlaylistFormDialogPart *dialogPart() const { return parts_.dialog; }

signals:
    // An element key ("playlists-password-field", "playlists-cancel-check", ...).
    void focusRequested(const QString &key);
    // A chip to scroll into view (120 ms, alignment 0.3) after its focus.
    void revealRequested(const QString &key);
    // After a save: a new playlist goes to its first sync, an edited one
    // closes the form with its id.
    void saved(qint64 playlistId, bool firstSync);
    void headingChanged();

private:
    // The get.php link of a link field: the login it fills (true), or, on an
    // edited M3U playlist, the note that it cannot become one.
    bool takeLoginLink(const XtreamLinkLogin &login);
    // The params whose title and subtitle the form shows: its own, or for
    // an added playlist those of the add page of its way in.
    PlaylistFormParams heading() const;
    // The parts that follow the way in take it.
    void showWay();
    void showStatus();
    void showDialog();
    QCoro::Task<void> checkAndSave();
    // The intake of `draft` (checked, or saved as it is) with the form's file.
    PlaylistIntake intakeOf(PlaylistDraft draft, bool check);
    // Runs the intake; `checkEnded` (when given) completes with its check, or
    // with its end.
    void takeIn(PlaylistIntake intake, CompleterPtr checkEnded);
    // The check ended with `result`: shows it; the draft to save for an ok one.
    std::optional<PlaylistDraft> takeCheck(const PlaylistDraft &draft, const PlaylistProbeResult &result);
    void endCheck();
    // The draft of the one save at a time (started by the check, "Save
    // anyway" or "Use anyway"); none while a save runs.
    std::optional<PlaylistDraft> startSave(const PlaylistDraft &checked, const std::optional<PlaylistProbeResult> &ok);
    void saveAnyway();
    void applyIntake(const PlaylistDraft &draft, const PlaylistIntakeOutcome &outcome);
    void discardStagedFile();
    void applyPickedFile(const std::optional<M3uUpload> &file, bool unavailable);
    void setBanner(PlaylistBanner banner);
    void startDetached(QCoro::Task<void> task);

    struct Parts {
        PlaylistFormModePart *mode = nullptr;
        PlaylistXtreamPart *xtream = nullptr;
        PlaylistM3uPart *m3u = nullptr;
        PlaylistNamePart *name = nullptr;
        PlaylistGuidePart *guide = nullptr;
        PlaylistOptionsPart *options = nullptr;
        PlaylistStatusPart *status = nullptr;
        PlaylistFormDialogPart *dialog = nullptr;
    };

    PlaylistFormParams params_;
    PlaylistFormServices s_;
    const AppLocalizations &l10n_;
    ScreenScope scope_;
    std::shared_ptr<StagedM3u> staged_; // the picked file's copy for the check

    PlaylistFormMode mode_ = PlaylistFormMode::xtream;
    QString formUid_;
    bool checking_ = false;
    bool submitting_ = false;
    bool saving_ = false;
    std::optional<CancelToken> cancelToken_;
    std::optional<PlaylistBanner> banner_;
    bool linkFilled_ = false;
    bool linkRefused_ = false;
    PlaylistFormDialog dialog_ = PlaylistFormDialog::none;
    bool dialogCertificate_ = false;
    // The error status of a server that answered the check with one.
    std::optional<int> dialogStatus_;
    QString duplicateName_;
    std::optional<PlaylistDraft> pendingDraft_; // the draft of the open dialog or notice action
    Parts parts_;
};

} // namespace torvel
