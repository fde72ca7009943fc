/*
 * Drives the form that adds or edits a playlist. Its parts hold the fields; the model keeps mode,
 * banner, dialog and check state, changes them first and then pushes them out through showWay,
 * showStatus and showDialog. A submit validates, reads a stored password if needed, looks for a
 * duplicate and hands a draft to the intake. The intake reports its check to takeCheck, which
 * returns the draft to save after a good result, and its end to applyIntake. The form can go away
 * during a wait, so code that resumes asks a scope token before touching members.
 */
#include "ui/playlists/playlist_form_model.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "sources/xtream_address.h"
#include "ui/playlists/playlist_failure_texts.h"
#include "ui/playlists/playlists_texts.h"

#include <QTimer>
#include <QUuid>

#include <chrono>

namespace torvel {

namespace {

// The view receives these keys through focusRequested and has to know its items by the same text.
// The file row has no key, so focusFirstInvalid carries an empty one for it.
const QString kServerKey = QStringLiteral("playlists-server-field");
const QString kUsernameKey = QStringLiteral("playlists-username-field");
const QString kBannerKey = QStringLiteral("playlists-banner");
const QString kPasswordKey = QStringLiteral("playlists-password-field");
const QString kM3uUrlKey = QStringLiteral("playlists-m3u-url-field");
const QString kNameKey = QStringLiteral("playlists-name-field");
const QString kCheckSaveKey = QStringLiteral("playlists-check-save");
const QString kCancelCheckKey = QStringLiteral("playlists-cancel-check");

// Logs the exception being handled: "Playlist form: <what> failed: <why>".
void logFormFailure(const char *what)
{
    const QString line = QStringLiteral("Playlist form: ") + QLatin1String(what) + QStringLiteral(" failed");
    try {
        // Rethrows the exception in flight to learn its type, so this must be called from inside a
        // catch block; with none in flight, a bare throw ends in std::terminate. With "check" and
        // an exception that says "timeout", the line reads "Playlist form: check failed: timeout".
        throw;
    } catch (const std::exception &e) {
        logLine(line + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(line);
    }
}

// The host of a typed address; http is assumed when it has no scheme.
bool sameGuideLinks(const QStringList &form, const QStringList &reference)
{
    // Order counts here: [a, b] and [b, a] are different lists.
    if (form == reference)
        return true;
    // A form filled to maxEpgRows may show just the head of a longer reference, and being equal up
    // to there counts as unchanged. If the limit were 3, [a, b, c] would match [a, b, c, d], but
    // [a, b] would not.
    return form.size() == PlaylistFormModel::maxEpgRows && reference.size() > form.size() &&
           reference.mid(0, form.size()) == form;
}

QString accountStateTitle(const AppLocalizations &l, std::optional<AccountState> state)
{
    // A missing state is read as unknown; unknown and active share the general title, as neither
    // names a reason.
    switch (state.value_or(AccountState::unknown)) {
    case AccountState::expired: return catalogueText(l, PlaylistsText::accountExpired);
    case AccountState::banned: return catalogueText(l, PlaylistsText::accountBanned);
    case AccountState::disabled: return catalogueText(l, PlaylistsText::accountDisabled);
    default: return catalogueText(l, PlaylistsText::accountProblem);
    }
}

} // namespace

PlaylistKind playlistKindOf(PlaylistFormMode mode)
{
    // There is no default, so that compilers can warn when a mode is added; the return below
    // answers a value outside the enum.
    switch (mode) {
    case PlaylistFormMode::xtream: return PlaylistKind::xtream;
    case PlaylistFormMode::m3uUrl: return PlaylistKind::m3uUrl;
    case PlaylistFormMode::m3uFile: return PlaylistKind::m3uFile;
    }
    return PlaylistKind::xtream;
}

PlaylistFormMode formModeOf(PlaylistKind kind)
{
    switch (kind) {
    case PlaylistKind::xtream: return PlaylistFormMode::xtream;
    case PlaylistKind::m3uUrl: return PlaylistFormMode::m3uUrl;
    case PlaylistKind::m3uFile: return PlaylistFormMode::m3uFile;
    }
    return PlaylistFormMode::xtream;
}

// The url may be a whole login link or a bare server address; the form's constructor tells them
// apart.
PlaylistFormParams addXtreamFormParams(const AppLocalizations &l, std::optional<QString> url)
{
    return {.title = catalogueText(l, PlaylistsText::addXtreamTitle),
            .subtitle = catalogueText(l, PlaylistsText::addXtreamSubtitle),
            .initialMode = PlaylistFormMode::xtream,
            .playlist = std::nullopt,
            .initialLink = std::move(url),
            .allowModeSwitch = true,
            .advancedExpanded = false};
}

PlaylistFormParams addM3uFormParams(const AppLocalizations &l, M3uSource source)
{
    return {.title = catalogueText(l, PlaylistsText::addM3uTitle),
            .subtitle = catalogueText(l, PlaylistsText::addM3uSubtitle),
            .initialMode = source == M3uSource::file ? PlaylistFormMode::m3uFile : PlaylistFormMode::m3uUrl,
            .playlist = std::nullopt,
            .initialLink = std::nullopt,
            .allowModeSwitch = true,
            .advancedExpanded = false};
}

PlaylistFormParams editPlaylistFormParams(const AppLocalizations &l, Playlist playlist)
{
    // Read before the playlist is moved into the result below. The mode then stays as it is, since
    // allowModeSwitch is off for an edit.
    const PlaylistFormMode mode = formModeOf(playlist.kind);
    return {.title = catalogueText(l, PlaylistsText::editTitle),
            .subtitle = catalogueText(l, PlaylistsText::editSubtitle),
            .initialMode = mode,
            .playlist = std::move(playlist),
            .initialLink = std::nullopt,
            .allowModeSwitch = false,
            .advancedExpanded = true};
}

PlaylistBannerView playlistBannerView(const PlaylistBanner &banner)
{
    // The tone follows from the kind alone. A view made here counts as shown; bannerView returns a
    // default one when there is no banner.
    int tone = Theme::Danger;
    switch (banner.kind) {
    case PlaylistBannerKind::error: tone = Theme::Danger; break;
    case PlaylistBannerKind::success: tone = Theme::Success; break;
    case PlaylistBannerKind::info: tone = Theme::Info; break;
    }
    return {.shown = true,
            .kind = enumText(banner.kind),
            .tone = tone,
            .icon = banner.icon,
            .title = banner.title,
            .message = banner.message,
            .actionLabel = banner.actionLabel,
            .action = enumText(banner.action)};
}

// ---- the form ----------------------------------------------------------------

PlaylistFormModel::PlaylistFormModel(PlaylistFormParams params, PlaylistFormServices services,
                                     const AppLocalizations &l10n, QObject *parent)
    : QObject(parent), params_(std::move(params)), s_(std::move(services)), l10n_(l10n),
      staged_(std::make_shared<StagedM3u>(StagedM3u{.kept = true}))
{
    // The form is the parent of its parts, so Qt deletes them along with it. They have to exist
    // before the code below fills them.
    parts_ = {.mode = new PlaylistFormModePart(this),
              .xtream = new PlaylistXtreamPart(l10n_, editing(), this),
              .m3u = new PlaylistM3uPart(l10n_, s_.canPickFiles, this),
              .name = new PlaylistNamePart(l10n_, this),
              .guide = new PlaylistGuidePart(l10n_, this),
              .options = new PlaylistOptionsPart(l10n_, params_.advancedExpanded, this),
              .status = new PlaylistStatusPart(this),
              .dialog = new PlaylistFormDialogPart(this)};
    mode_ = params_.initialMode;
    // A stored playlist goes before the other parameters: its kind replaces initialMode, and
    // initialLink is not looked at.
    if (const std::optional<Playlist> &p = params_.playlist) {
        mode_ = formModeOf(p->kind);
        // The password is left empty on purpose, not filled from the store; checkAndSave reads the
        // stored one when the draft brings none.
        parts_.xtream->fillLogin(p->baseUrl.value_or(QString()), p->username.value_or(QString()), QString());
        parts_.m3u->takeStored(p->m3uUrl.value_or(QString()), p->m3uFilePath);
        parts_.name->setText(p->name);
        // Without links of its own the playlist shows those from its header. If they stay
        // unchanged, startSave recognises them and passes an empty list, so they are not copied
        // into the playlist.
        parts_.guide->setLinks(!p->epgUrls.isEmpty() ? p->epgUrls : p->headerEpgUrls);
        parts_.options->takeStored(*p);
        formUid_ = p->uid;
    } else if (params_.initialLink) {
        const QString link = trimInputText(*params_.initialLink);
        if (!link.isEmpty()) {
            // A link that parses fills the address, user name and password and sets linkFilled_;
            // other text goes into the server field as it stands. Blank text fills nothing.
            if (const std::optional<XtreamLinkLogin> login = parseXtreamGetLink(link)) {
                parts_.xtream->fillLogin(login->baseUrl, login->username, login->password);
                linkFilled_ = true;
            } else {
                parts_.xtream->fillLogin(link, QString(), QString());
            }
        }
    }

    // The three parts share one taker, so a login link given to the guide or M3U part ends up in
    // the login fields as well. The answer tells the part whether the form took it.
    const auto take = [this](const XtreamLinkLogin &login) { return takeLoginLink(login); };
    parts_.xtream->setLinkTaker(take);
    parts_.m3u->setLinkTaker(take);
    parts_.guide->setLinkTaker(take);
    // Typing is the answer to a missing stored password.
    for (PlaylistFormPart *part :
         {static_cast<PlaylistFormPart *>(parts_.xtream), static_cast<PlaylistFormPart *>(parts_.name),
          static_cast<PlaylistFormPart *>(parts_.options)})
        connect(part, &PlaylistFormPart::edited, this, [this] { parts_.xtream->setStoredPasswordMissing(false); });
    showWay();
    showStatus();
    showDialog();
}

PlaylistFormModel::~PlaylistFormModel() { dispose(); }

PlaylistFormParams PlaylistFormModel::heading() const
{
    // An edit, or a form with a fixed way in, keeps the heading it was opened with. Otherwise the
    // heading follows mode_.
    if (editing() || !params_.allowModeSwitch)
        return params_;
    // title() and subtitle() read just those two members of the result, so the missing link and
    // the choice of url over file make no difference to them.
    return mode_ == PlaylistFormMode::xtream ? addXtreamFormParams(l10n_, std::nullopt)
                                             : addM3uFormParams(l10n_, M3uSource::url);
}

QString PlaylistFormModel::title() const { return heading().title; }

QString PlaylistFormModel::subtitle() const { return heading().subtitle; }

// Passes the current mode to the parts that depend on it. Callers set mode_ or the picked file
// first; called earlier, it would hand on the old values.
void PlaylistFormModel::showWay()
{
    emit headingChanged();
    parts_.mode->showWay(mode_, s_.canPickFiles, !parts_.m3u->fileName().isEmpty());
    parts_.xtream->setCounted(mode_ == PlaylistFormMode::xtream);
    parts_.m3u->setMode(mode_);
    parts_.options->setLoginMode(mode_ == PlaylistFormMode::xtream);
}

// Sends the whole status at once, so a caller that changes several of these members calls this
// once, after the last change. A refused link is not mentioned in the Xtream mode.
void PlaylistFormModel::showStatus()
{
    parts_.status->showState({.checking = checking_,
                              .banner = bannerView(),
                              .linkFilled = linkFilled_,
                              .linkRefused = linkRefused_ && mode_ != PlaylistFormMode::xtream});
}

void PlaylistFormModel::showDialog()
{
    parts_.dialog->showState({.name = dialogName(),
                              .title = dialogTitle(),
                              .message = dialogMessage(),
                              .certificateProblem = dialogCertificate_});
}

// Also runs from the destructor, so the check of the scope makes a second call do nothing. The
// running check is cancelled first, then the staged copy is settled, and the scope goes last,
// after which the tokens held by waiting code are no longer alive.
void PlaylistFormModel::dispose()
{
    if (scope_.disposed())
        return;
    if (cancelToken_)
        cancelToken_->cancel();
    // A copy that a running save may still store is left to that save.
    staged_->kept = false;
    // saving belongs to the staged copy, which the intake shares through staged_; it is not the
    // form's own saving_. A copy that no save is using is removed right here.
    if (!staged_->saving)
        discardStagedFile();
    scope_.dispose();
}

const QString &PlaylistFormModel::formUid()
{
    // Made once and then kept, so repeated submits of one form use the same uid for the staged
    // file's name and for the save. An edited playlist brought its own uid in the constructor.
    if (formUid_.isEmpty())
        formUid_ = s_.newUid ? s_.newUid() : QUuid::createUuid().toString(QUuid::WithoutBraces);
    return formUid_;
}

QString PlaylistFormModel::dialogTitle() const
{
    const AppLocalizations &l = l10n_;
    switch (dialog_) {
    case PlaylistFormDialog::duplicate: return catalogueText(l, PlaylistsText::duplicateTitle);
    case PlaylistFormDialog::unreachable:
        // A status means the server did answer, so it goes before the certificate and the
        // unreachable texts. dialogMessage uses the same order, which keeps title and message
        // about the same cause.
        if (dialogStatus_)
            return serverAnswerText(l, *dialogStatus_);
        return dialogCertificate_ ? catalogueText(l, PlaylistsText::certificateTitle)
                                  : catalogueText(l, PlaylistsText::unreachableTitle);
    case PlaylistFormDialog::none: break;
    }
    return {};
}

QString PlaylistFormModel::dialogMessage() const
{
    const AppLocalizations &l = l10n_;
    switch (dialog_) {
    case PlaylistFormDialog::duplicate: return catalogueText(l, PlaylistsText::duplicateMessage, duplicateName_);
    case PlaylistFormDialog::unreachable:
        // A server that answered with an error may well answer later.
        if (dialogStatus_)
            return catalogueText(l, PlaylistsText::saveAnywayMessage);
        return dialogCertificate_ ? catalogueText(l, PlaylistsText::certificateMessage)
                                  : catalogueText(l, PlaylistsText::unreachableMessage);
    case PlaylistFormDialog::none: break;
    }
    return {};
}

// ---- the way in --------------------------------------------------------------

void PlaylistFormModel::setMode(PlaylistFormMode mode)
{
    // A device that cannot pick files has no use for the file mode, so the request is dropped and
    // the present mode stays.
    if (mode == PlaylistFormMode::m3uFile && !s_.canPickFiles)
        return;
    mode_ = mode;
    // The banner told of a check made in the former mode.
    banner_.reset();
    showWay();
    showStatus();
}

void PlaylistFormModel::chooseMode(const QString &name)
{
    // The name comes from the view; one that parseEnum does not know changes nothing.
    if (const std::optional<PlaylistFormMode> mode = parseEnum<PlaylistFormMode>(name))
        setMode(*mode);
}

bool PlaylistFormModel::takeLoginLink(const XtreamLinkLogin &login)
{
    // An edited playlist keeps its kind, so a login link cannot turn an M3U playlist into an
    // Xtream one. The link is noted as refused, and false tells the part that the form did not
    // take it.
    if (editing() && params_.playlist->kind != PlaylistKind::xtream) {
        linkRefused_ = true;
        showStatus();
        return false;
    }
    // Sets the mode before filling the fields and shows both afterwards, so that the view is told
    // once about the finished state.
    mode_ = PlaylistFormMode::xtream;
    banner_.reset();
    parts_.xtream->fillLogin(login.baseUrl, login.username, login.password);
    linkFilled_ = true;
    showWay();
    showStatus();
    return true;
}

// ---- the submit --------------------------------------------------------------

QMap<FormField, InputIssue> PlaylistFormModel::validateAll()
{
    QMap<FormField, InputIssue> issues = parts_.xtream->validate();
    // Merges the second map into the first. Fields without an issue stay out, so an empty map
    // means a valid form, which is what checkAndSave tests.
    issues.insert(parts_.m3u->validate());
    const auto keep = [&issues](FormField field, const std::optional<InputIssue> &issue) {
        if (issue)
            issues.insert(field, *issue);
    };
    keep(FormField::name, parts_.name->issue());
    keep(FormField::userAgent, parts_.options->issue());
    keep(FormField::epg, parts_.guide->issue());
    return issues;
}

QString PlaylistFormModel::fieldMessage(FormField field) const
{
    switch (field) {
    case FormField::server: return parts_.xtream->serverMessage();
    case FormField::username: return parts_.xtream->usernameMessage();
    case FormField::password: return parts_.xtream->passwordMessage();
    case FormField::m3uUrl: return parts_.m3u->urlMessage();
    case FormField::m3uFile: return parts_.m3u->fileMessage();
    case FormField::name: return parts_.name->message();
    case FormField::epg: return parts_.guide->message();
    case FormField::userAgent: return parts_.options->userAgentMessage();
    }
    return {};
}

// Collects the messages under the fields' enum names. Fields without a message are left out, so a
// missing key means there is nothing to show.
QVariantMap PlaylistFormModel::fieldMessages() const
{
    QVariantMap out;
    for (const auto &entry : enumTable<FormField>().names) {
        const QString message = fieldMessage(entry.value);
        if (!message.isEmpty())
            out.insert(enumText(entry.value), message);
    }
    return out;
}

QString PlaylistFormModel::defaultName() const
{
    return mode_ == PlaylistFormMode::xtream ? parts_.xtream->defaultName() : parts_.m3u->defaultName();
}

void PlaylistFormModel::focusFirstInvalid(const QMap<FormField, InputIssue> &issues)
{
    // Lists the current mode's fields in the order in which they are tried, so the first match in
    // this list wins, not the first key in the map of issues.
    QList<std::pair<FormField, QString>> order;
    switch (mode_) {
    case PlaylistFormMode::xtream:
        order = {{FormField::server, kServerKey},
                 {FormField::username, kUsernameKey},
                 {FormField::password, kPasswordKey},
                 {FormField::name, kNameKey}};
        break;
    case PlaylistFormMode::m3uUrl: order = {{FormField::m3uUrl, kM3uUrlKey}, {FormField::name, kNameKey}}; break;
    case PlaylistFormMode::m3uFile: order = {{FormField::m3uFile, QString()}, {FormField::name, kNameKey}}; break;
    }
    for (const auto &[field, key] : order) {
        if (issues.contains(field)) {
            // The file field has no item to focus, yet the search still ends here. With issues on
            // both m3uFile and name, the focus does not jump past the file to the name.
            if (!key.isEmpty())
                emit focusRequested(key);
            return;
        }
    }
}

PlaylistDraft PlaylistFormModel::buildDraft(const DraftOverrides &o) const
{
    PlaylistDraft d;
    d.kind = playlistKindOf(mode_);
    d.name = parts_.name->value(defaultName());
    parts_.xtream->draftInto(d);
    parts_.m3u->draftInto(d);
    // An override without a password leaves what the parts put into the draft.
    if (o.password)
        d.password = o.password;
    // An empty list given as an override differs from no override: the first passes on no links,
    // the second takes the links from the form.
    d.epgUrls = o.epgUrls ? *o.epgUrls : parts_.guide->links();
    parts_.options->draftInto(d);
    return d;
}

PlaylistBannerView PlaylistFormModel::bannerView() const
{
    return banner_ ? playlistBannerView(*banner_) : PlaylistBannerView{};
}

void PlaylistFormModel::submitForm() { startDetached(submit()); }

void PlaylistFormModel::answerDialog(const QString &choice)
{
    // An answer that cannot be read counts as cancel, the choice that neither saves nor submits.
    answerUnreachable(parseEnum<UnreachableChoice>(choice).value_or(UnreachableChoice::cancel));
}

void PlaylistFormModel::chooseFile() { startDetached(pickFile()); }

// ---- flow --------------------------------------------------------------------

// The flows below hold no form: each takes the services and values it needs
// and returns its answer (none when it failed); the form takes its scope's
// token before the wait and applies the answer after one check of it.
namespace playlist_form_flows {

// The password kept for an edited login; none when it cannot be read.
QCoro::Task<std::optional<QString>>
storedPasswordFlow(std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret, QString key)
{
    std::optional<QString> password;
    try {
        // The function is a by-value parameter and so lives in the coroutine's frame until the
        // wait ends, even if the form and its services are gone by then.
        QCoro::Task<std::optional<QString>> read = readSecret(std::move(key));
        password = co_await read;
    } catch (...) {
        // A failed read looks the same as no stored password; checkAndSave then asks the user to
        // type it.
        password.reset();
    }
    co_return password;
}

QCoro::Task<std::optional<DuplicateAnswer>>
duplicateFlow(std::function<QCoro::Task<std::optional<Playlist>>(PlaylistDraft, std::optional<qint64>)> findDuplicate,
              PlaylistDraft draft, std::optional<qint64> excludeId)
{
    std::optional<DuplicateAnswer> answer;
    try {
        QCoro::Task<std::optional<Playlist>> find = findDuplicate(std::move(draft), excludeId);
        const std::optional<Playlist> existing = co_await find;
        // Keeps "looked and found none" (an answer without existing) apart from "could not look"
        // (no answer at all); the caller goes on after the first and stops after the second.
        answer = DuplicateAnswer{.existing = existing};
    } catch (...) {
        logFormFailure("check");
    }
    co_return answer;
}

QCoro::Task<PickAnswer> pickFileFlow(std::function<QCoro::Task<std::optional<M3uUpload>>()> pickFile)
{
    PickAnswer answer;
    try {
        QCoro::Task<std::optional<M3uUpload>> pick = pickFile();
        answer.file = co_await pick;
    } catch (const FilePickerUnavailable &) {
        // Kept apart from an ordinary failure, because the form then offers a link as another way
        // in; other exceptions are treated as if no file had been picked.
        answer.unavailable = true;
    } catch (...) {
        answer.file.reset();
    }
    co_return answer;
}

// The intake's outcome, once it has one; `checkEnded` (when given) completes
// then at the latest (the check's result completes it earlier).
QCoro::Task<PlaylistIntakeOutcome> intakeFlow(PlaylistIntakeSteps steps, PlaylistIntake intake,
                                              PlaylistIntakeHooks hooks, CompleterPtr checkEnded)
{
    QCoro::Task<PlaylistIntakeOutcome> taking = takeInPlaylist(std::move(steps), std::move(intake), std::move(hooks));
    PlaylistIntakeOutcome outcome = co_await taking;
    // Covers an intake that ended without reporting a check result; without this, checkAndSave
    // would wait on the completer forever.
    if (checkEnded)
        checkEnded->complete();
    co_return outcome;
}

} // namespace playlist_form_flows

void PlaylistFormModel::startDetached(QCoro::Task<void> task)
{
    // The task is passed as a parameter and not captured: parameters are kept in the coroutine's
    // frame, while the captures of this temporary lambda would be gone after the first suspension.
    // Exceptions end here, as nobody awaits the result.
    [](QCoro::Task<void> t) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            logFormFailure("step");
        }
    }(std::move(task));
}

