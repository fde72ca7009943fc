#pragma once
// The playlist form: what the user types to add or edit a playlist (an Xtream
// login, an M3U link or an M3U file), the rules of every field with the
// messages shown once the form was first submitted, get.php links recognised
// in the link fields, the user-agent presets, the guide rows, and the
// check-and-save flow: stored password, duplicate, a probe that can be
// cancelled, the notice or dialog of its outcome, the staged copy of a picked
// file, the save and where the user goes next.
//
// The screen draws this state and calls the actions; every rule lives here.
// The waits are free flows that return their answers; the form applies an
// answer after one check that it is still open, so results that arrive
// after dispose() are dropped.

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

enum class PlaylistFormMode { xtream, m3uUrl, m3uFile };
TORVEL_ENUM_TABLE(PlaylistFormMode, {xtream, u"xtream"}, {m3uUrl, u"m3uUrl"}, {m3uFile, u"m3uFile"});
PlaylistKind playlistKindOf(PlaylistFormMode mode);
PlaylistFormMode formModeOf(PlaylistKind kind);

enum class UaChoice { appDefault, vlc, kodi, browser, custom };
TORVEL_ENUM_TABLE(UaChoice, {appDefault, u"appDefault"}, {vlc, u"vlc"}, {kodi, u"kodi"}, {browser, u"browser"},
                  {custom, u"custom"});
// The fixed string of a preset; none for appDefault and custom.
std::optional<QString> userAgentPreset(UaChoice choice);
// The chip's element key: "playlists-ua-default", "playlists-ua-vlc", ...
QString userAgentChipKey(UaChoice choice);

enum class FormField { server, username, password, m3uUrl, m3uFile, name, epg, userAgent };
TORVEL_ENUM_TABLE(FormField, {server, u"server"}, {username, u"username"}, {password, u"password"}, {m3uUrl, u"m3uUrl"},
                  {m3uFile, u"m3uFile"}, {name, u"name"}, {epg, u"epg"}, {userAgent, u"userAgent"});
// Which link field changed.
enum class UrlFieldRole { server, m3uUrl, epg };

// Whether an edit from `before` to `after` put more than one character in at
// once (a paste, a text set whole): a typed key puts in one at most. A link
// is read for a login only once it is whole: from such an edit, or when the
// field is left.
bool isWholeEdit(const QString &before, const QString &after);

// A custom user agent, trimmed: empty is none; over 256 characters tooLong;
// a character below 32 or 127 controlChars; any other outside 32..126
// invalid.
Validated<QString> validateCustomUserAgent(const QString &text);
// The message shown under a field for an issue.
QString issueMessage(const AppLocalizations &l10n, InputIssue issue);
// The catch-up correction as shown: "+" when positive, one decimal, a space
// and the hour sign, inside a left-to-right isolate ("+1.5 h", "-2.0 h").
QString correctionText(const AppLocalizations &l10n, double hours);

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

// What the save puts into the draft in place of the form's own values.
struct DraftOverrides {
    std::optional<QString> password;
    std::optional<QStringList> epgUrls;
    std::optional<QString> m3uFilePath;
    bool fileReplaced = false;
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
struct SaveAnswer {
    enum class Kind { saved, gone, duplicate, fileFailed };
    Kind kind = Kind::saved;
    qint64 id = 0;
    bool created = false;
    QString existingName; // of the duplicate
};
} // namespace playlist_form_flows

class PlaylistFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the playlist form pages")
    // What the screen draws: the fixed facts of the form, then its parts,
    // each with its own notify signal.
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(bool modePickerShown READ modePickerShown CONSTANT)
    Q_PROPERTY(bool canPickFiles READ canPickFiles CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormModePart *mode READ modePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistXtreamFields *xtream READ xtreamPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistM3uFields *m3u READ m3uPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistNameField *name READ namePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistGuideRows *guide READ guidePart CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormOptions *options READ optionsPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormStatus *status READ statusPart CONSTANT)
    Q_PROPERTY(torvel::PlaylistFormDialogPart *dialog READ dialogPart CONSTANT)