void PlaylistFormModel::setBanner(PlaylistBanner banner)
{
    banner_ = std::move(banner);
    showStatus();
}

QCoro::Task<void> PlaylistFormModel::submit()
{
    // One submit at a time: a second press while the first still waits for the password, the
    // duplicate search or the check does nothing.
    if (submitting_ || scope_.disposed())
        co_return;
    submitting_ = true;
    const ScreenScope::Token alive = scope_.token();
    try {
        QCoro::Task<void> check = checkAndSave();
        co_await check;
    } catch (...) {
        logFormFailure("check");
    }
    // The form may have been destroyed during the wait, and then the member must not be written.
    if (alive.alive())
        submitting_ = false;
}

QCoro::Task<void> PlaylistFormModel::checkAndSave()
{
    // From the first submit on, the parts show their messages.
    parts_.xtream->showIssues();
    parts_.m3u->showIssues();
    parts_.name->showIssues();
    parts_.guide->showIssues();
    parts_.options->showIssues();
    banner_.reset();
    linkFilled_ = false;
    showStatus();

    // Runs after the showIssues calls, so the messages are already visible when the focus moves to
    // the first invalid field.
    const QMap<FormField, InputIssue> issues = validateAll();
    if (!issues.isEmpty()) {
        focusFirstInvalid(issues);
        co_return;
    }
    // A copy taken before the first wait: the duplicate search and the check both see the same
    // values, even if the user goes on typing.
    const PlaylistDraft draft = buildDraft();
    const ScreenScope::Token alive = scope_.token();

    std::optional<QString> password = draft.password;
    // An edited Xtream login without a typed password is checked with the stored one. That
    // password goes into the intake and not into the draft, so the draft still says that none was
    // typed.
    if (draft.kind == PlaylistKind::xtream && !draft.password && editing()) {
        QCoro::Task<std::optional<QString>> read =
            playlist_form_flows::storedPasswordFlow(s_.readSecret, passwordKeyOf(*params_.playlist));
        password = co_await read;
        // Needed after each wait in this function, as the lines that follow use members of a form
        // that may be gone.
        if (!alive.alive())
            co_return;
        // An empty stored password is treated like a missing one: the field is marked, gets the
        // focus, and no check starts.
        if (!password || password->isEmpty()) {
            parts_.xtream->setStoredPasswordMissing(true);
            emit focusRequested(kPasswordKey);
            co_return;
        }
    }

    // The edited playlist's id is excluded from the search, or the playlist would be found as a
    // duplicate of itself.
    const std::optional<qint64> editedId = editing() ? std::optional<qint64>(params_.playlist->id) : std::nullopt;
    QCoro::Task<std::optional<playlist_form_flows::DuplicateAnswer>> find =
        playlist_form_flows::duplicateFlow(s_.findDuplicate, draft, editedId);
    const std::optional<playlist_form_flows::DuplicateAnswer> duplicate = co_await find;
    // No answer means that the search failed and was logged; the submit ends without a check.
    if (!alive.alive() || !duplicate)
        co_return;
    if (duplicate->existing) {
        duplicateName_ = duplicate->existing->name;
        dialog_ = PlaylistFormDialog::duplicate;
        showDialog();
        co_return;
    }

    checking_ = true;
    showStatus();
    // Runs later, when a quick check may already be over; the focus must not go to the cancel
    // button then. The token is asked first, because reading checking_ needs a living form.
    const auto focusCancel = [this, alive] {
        if (alive.alive() && checking_)
            emit focusRequested(kCancelCheckKey);
    };
    // The focus request waits for a frame, or at least for the event loop, after the checking
    // state was shown. The timer has the form as its context and is dropped with it; afterFrame
    // relies on the token instead.
    if (s_.afterFrame)
        s_.afterFrame(focusCancel);
    else
        QTimer::singleShot(0, this, focusCancel);
    const CancelToken token;
    // The same token goes to the intake below, so cancelCheck and dispose reach the running check
    // through this member.
    cancelToken_ = token;

    // A picked file is checked in its staged copy, made once; the submit
    // ends with the check, the save it leads to runs on its own.
    PlaylistIntake intake = intakeOf(draft, true);
    intake.password = password.value_or(QString());
    intake.allowBadCert = draft.allowBadCert;
    intake.upload = parts_.m3u->pickedFile();
    // An edit stages under its uid plus ".new", apart from the plain uid that intakeOf gives as
    // the edited file's name, so the two names differ until the save replaces the file.
    intake.fileName = editing() ? formUid() + QStringLiteral(".new") : formUid();
    intake.cancel = token;
    const CompleterPtr checkEnded = makeCompleter();
    takeIn(std::move(intake), checkEnded);
    // Waits for the end of the check, not of the save. submitting_ falls back while a save may
    // still be running, and from then on saving_ keeps a second one from starting.
    co_await awaitCompleter(checkEnded);
}

PlaylistIntake PlaylistFormModel::intakeOf(PlaylistDraft draft, bool check)
{
    // Every intake of this form shares one staged_ object, so the save after "save anyway" meets
    // the copy that the earlier check made.
    PlaylistIntake intake{.draft = std::move(draft), .check = check, .staged = staged_};
    if (editing()) {
        intake.storedFile = params_.playlist->m3uFilePath;
        intake.edited = EditedM3uFile{.file = params_.playlist->m3uFilePath.value_or(QString()), .name = formUid()};
    }
    return intake;
}

void PlaylistFormModel::takeIn(PlaylistIntake intake, CompleterPtr checkEnded)
{
    const ScreenScope::Token alive = scope_.token();
    const std::optional<qint64> editedId = editing() ? std::optional<qint64>(params_.playlist->id) : std::nullopt;
    PlaylistIntakeSteps steps{.prober = s_.prober,
                              .supportFolder = s_.appSupportFolder,
                              .save = [save = s_.savePlaylist, editedId,
                                       uid = formUid()](PlaylistDraft d, std::optional<PlaylistProbeResult> ok) {
                                  return save(std::move(d), std::move(ok), editedId, uid);
                              }};
    // Copied before the intake is moved away below; both the check callback and the final outcome
    // need this draft.
    const PlaylistDraft checked = intake.draft;
    PlaylistIntakeHooks hooks{.wanted = [alive] { return alive.alive(); },
                              .checked =
                                  [this, alive, checked, checkEnded](const PlaylistProbeResult &result) {
                                      // Completed even when the form is gone, since checkAndSave
                                      // may still be waiting and has to come to its end. The
                                      // result itself is used just while the form lives.
                                      if (checkEnded)
                                          checkEnded->complete();
                                      return alive.alive() ? takeCheck(checked, result) : std::nullopt;
                                  }};
    // The flow holds no form. Its outcome comes back through the scope, where applyIntake handles
    // it.
    scope_.run(playlist_form_flows::intakeFlow(std::move(steps), std::move(intake), std::move(hooks), checkEnded),
               [this, checked](const PlaylistIntakeOutcome &outcome) { applyIntake(checked, outcome); });
}