public:
    static constexpr int maxEpgRows = 5;
    static constexpr double correctionLimitH = 12.0;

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

    // ---- fields ----
    PlaylistFormMode mode() const { return mode_; }
    const QString &serverText() const { return server_; }
    const QString &usernameText() const { return username_; }
    const QString &passwordText() const { return password_; }
    const QString &nameText() const { return name_; }
    const QString &m3uUrlText() const { return m3uUrl_; }
    const QString &customUserAgentText() const { return customUa_; }
    const QStringList &epgRows() const { return epgRows_; }
    UaChoice uaChoice() const { return uaChoice_; }
    bool obscurePassword() const { return obscurePassword_; }
    bool showErrors() const { return showErrors_; }
    bool advancedOpen() const { return advancedOpen_; }
    LiveFormat liveFormat() const { return liveFormat_; }
    bool allowBadCert() const { return allowBadCert_; }
    std::optional<std::int64_t> refreshHours() const { return refreshHours_; }
    CatchupStyle catchupStyle() const { return catchupStyle_; }
    double catchupCorrectionH() const { return catchupCorrectionH_; }
    TextEncoding encoding() const { return encoding_; }
    bool storedPasswordMissing() const { return storedPasswordMissing_; }
    bool linkFilled() const { return linkFilled_; }
    bool linkRefused() const { return linkRefused_; }
    const std::optional<PlaylistBanner> &banner() const { return banner_; }
    const std::optional<M3uUpload> &pickedFile() const { return pickedFile_; }
    const std::optional<QString> &stagedPath() const { return staged_->path; }
    bool checking() const { return checking_; }
    bool submitting() const { return submitting_; }
    bool saving() const { return saving_; }
    PlaylistFormDialog dialog() const { return dialog_; }
    // The unreachable dialog: whether a certificate was the problem.
    bool dialogCertificateProblem() const { return dialogCertificate_; }
    // The duplicate dialog: "<name>" is already on this device.
    QString dialogTitle() const;
    QString dialogMessage() const;
    bool canAddEpgRow() const { return epgRows_.size() < maxEpgRows; }
    bool canRemoveEpgRow() const { return epgRows_.size() >= 2; }
    const QString &formUid();

    void setMode(PlaylistFormMode mode);
    void setServerText(const QString &text);
    void setUsernameText(const QString &text);
    void setPasswordText(const QString &text);
    void setNameText(const QString &text);
    void setM3uUrlText(const QString &text);
    void setCustomUserAgentText(const QString &text);
    void setEpgRowText(int row, const QString &text);
    void addEpgRow();
    void removeEpgRow(int row);
    void setEpgRows(const QStringList &links);
    void setUaChoice(UaChoice choice);
    void setShowPassword(bool shown);
    void toggleAdvanced();
    void setLiveFormat(LiveFormat format);
    void setAllowBadCert(bool allow);
    void setRefreshHours(std::optional<std::int64_t> hours);
    void setCatchupStyle(CatchupStyle style);
    // -0.5 or +0.5, kept inside -12..12.
    void stepCorrection(int direction);
    void setEncoding(TextEncoding encoding);
    void fillLogin(const QString &server, const QString &username, const QString &password);
    // Reads a get.php link of the field for the login, unless it is still
    // being typed (`whole` false).
    void onUrlFieldChanged(const QString &text, UrlFieldRole role, int row = -1, bool whole = true);
    // The field was left: its text is whole.
    void leaveUrlField(UrlFieldRole role, int row = -1);

    // ---- rules ----
    QMap<FormField, InputIssue> validateAll();
    // The issue shown under a field: none before the first submit.
    std::optional<InputIssue> fieldIssue(FormField field) const;
    // The issue of one guide row (each row shows its own).
    std::optional<InputIssue> epgRowIssue(int row) const;
    QString fieldMessage(FormField field) const;
    QString defaultName() const;
    std::optional<QString> resolvedUserAgent() const;
    QStringList epgLinks() const;
    void focusFirstInvalid(const QMap<FormField, InputIssue> &issues);

    PlaylistDraft buildDraft(const DraftOverrides &overrides = {}) const;

    // ---- what QML binds to ----
    QString title() const { return params_.title; }
    QString subtitle() const { return params_.subtitle; }
    bool canPickFiles() const { return s_.canPickFiles; }
    QString modeName() const { return enumText(mode_); }
    QStringList epgRowMessages() const;
    // Field name ("server", "name", ...) → its message; only fields with one.
    QVariantMap fieldMessages() const;
    QString uaChoiceName() const { return enumText(uaChoice_); }
    QString liveFormatName() const { return enumText(liveFormat_); }
    int refreshHoursValue() const { return int(refreshHours_.value_or(0)); }
    QString catchupStyleName() const { return enumText(catchupStyle_); }
    QString encodingName() const { return enumText(encoding_); }
    QString correctionText() const;
    bool canStepCorrectionDown() const { return catchupCorrectionH_ > -correctionLimitH; }
    bool canStepCorrectionUp() const { return catchupCorrectionH_ < correctionLimitH; }
    PlaylistBannerView bannerView() const;
    bool linkRefusedShown() const { return linkRefused_ && mode_ != PlaylistFormMode::xtream; }
    // The file card's name: the picked file's base name (from its path, else
    // its reported name), else the stored file's; empty without one.
    QString fileName() const;
    QString dialogName() const { return enumText(dialog_); }

    Q_INVOKABLE void chooseMode(const QString &name);
    Q_INVOKABLE void editEpgRow(int row, const QString &text) { setEpgRowText(row, text); }
    // "server", "m3uUrl" or "epg" (with its row) lost the focus.
    Q_INVOKABLE void urlFieldLeft(const QString &field, int row = -1);
    Q_INVOKABLE void appendEpgRow() { addEpgRow(); }
    Q_INVOKABLE void dropEpgRow(int row) { removeEpgRow(row); }
    Q_INVOKABLE void chooseUserAgent(const QString &name);
    Q_INVOKABLE void showPassword(bool shown) { setShowPassword(shown); }
    Q_INVOKABLE void flipAdvanced() { toggleAdvanced(); }
    Q_INVOKABLE void chooseLiveFormat(const QString &name);
    // 0 is the application's default.
    Q_INVOKABLE void chooseRefreshHours(int hours);
    Q_INVOKABLE void chooseCatchupStyle(const QString &name);
    Q_INVOKABLE void stepCorrectionBy(int direction) { stepCorrection(direction); }
    Q_INVOKABLE void chooseEncoding(const QString &name);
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
    // The last save (started by the flow, "Save anyway" or "Use anyway").
    QCoro::Task<void> save(PlaylistDraft draft, std::optional<PlaylistProbeResult> ok);
    void handleProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result);
    void showProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result);

    // ---- the parts ----
    PlaylistFormModePart *modePart() const { return parts_.mode; }
    PlaylistXtreamFields *xtreamPart() const { return parts_.xtream; }
    PlaylistM3uFields *m3uPart() const { return parts_.m3u; }
    PlaylistNameField *namePart() const { return parts_.name; }
    PlaylistGuideRows *guidePart() const { return parts_.guide; }
    PlaylistFormOptions *optionsPart() const { return parts_.options; }
    PlaylistFormStatus *statusPart() const { return parts_.status; }
    PlaylistFormDialogPart *dialogPart() const { return parts_.dialog; }