std::optional<PlaylistDraft> PlaylistFormModel::takeCheck(const PlaylistDraft &draft, const PlaylistProbeResult &result)
{
    // Ends the checking state before the result is shown, so that banner or dialog do not appear
    // beside a running check.
    endCheck();
    // The focus was on the cancel button, which belongs to the check. This request comes first, so
    // that handleProbeResult can still send the focus to a field or the banner.
    emit focusRequested(kCheckSaveKey);
    handleProbeResult(draft, result);
    // Returning no draft tells the intake not to save; after a good check the returned draft is
    // the one it stores.
    if (result.kind != PlaylistProbeResult::Kind::ok)
        return std::nullopt;
    return startSave(draft, result);
}

void PlaylistFormModel::endCheck()
{
    checking_ = false;
    // From here on cancelCheck has nothing to cancel, and a late cancel cannot hit the save that
    // follows.
    cancelToken_.reset();
    showStatus();
}

void PlaylistFormModel::handleProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result)
{
    showProbeResult(draft, result);
    // A failed check's notice takes the focus (and so comes into view),
    // unless a field in error took it.
    using Kind = PlaylistProbeResult::Kind;
    // The excluded kinds need no focus on a banner: a refused login has already sent it to the
    // user name, an unreachable server opens a dialog, and a good or cancelled check sets no
    // banner.
    const bool notice = result.kind != Kind::ok && result.kind != Kind::loginRefused &&
                        result.kind != Kind::unreachable && result.kind != Kind::cancelled;
    if (notice && banner_)
        emit focusRequested(kBannerKey);
}

void PlaylistFormModel::showProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result)
{
    using Kind = PlaylistProbeResult::Kind;
    const AppLocalizations &l = l10n_;
    const auto error = [](QString icon, QString title, QString message = {}, QString actionLabel = {},
                          BannerAction action = BannerAction::none) {
        return PlaylistBanner{.kind = PlaylistBannerKind::error,
                              .icon = std::move(icon),
                              .title = std::move(title),
                              .message = std::move(message),
                              .actionLabel = std::move(actionLabel),
                              .action = action};
    };
    switch (result.kind) {
    // Guide links found by the check fill an empty guide part. startSave then finds the form equal
    // to this reference and passes an empty list.
    case Kind::ok:
        // The save it leads to is the intake's.
        if (!result.headerEpgUrls.isEmpty() && parts_.guide->links().isEmpty())
            parts_.guide->setLinks(result.headerEpgUrls);
        return;
    case Kind::loginRefused: {
        QString message = catalogueText(l, PlaylistsText::checkLogin);
        // A slash in the password gets a hint of its own on a second line of the message.
        if (result.passwordHasSlash)
            message += u'\n' + catalogueText(l, PlaylistsText::passwordSlash);
        setBanner(error(QStringLiteral("lock"), catalogueText(l, PlaylistsText::loginRefused), message));
        emit focusRequested(kUsernameKey);
        return;
    }
    case Kind::accountInactive:
        // Kept for saveAnyway, which the banner's button runs; it stores this checked draft's
        // password.
        pendingDraft_ = draft;
        setBanner(error(QStringLiteral("account"), accountStateTitle(l, result.state),
                        catalogueText(l, PlaylistsText::saveAnywayMessage), catalogueText(l, PlaylistsText::saveAnyway),
                        BannerAction::saveAnyway));
        return;
    case Kind::rateLimited: {
        // Whole seconds, rounded down: a missing wait or one under a second gives 0 and shows the
        // general "wait" text, while 1.5 seconds shows 1.
        const qint64 seconds =
            result.retryAfter ? std::chrono::duration_cast<std::chrono::seconds>(*result.retryAfter).count() : 0;
        setBanner(error(QStringLiteral("timer"), catalogueText(l, PlaylistsText::rateLimitedTitle),
                        seconds >= 1 ? l.retryInSecondsText(seconds) : catalogueText(l, PlaylistsText::waitMoment)));
        return;
    }
    case Kind::blocked:
        setBanner(error(QStringLiteral("block"),
                        result.httpStatus ? serverAnswerText(l, *result.httpStatus)
                                          : catalogueText(l, PlaylistsText::blockedTitle),
                        catalogueText(l, PlaylistsText::blockedMessage),
                        catalogueText(l, PlaylistsText::chooseUserAgent), BannerAction::chooseUserAgent));
        return;
    case Kind::notPlaylist:
        // A server that answered with an error status was not asked for a
        // playlist at the right address: its error page is no judge of that.
        if (result.httpStatus) {
            setBanner(error(QStringLiteral("help"), serverAnswerText(l, *result.httpStatus),
                            catalogueText(l, PlaylistsText::checkAddressMessage)));
            return;
        }
        setBanner(error(QStringLiteral("help"), mode_ == PlaylistFormMode::xtream
                                                    ? catalogueText(l, PlaylistsText::notXtream)
                                                    : catalogueText(l, PlaylistsText::notM3u)));
        return;
    case Kind::fileMissing: {
        // The button to pick another file makes sense just in the file mode; otherwise the banner
        // has text alone.
        const bool file = mode_ == PlaylistFormMode::m3uFile;
        setBanner(error(QStringLiteral("file"), catalogueText(l, PlaylistsText::fileUnreadable),
                        catalogueText(l, PlaylistsText::fileUnreadableMessage),
                        file ? catalogueText(l, PlaylistsText::chooseOther) : QString(),
                        file ? BannerAction::chooseAnotherFile : BannerAction::none));
        return;
    }
    case Kind::unreachable:
        // The draft waits for the dialog's answer. Certificate flag and status are both
        // overwritten on each such result, so a former dialog's cause cannot show up in this one.
        pendingDraft_ = draft;
        dialogCertificate_ = result.certificateProblem;
        dialogStatus_ = result.httpStatus;
        dialog_ = PlaylistFormDialog::unreachable;
        showDialog();
        return;
    case Kind::cancelled: return;
    }
}