signals:
    // An element key ("playlists-password-field", "playlists-cancel-check", ...).
    void focusRequested(const QString &key);
    // A chip to scroll into view (120 ms, alignment 0.3) after its focus.
    void revealRequested(const QString &key);
    // After a save: a new playlist goes to its first sync, an edited one
    // closes the form with its id.
    void saved(qint64 playlistId, bool firstSync);

private:
    std::optional<InputIssue> issueNow(FormField field) const;
    QCoro::Task<void> checkAndSave();
    void discardStagedFile();
    void applyPickedFile(const std::optional<M3uUpload> &file, bool unavailable);
    void applySave(const playlist_form_flows::SaveAnswer &answer, const PlaylistDraft &draft);
    void setBanner(PlaylistBanner banner);
    // Every part takes the form's state; those whose view changed signal.
    void rebuild();
    void typed();
    void startDetached(QCoro::Task<void> task);

    struct Parts {
        PlaylistFormModePart *mode = nullptr;
        PlaylistXtreamFields *xtream = nullptr;
        PlaylistM3uFields *m3u = nullptr;
        PlaylistNameField *name = nullptr;
        PlaylistGuideRows *guide = nullptr;
        PlaylistFormOptions *options = nullptr;
        PlaylistFormStatus *status = nullptr;
        PlaylistFormDialogPart *dialog = nullptr;
    };

    PlaylistFormParams params_;
    PlaylistFormServices s_;
    const AppLocalizations &l10n_;
    ScreenScope scope_;
    std::shared_ptr<StagedM3u> staged_; // the picked file's copy for the check

    PlaylistFormMode mode_ = PlaylistFormMode::xtream;
    QString server_, username_, password_, name_, m3uUrl_, customUa_;
    QStringList epgRows_{QString()};
    bool obscurePassword_ = true;
    bool showErrors_ = false;
    UaChoice uaChoice_ = UaChoice::appDefault;
    LiveFormat liveFormat_ = LiveFormat::ts;
    bool allowBadCert_ = false;
    std::optional<std::int64_t> refreshHours_;
    CatchupStyle catchupStyle_ = CatchupStyle::path;
    double catchupCorrectionH_ = 0.0;
    TextEncoding encoding_ = TextEncoding::utf8;
    std::optional<M3uUpload> pickedFile_;
    QString formUid_;
    bool checking_ = false;
    bool storedPasswordMissing_ = false;
    bool submitting_ = false;
    bool saving_ = false;
    std::optional<CancelToken> cancelToken_;
    std::optional<PlaylistBanner> banner_;
    bool linkFilled_ = false;
    bool linkRefused_ = false;
    bool advancedOpen_ = false;
    PlaylistFormDialog dialog_ = PlaylistFormDialog::none;
    bool dialogCertificate_ = false;
    QString duplicateName_;
    std::optional<PlaylistDraft> pendingDraft_; // the draft of the open dialog or notice action
    // Kept by validateAll for buildDraft.
    Validated<XtreamServer> lastServer_;
    Validated<QString> lastUsername_, lastPassword_, lastM3uUrl_;
    Parts parts_; // made last: they read the state above
};

} // namespace torvel