void PlaylistFormModel::cancelCheck()
{
    // Just asks the check to stop. checking_ stays set until endCheck runs, so the view goes on
    // showing the check until then.
    if (cancelToken_)
        cancelToken_->cancel();
}

bool PlaylistFormModel::requestBack()
{
    // True lets the page close. While a check runs, going back cancels it and stays on the form,
    // so leaving takes another press once the check has ended.
    if (!checking_)
        return true;
    cancelCheck();
    return false;
}

void PlaylistFormModel::answerUnreachable(UnreachableChoice choice)
{
    // A late or doubled answer finds the dialog already closed and does nothing, so one dialog
    // cannot start two saves or submits.
    if (dialog_ != PlaylistFormDialog::unreachable)
        return;
    // Closed before the choice is carried out, since a retry may lead to a new dialog that must
    // not be closed again here.
    dialog_ = PlaylistFormDialog::none;
    showDialog();
    switch (choice) {
    case UnreachableChoice::useAnyway: saveAnyway(); break;
    case UnreachableChoice::retry: startDetached(submit()); break;
    case UnreachableChoice::cancel: emit focusRequested(kCheckSaveKey); break;
    }
}

void PlaylistFormModel::closeDialog()
{
    // Closing this dialog without a choice counts as cancel, which also brings the focus back to
    // the save button.
    if (dialog_ == PlaylistFormDialog::unreachable) {
        answerUnreachable(UnreachableChoice::cancel);
        return;
    }
    dialog_ = PlaylistFormDialog::none;
    showDialog();
}

void PlaylistFormModel::runBannerAction()
{
    if (!banner_)
        return;
    switch (banner_->action) {
    case BannerAction::saveAnyway: saveAnyway(); break;
    case BannerAction::chooseUserAgent:
        // Focuses the chip of the present user agent and also asks for it to be revealed, as it
        // may be out of sight.
        emit focusRequested(userAgentChipKey(parts_.options->uaChoice()));
        emit revealRequested(userAgentChipKey(parts_.options->uaChoice()));
        break;
    case BannerAction::chooseAnotherFile: startDetached(pickFile()); break;
    case BannerAction::useLink: setMode(PlaylistFormMode::m3uUrl); break;
    case BannerAction::none: break;
    }
}

void PlaylistFormModel::discardStagedFile() { staged_->discard(); }

QCoro::Task<void> PlaylistFormModel::pickFile()
{
    // Without a picker service there is nothing to run; the banner is left as it is.
    if (!s_.pickFile)
        co_return;
    const ScreenScope::Token alive = scope_.token();
    QCoro::Task<playlist_form_flows::PickAnswer> pick = playlist_form_flows::pickFileFlow(s_.pickFile);
    const playlist_form_flows::PickAnswer answer = co_await pick;
    if (alive.alive())
        applyPickedFile(answer.file, answer.unavailable);
}

void PlaylistFormModel::applyPickedFile(const std::optional<M3uUpload> &file, bool unavailable)
{
    if (unavailable) {
        const AppLocalizations &l = l10n_;
        setBanner(PlaylistBanner{.kind = PlaylistBannerKind::error,
                                 .icon = QStringLiteral("file"),
                                 .title = catalogueText(l, PlaylistsText::pickerFailedTitle),
                                 .message = catalogueText(l, PlaylistsText::pickerFailedMessage),
                                 .actionLabel = catalogueText(l, PlaylistsText::useLinkAction),
                                 .action = BannerAction::useLink});
        return;
    }
    // Nothing was picked: the former file, its staged copy and the banner stay.
    if (!file)
        return;
    // The old copy is discarded while staged_ still has its path; resetting the path first would
    // leave the file without an owner. With path and saved cleared, the next check stages the new
    // file.
    discardStagedFile();
    parts_.m3u->setPickedFile(*file);
    staged_->path.reset();
    staged_->saved = false;
    banner_.reset();
    showWay();
    showStatus();
}

std::optional<PlaylistDraft> PlaylistFormModel::startSave(const PlaylistDraft &checked,
                                                          const std::optional<PlaylistProbeResult> &ok)
{
    // Stops a second save while one is running. The flag set below is cleared in applyIntake once
    // the save has ended.
    if (saving_ || scope_.disposed())
        return std::nullopt;
    saving_ = true;
    // Guide links: the source's own links are followed, not copied. The
    // intake puts in the file.
    const QStringList links = parts_.guide->links();
    // The links to compare with come from the check just made. When saving without a good check
    // they are the edited playlist's stored header links, or none for a new playlist.
    const QStringList reference =
        ok ? ok->headerEpgUrls : (editing() ? params_.playlist->headerEpgUrls : QStringList());
    // With a reference of [a, b], a form holding [a, b] passes an empty list, while [a] or [a, c]
    // is passed as typed.
    const QStringList epgUrls = sameGuideLinks(links, reference) ? QStringList() : links;
    // Built from the fields again, with the checked password put in and the links decided above.
    // The links are given even when empty, or buildDraft would take them from the form.
    return buildDraft({.password = checked.password, .epgUrls = epgUrls});
}

void PlaylistFormModel::saveAnyway()
{
    // Set by an unreachable server or an inactive account; without such a result there is nothing
    // to save.
    if (!pendingDraft_)
        return;
    // No check result is passed, as there was no good one. The intake then runs with its check off
    // and without a completer, because no submit waits for it.
    std::optional<PlaylistDraft> draft = startSave(*pendingDraft_, std::nullopt);
    if (draft)
        takeIn(intakeOf(std::move(*draft), false), nullptr);
}

void PlaylistFormModel::applyIntake(const PlaylistDraft &draft, const PlaylistIntakeOutcome &outcome)
{
    using Kind = PlaylistIntakeOutcome::Kind;
    const auto logWhy = [&outcome](const QString &what) {
        const QString why = outcome.why.isEmpty() ? QString() : QStringLiteral(": ") + outcome.why;
        logLine(QStringLiteral("Playlist form: ") + what + why);
    };
    switch (outcome.kind) {
    case Kind::stopped:
    case Kind::notSaved: return; // the check's result is shown
    case Kind::notStaged:
        // Checked as a file that could not be read.
        logWhy(QStringLiteral("the file could not be copied"));
        // Goes through takeCheck because the checking state still has to end and the focus has to
        // move. The answer can be ignored: a kind other than ok returns no draft.
        takeCheck(draft, PlaylistProbeResult::of(PlaylistProbeResult::Kind::fileMissing));
        return;
    case Kind::checkFailed:
        logWhy(QStringLiteral("check failed"));
        // No result came, so takeCheck did not run; without this call the form would stay in its
        // checking state.
        endCheck();
        return;
    case Kind::saved:
        saving_ = false;
        emit saved(outcome.save.id, outcome.save.created);
        return;
    case Kind::gone:
        saving_ = false;
        setBanner(PlaylistBanner{.kind = PlaylistBannerKind::error,
                                 .icon = QStringLiteral("error"),
                                 .title = catalogueText(l10n_, PlaylistsText::playlistGone)});
        return;
    case Kind::duplicate:
        saving_ = false;
        // The save can meet a duplicate that the search before the check did not find, for
        // instance one added in the meantime or after "save anyway". Without a found playlist the
        // dialog gets an empty name.
        duplicateName_ = outcome.save.existing ? outcome.save.existing->name : QString();
        dialog_ = PlaylistFormDialog::duplicate;
        showDialog();
        return;
    case Kind::fileNotReplaced:
        saving_ = false;
        logWhy(QStringLiteral("the stored file could not be replaced"));
        // Shows the same notice as an unreadable file, but not through takeCheck, as the check is
        // already over and just the save failed.
        handleProbeResult(draft, PlaylistProbeResult::of(PlaylistProbeResult::Kind::fileMissing));
        return;
    case Kind::saveFailed:
        saving_ = false;
        logWhy(QStringLiteral("step failed"));
        return;
    }
}

} // namespace torvel
