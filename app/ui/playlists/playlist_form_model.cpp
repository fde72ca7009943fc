#include "ui/playlists/playlist_form_model.h"

#include "frame/file_replace.h"
#include "frame/l10n/app_localizations.h"
#include "frame/log.h"
#include "frame/state_error.h"
#include "sources/xtream_address.h"
#include "ui/playlists/playlists_texts.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace torvel {

namespace {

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
        throw;
    } catch (const std::exception &e) {
        logLine(line + QStringLiteral(": ") + QString::fromUtf8(e.what()));
    } catch (...) {
        logLine(line);
    }
}

// The host of a typed address; http is assumed when it has no scheme.
QString hostOfTyped(const QString &text)
{
    const QString trimmed = trimInputText(stripBidiMarks(stripInvisibleChars(text)));
    if (trimmed.isEmpty())
        return {};
    const QUrl url(detectUrlScheme(trimmed) ? trimmed : QStringLiteral("http://") + trimmed);
    return url.isValid() ? url.host() : QString();
}

// The file name without its last extension ("/x/My list.m3u" → "My list").
QString fileBaseName(const QString &path)
{
    QString name = path;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// The form's guide links against the links its source lists. The form has
// room for five rows only, so a source that lists more and whose first five
// are shown unchanged still counts as followed.
bool sameGuideLinks(const QStringList &form, const QStringList &reference)
{
    if (form == reference)
        return true;
    return form.size() == PlaylistFormModel::maxEpgRows && reference.size() > form.size() &&
           reference.mid(0, form.size()) == form;
}

QString accountStateTitle(const AppLocalizations &l, std::optional<AccountState> state)
{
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

std::optional<QString> userAgentPreset(UaChoice choice)
{
    switch (choice) {
    case UaChoice::vlc: return QStringLiteral("VLC/3.0.20 LibVLC/3.0.20");
    case UaChoice::kodi: return QStringLiteral("Kodi/21.0 (X11; Linux x86_64) App_Bitness/64 Version/21.0");
    case UaChoice::browser:
        return QStringLiteral("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Safari/537.36");
    case UaChoice::appDefault:
    case UaChoice::custom: return std::nullopt;
    }
    return std::nullopt;
}

QString userAgentChipKey(UaChoice choice)
{
    return QStringLiteral("playlists-ua-") +
           (choice == UaChoice::appDefault ? QStringLiteral("default") : enumText(choice));
}

Validated<QString> validateCustomUserAgent(const QString &text)
{
    const QString value = trimInputText(text);
    if (value.isEmpty())
        return Validated<QString>::empty();
    if (codePointLength(value) > 256)
        return Validated<QString>::rejected(InputIssue::tooLong);
    bool invalid = false;
    for (const QChar c : value) {
        const ushort u = c.unicode();
        if (u < 32 || u == 127)
            return Validated<QString>::rejected(InputIssue::controlChars);
        if (u > 126)
            invalid = true;
    }
    if (invalid)
        return Validated<QString>::rejected(InputIssue::invalid);
    return Validated<QString>::accepted(value);
}

QString issueMessage(const AppLocalizations &l, InputIssue issue)
{
    switch (issue) {
    case InputIssue::required: return catalogueText(l, PlaylistsText::fieldRequired);
    case InputIssue::tooLong: return catalogueText(l, PlaylistsText::tooLong);
    case InputIssue::notHttp: return catalogueText(l, PlaylistsText::onlyHttpLinks);
    case InputIssue::noHost: return catalogueText(l, PlaylistsText::enterServerAddress);
    case InputIssue::hasSpaces: return catalogueText(l, PlaylistsText::removeSpaces);
    case InputIssue::userInfo: return catalogueText(l, PlaylistsText::addressWithoutLogin);
    case InputIssue::badPort: return catalogueText(l, PlaylistsText::invalidPort);
    case InputIssue::controlChars: return catalogueText(l, PlaylistsText::removeControlChars);
    case InputIssue::invalid: return catalogueText(l, PlaylistsText::invalidValue);
    }
    return {};
}

QString correctionText(const AppLocalizations &l, double hours)
{
    const QString value = (hours > 0 ? QStringLiteral("+") : QString()) + QString::number(hours, 'f', 1);
    return isolateLtr(catalogueText(l, PlaylistsText::correctionHours, value));
}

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
    mode_ = params_.initialMode;
    advancedOpen_ = params_.advancedExpanded;
    if (const std::optional<Playlist> &p = params_.playlist) {
        mode_ = formModeOf(p->kind);
        server_ = p->baseUrl.value_or(QString());
        username_ = p->username.value_or(QString());
        name_ = p->name;
        m3uUrl_ = p->m3uUrl.value_or(QString());
        setEpgRows(!p->epgUrls.isEmpty() ? p->epgUrls : p->headerEpgUrls);
        if (!p->userAgent) {
            uaChoice_ = UaChoice::appDefault;
        } else {
            uaChoice_ = UaChoice::custom;
            for (UaChoice c : {UaChoice::vlc, UaChoice::kodi, UaChoice::browser}) {
                if (userAgentPreset(c) == *p->userAgent) {
                    uaChoice_ = c;
                    break;
                }
            }
            if (uaChoice_ == UaChoice::custom)
                customUa_ = *p->userAgent;
        }
        liveFormat_ = p->liveFormat;
        allowBadCert_ = p->allowBadCert;
        refreshHours_ = p->refreshHours;
        catchupStyle_ = p->catchupStyle;
        catchupCorrectionH_ = p->catchupCorrectionH;
        encoding_ = p->encoding;
        formUid_ = p->uid;
    } else if (params_.initialLink) {
        const QString link = trimInputText(*params_.initialLink);
        if (!link.isEmpty()) {
            if (const std::optional<XtreamLinkLogin> login = parseXtreamGetLink(link)) {
                fillLogin(login->baseUrl, login->username, login->password);
                linkFilled_ = true;
            } else {
                server_ = link;
            }
        }
    }
    parts_ = {.mode = new PlaylistFormModePart(*this),
              .xtream = new PlaylistXtreamFields(*this),
              .m3u = new PlaylistM3uFields(*this),
              .name = new PlaylistNameField(*this),
              .guide = new PlaylistGuideRows(*this),
              .options = new PlaylistFormOptions(*this),
              .status = new PlaylistFormStatus(*this),
              .dialog = new PlaylistFormDialogPart(*this)};
    rebuild();
}

PlaylistFormModel::~PlaylistFormModel() { dispose(); }

void PlaylistFormModel::rebuild()
{
    if (!parts_.dialog)
        return; // still being made
    parts_.mode->refresh();
    parts_.xtream->refresh();
    parts_.m3u->refresh();
    parts_.name->refresh();
    parts_.guide->refresh();
    parts_.options->refresh();
    parts_.status->refresh();
    parts_.dialog->refresh();
}

void PlaylistFormModel::dispose()
{
    if (scope_.disposed())
        return;
    if (cancelToken_)
        cancelToken_->cancel();
    // A copy that a running save may still store is left to that save.
    staged_->kept = false;
    if (!staged_->saving)
        discardStagedFile();
    scope_.dispose();
}

const QString &PlaylistFormModel::formUid()
{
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
        return dialogCertificate_ ? catalogueText(l, PlaylistsText::certificateMessage)
                                  : catalogueText(l, PlaylistsText::unreachableMessage);
    case PlaylistFormDialog::none: break;
    }
    return {};
}

// ---- fields ------------------------------------------------------------------

void PlaylistFormModel::typed()
{
    // Typing is the answer to a missing stored password.
    storedPasswordMissing_ = false;
    rebuild();
}

void PlaylistFormModel::setMode(PlaylistFormMode mode)
{
    if (mode == PlaylistFormMode::m3uFile && !s_.canPickFiles)
        return;
    mode_ = mode;
    banner_.reset();
    rebuild();
}

bool isWholeEdit(const QString &before, const QString &after)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // What the edit put in, counted in characters (a pair of surrogates is one).
    return QStringView(after).sliced(prefix, after.size() - prefix - suffix).toUcs4().size() > 1;
}

void PlaylistFormModel::setServerText(const QString &text)
{
    const bool whole = isWholeEdit(server_, text);
    server_ = text;
    onUrlFieldChanged(text, UrlFieldRole::server, -1, whole);
}

void PlaylistFormModel::setUsernameText(const QString &text)
{
    username_ = text;
    typed();
}

void PlaylistFormModel::setPasswordText(const QString &text)
{
    password_ = text;
    typed();
}

void PlaylistFormModel::setNameText(const QString &text)
{
    name_ = text;
    typed();
}

void PlaylistFormModel::setM3uUrlText(const QString &text)
{
    const bool whole = isWholeEdit(m3uUrl_, text);
    m3uUrl_ = text;
    onUrlFieldChanged(text, UrlFieldRole::m3uUrl, -1, whole);
}

void PlaylistFormModel::setCustomUserAgentText(const QString &text)
{
    customUa_ = text;
    typed();
}

void PlaylistFormModel::setEpgRowText(int row, const QString &text)
{
    if (row < 0 || row >= epgRows_.size())
        return;
    const bool whole = isWholeEdit(epgRows_[row], text);
    epgRows_[row] = text;
    onUrlFieldChanged(text, UrlFieldRole::epg, row, whole);
}

void PlaylistFormModel::leaveUrlField(UrlFieldRole role, int row)
{
    switch (role) {
    case UrlFieldRole::server: onUrlFieldChanged(server_, role); return;
    case UrlFieldRole::m3uUrl: onUrlFieldChanged(m3uUrl_, role); return;
    case UrlFieldRole::epg:
        if (row >= 0 && row < epgRows_.size())
            onUrlFieldChanged(epgRows_[row], role, row);
        return;
    }
}

void PlaylistFormModel::urlFieldLeft(const QString &field, int row)
{
    if (field == u"server")
        leaveUrlField(UrlFieldRole::server);
    else if (field == u"m3uUrl")
        leaveUrlField(UrlFieldRole::m3uUrl);
    else if (field == u"epg")
        leaveUrlField(UrlFieldRole::epg, row);
}

void PlaylistFormModel::addEpgRow()
{
    if (!canAddEpgRow())
        return;
    epgRows_.append(QString());
    rebuild();
}

void PlaylistFormModel::removeEpgRow(int row)
{
    if (!canRemoveEpgRow() || row < 0 || row >= epgRows_.size())
        return;
    epgRows_.removeAt(row);
    rebuild();
}

void PlaylistFormModel::setEpgRows(const QStringList &links)
{
    // The form has room for five rows; links beyond them are not shown.
    epgRows_ = links.mid(0, maxEpgRows);
    if (epgRows_.isEmpty())
        epgRows_.append(QString());
    rebuild();
}

void PlaylistFormModel::setUaChoice(UaChoice choice)
{
    uaChoice_ = choice;
    rebuild();
}

void PlaylistFormModel::setShowPassword(bool shown)
{
    obscurePassword_ = !shown;
    rebuild();
}

void PlaylistFormModel::toggleAdvanced()
{
    advancedOpen_ = !advancedOpen_;
    rebuild();
}

void PlaylistFormModel::setLiveFormat(LiveFormat format)
{
    liveFormat_ = format;
    rebuild();
}

void PlaylistFormModel::setAllowBadCert(bool allow)
{
    allowBadCert_ = allow;
    rebuild();
}

void PlaylistFormModel::setRefreshHours(std::optional<std::int64_t> hours)
{
    refreshHours_ = hours;
    rebuild();
}

void PlaylistFormModel::setCatchupStyle(CatchupStyle style)
{
    catchupStyle_ = style;
    rebuild();
}

void PlaylistFormModel::stepCorrection(int direction)
{
    if (direction == 0)
        return;
    const double next = catchupCorrectionH_ + (direction > 0 ? 0.5 : -0.5);
    catchupCorrectionH_ = std::clamp(next, -correctionLimitH, correctionLimitH);
    rebuild();
}

void PlaylistFormModel::setEncoding(TextEncoding encoding)
{
    encoding_ = encoding;
    rebuild();
}

void PlaylistFormModel::fillLogin(const QString &server, const QString &username, const QString &password)
{
    server_ = server;
    username_ = username;
    password_ = password;
}

void PlaylistFormModel::onUrlFieldChanged(const QString &text, UrlFieldRole role, int row, bool whole)
{
    const std::optional<XtreamLinkLogin> login = whole ? parseXtreamGetLink(text) : std::nullopt;
    if (!login) {
        rebuild();
        return;
    }
    if (editing() && params_.playlist->kind != PlaylistKind::xtream) {
        linkRefused_ = true;
        rebuild();
        return;
    }
    mode_ = PlaylistFormMode::xtream;
    banner_.reset();
    fillLogin(login->baseUrl, login->username, login->password);
    linkFilled_ = true;
    if (role == UrlFieldRole::m3uUrl)
        m3uUrl_.clear();
    else if (role == UrlFieldRole::epg && row >= 0 && row < epgRows_.size())
        epgRows_[row].clear();
    rebuild();
}

// ---- rules -------------------------------------------------------------------

std::optional<InputIssue> PlaylistFormModel::issueNow(FormField field) const
{
    const auto counts = [this](PlaylistFormMode mode) { return mode_ == mode; };
    switch (field) {
    case FormField::server:
        return counts(PlaylistFormMode::xtream) ? validateXtreamServer(server_).issue() : std::nullopt;
    case FormField::username:
        return counts(PlaylistFormMode::xtream) ? validateCredential(username_).issue() : std::nullopt;
    case FormField::password: {
        if (!counts(PlaylistFormMode::xtream))
            return std::nullopt;
        const std::optional<InputIssue> issue = validateCredential(password_).issue();
        if (editing() && issue == InputIssue::required)
            return storedPasswordMissing_ ? issue : std::nullopt;
        return issue;
    }
    case FormField::m3uUrl: return counts(PlaylistFormMode::m3uUrl) ? validateHttpUrl(m3uUrl_).issue() : std::nullopt;
    case FormField::m3uFile: {
        if (!counts(PlaylistFormMode::m3uFile))
            return std::nullopt;
        const bool stored = editing() && !params_.playlist->m3uFilePath.value_or(QString()).isEmpty();
        return pickedFile_ || staged_->path || stored ? std::nullopt : std::optional(InputIssue::required);
    }
    case FormField::name: return validatePlaylistName(name_, defaultName()).issue();
    case FormField::epg:
        for (int i = 0; i < epgRows_.size(); ++i) {
            if (const std::optional<InputIssue> issue = validateOptionalUrl(epgRows_[i]).issue())
                return issue;
        }
        return std::nullopt;
    case FormField::userAgent:
        return uaChoice_ == UaChoice::custom ? validateCustomUserAgent(customUa_).issue() : std::nullopt;
    }
    return std::nullopt;
}

QMap<FormField, InputIssue> PlaylistFormModel::validateAll()
{
    lastServer_ = {};
    lastUsername_ = {};
    lastPassword_ = {};
    lastM3uUrl_ = {};
    QMap<FormField, InputIssue> issues;
    const auto keep = [&issues](FormField field, const std::optional<InputIssue> &issue) {
        if (issue)
            issues.insert(field, *issue);
    };
    switch (mode_) {
    case PlaylistFormMode::m3uUrl:
        lastM3uUrl_ = validateHttpUrl(m3uUrl_);
        keep(FormField::m3uUrl, lastM3uUrl_.issue());
        break;
    case PlaylistFormMode::xtream:
        lastServer_ = validateXtreamServer(server_);
        lastUsername_ = validateCredential(username_);
        keep(FormField::server, lastServer_.issue());
        keep(FormField::username, lastUsername_.issue());
        keep(FormField::password, issueNow(FormField::password));
        if (!issues.contains(FormField::password)) {
            const Validated<QString> password = validateCredential(password_);
            if (password.isAccepted())
                lastPassword_ = password;
        }
        break;
    case PlaylistFormMode::m3uFile: keep(FormField::m3uFile, issueNow(FormField::m3uFile)); break;
    }
    keep(FormField::name, issueNow(FormField::name));
    keep(FormField::userAgent, issueNow(FormField::userAgent));
    keep(FormField::epg, issueNow(FormField::epg));
    return issues;
}

std::optional<InputIssue> PlaylistFormModel::fieldIssue(FormField field) const
{
    if (!showErrors_)
        return std::nullopt;
    return issueNow(field);
}

std::optional<InputIssue> PlaylistFormModel::epgRowIssue(int row) const
{
    if (!showErrors_ || row < 0 || row >= epgRows_.size())
        return std::nullopt;
    return validateOptionalUrl(epgRows_[row]).issue();
}

QString PlaylistFormModel::fieldMessage(FormField field) const
{
    const std::optional<InputIssue> issue = fieldIssue(field);
    return issue ? issueMessage(l10n_, *issue) : QString();
}

QString PlaylistFormModel::defaultName() const
{
    switch (mode_) {
    case PlaylistFormMode::m3uFile:
        if (pickedFile_)
            return fileBaseName(pickedFile_->displayName);
        if (editing() && !params_.playlist->m3uFilePath.value_or(QString()).isEmpty())
            return fileBaseName(*params_.playlist->m3uFilePath);
        return QStringLiteral("M3U");
    case PlaylistFormMode::xtream: {
        if (const std::optional<XtreamServer> server = validateXtreamServer(server_).value())
            return server->host;
        const QString host = hostOfTyped(server_);
        return host.isEmpty() ? QStringLiteral("Xtream") : host;
    }
    case PlaylistFormMode::m3uUrl: {
        const QString host = hostOfTyped(m3uUrl_);
        return host.isEmpty() ? QStringLiteral("M3U") : host;
    }
    }
    return {};
}

std::optional<QString> PlaylistFormModel::resolvedUserAgent() const
{
    if (uaChoice_ == UaChoice::custom)
        return validateCustomUserAgent(customUa_).value();
    return userAgentPreset(uaChoice_);
}

QStringList PlaylistFormModel::epgLinks() const
{
    QStringList links;
    for (const QString &row : epgRows_) {
        if (const std::optional<QString> link = validateOptionalUrl(row).value())
            links.append(*link);
    }
    return links;
}

void PlaylistFormModel::focusFirstInvalid(const QMap<FormField, InputIssue> &issues)
{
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
    d.name = validatePlaylistName(name_, defaultName()).value().value_or(QString());
    d.server = lastServer_.value();
    d.username = lastUsername_.value();
    d.m3uUrl = lastM3uUrl_.value();
    d.password = o.password ? o.password : lastPassword_.value();
    d.epgUrls = o.epgUrls ? *o.epgUrls : epgLinks();
    d.m3uFilePath = o.m3uFilePath;
    d.fileReplaced = o.fileReplaced;
    d.userAgent = resolvedUserAgent();
    d.allowBadCert = allowBadCert_;
    d.liveFormat = liveFormat_;
    d.refreshHours = refreshHours_;
    d.catchupStyle = catchupStyle_;
    d.catchupCorrectionH = catchupCorrectionH_;
    d.encoding = encoding_;
    return d;
}

// ---- what QML binds to ------------------------------------------------------

QStringList PlaylistFormModel::epgRowMessages() const
{
    QStringList out;
    for (int i = 0; i < epgRows_.size(); ++i) {
        const std::optional<InputIssue> issue = epgRowIssue(i);
        out << (issue ? issueMessage(l10n_, *issue) : QString());
    }
    return out;
}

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

QString PlaylistFormModel::correctionText() const { return torvel::correctionText(l10n_, catchupCorrectionH_); }

PlaylistBannerView PlaylistFormModel::bannerView() const
{
    return banner_ ? playlistBannerView(*banner_) : PlaylistBannerView{};
}

QString PlaylistFormModel::fileName() const
{
    if (pickedFile_) {
        const QString source = pickedFile_->sourcePath.value_or(pickedFile_->displayName);
        return QFileInfo(source).fileName();
    }
    if (editing() && params_.playlist->m3uFilePath)
        return QFileInfo(*params_.playlist->m3uFilePath).fileName();
    return {};
}

void PlaylistFormModel::chooseMode(const QString &name)
{
    if (const std::optional<PlaylistFormMode> mode = parseEnum<PlaylistFormMode>(name))
        setMode(*mode);
}

void PlaylistFormModel::chooseUserAgent(const QString &name)
{
    if (const std::optional<UaChoice> choice = parseEnum<UaChoice>(name))
        setUaChoice(*choice);
}

void PlaylistFormModel::chooseLiveFormat(const QString &name)
{
    if (const std::optional<LiveFormat> format = parseEnum<LiveFormat>(name))
        setLiveFormat(*format);
}

void PlaylistFormModel::chooseRefreshHours(int hours)
{
    setRefreshHours(hours > 0 ? std::optional<std::int64_t>(hours) : std::nullopt);
}

void PlaylistFormModel::chooseCatchupStyle(const QString &name)
{
    if (const std::optional<CatchupStyle> style = parseEnum<CatchupStyle>(name))
        setCatchupStyle(*style);
}

void PlaylistFormModel::chooseEncoding(const QString &name)
{
    if (const std::optional<TextEncoding> encoding = parseEnum<TextEncoding>(name))
        setEncoding(*encoding);
}

void PlaylistFormModel::submitForm() { startDetached(submit()); }

void PlaylistFormModel::answerDialog(const QString &choice)
{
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
        QCoro::Task<std::optional<QString>> read = readSecret(std::move(key));
        password = co_await read;
    } catch (...) {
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
        answer = DuplicateAnswer{.existing = existing};
    } catch (...) {
        logFormFailure("check");
    }
    co_return answer;
}

// A copy of the picked file under the application's folder, named `name`
// and kept in `staged`; none when it could not be made.
QCoro::Task<std::optional<QString>> stageFileFlow(std::function<QCoro::Task<QString>()> appSupportFolder,
                                                  M3uUpload upload, QString name, std::shared_ptr<StagedM3u> staged)
{
    std::optional<QString> path;
    try {
        QCoro::Task<QString> store =
            stageM3uUpload(std::move(appSupportFolder), std::move(upload), std::move(name), std::move(staged));
        path = co_await store;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("Playlist form: the file could not be copied: ") + QString::fromUtf8(e.what()));
        path.reset();
    }
    co_return path;
}

// The check of a draft: the login, the link or the file at `file` (none
// when no file could be had).
QCoro::Task<std::optional<PlaylistProbeResult>> probeFlow(std::shared_ptr<PlaylistProber> prober, PlaylistDraft draft,
                                                          QString password, std::optional<QString> file,
                                                          CancelToken token)
{
    std::optional<PlaylistProbeResult> result;
    try {
        const bool allowBadCert = draft.allowBadCert;
        QCoro::Task<PlaylistProbeResult> probe = probePlaylistDraft(
            std::move(prober), std::move(draft), std::move(password), std::move(file), allowBadCert, std::move(token));
        result = co_await probe;
    } catch (...) {
        logFormFailure("check");
    }
    co_return result;
}

QCoro::Task<PickAnswer> pickFileFlow(std::function<QCoro::Task<std::optional<M3uUpload>>()> pickFile)
{
    PickAnswer answer;
    try {
        QCoro::Task<std::optional<M3uUpload>> pick = pickFile();
        answer.file = co_await pick;
    } catch (const FilePickerUnavailable &) {
        answer.unavailable = true;
    } catch (...) {
        answer.file.reset();
    }
    co_return answer;
}

// The application's own folder; none when it cannot be had.
QCoro::Task<std::optional<QString>> supportFolderFlow(std::function<QCoro::Task<QString>()> appSupportFolder)
{
    std::optional<QString> folder;
    try {
        QCoro::Task<QString> asking = appSupportFolder();
        folder = co_await asking;
    } catch (...) {
        logFormFailure("step");
    }
    co_return folder;
}

// Where an edited playlist's replacement file goes: onto its old file when
// that is in the playlists folder (only such a file is ever replaced), else
// a new file named after the form.
QString replacementPath(const QString &old, const QString &support, const QString &uid)
{
    return !old.isEmpty() && isStoredM3uPath(old, support)
               ? old
               : storedM3uFolder(support) + u'/' + uid + QStringLiteral(".m3u");
}

// The save itself, the staged copy moved onto the stored file once it
// succeeded; the copy's state is kept even when the form went meanwhile.
QCoro::Task<std::optional<SaveAnswer>>
storeFlow(std::function<QCoro::Task<SavePlaylistResult>(PlaylistDraft, std::optional<PlaylistProbeResult>,
                                                        std::optional<qint64>, QString)>
              savePlaylist,
          PlaylistDraft draft, std::optional<PlaylistProbeResult> ok, std::optional<qint64> editedId, QString uid,
          std::shared_ptr<StagedM3u> staged, std::optional<M3uReplacement> replacement)
{
    using Kind = SaveAnswer::Kind;
    std::optional<SaveAnswer> answer;
    try {
        QCoro::Task<SavePlaylistResult> save = saveStagedPlaylist(
            [=] { return savePlaylist(draft, ok, editedId, uid); }, std::move(staged), std::move(replacement));
        const SavePlaylistResult result = co_await save;
        if (result.outcome == SavePlaylistResult::Case::duplicate)
            answer = SaveAnswer{.kind = Kind::duplicate,
                                .existingName = result.existing ? result.existing->name : QString()};
        else
            answer = SaveAnswer{.kind = Kind::saved, .id = result.id, .created = result.created};
    } catch (const StateError &) {
        answer = SaveAnswer{.kind = Kind::gone};
    } catch (const StagedM3uNotReplaced &e) {
        logLine(QStringLiteral("Playlist form: the stored file could not be replaced: ") +
                QString::fromStdString(e.what()));
        answer = SaveAnswer{.kind = Kind::fileFailed};
    } catch (...) {
        logFormFailure("step");
    }
    co_return answer;
}

} // namespace playlist_form_flows

void PlaylistFormModel::startDetached(QCoro::Task<void> task)
{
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
    rebuild();
}

QCoro::Task<void> PlaylistFormModel::submit()
{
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
    if (alive.alive())
        submitting_ = false;
}

QCoro::Task<void> PlaylistFormModel::checkAndSave()
{
    showErrors_ = true;
    banner_.reset();
    linkFilled_ = false;
    rebuild();

    const QMap<FormField, InputIssue> issues = validateAll();
    if (!issues.isEmpty()) {
        rebuild();
        focusFirstInvalid(issues);
        co_return;
    }
    const PlaylistDraft draft = buildDraft();
    const ScreenScope::Token alive = scope_.token();

    std::optional<QString> password = draft.password;
    if (draft.kind == PlaylistKind::xtream && !draft.password && editing()) {
        QCoro::Task<std::optional<QString>> read =
            playlist_form_flows::storedPasswordFlow(s_.readSecret, passwordKeyOf(*params_.playlist));
        password = co_await read;
        if (!alive.alive())
            co_return;
        if (!password || password->isEmpty()) {
            storedPasswordMissing_ = true;
            rebuild();
            emit focusRequested(kPasswordKey);
            co_return;
        }
    }

    const std::optional<qint64> editedId = editing() ? std::optional<qint64>(params_.playlist->id) : std::nullopt;
    QCoro::Task<std::optional<playlist_form_flows::DuplicateAnswer>> find =
        playlist_form_flows::duplicateFlow(s_.findDuplicate, draft, editedId);
    const std::optional<playlist_form_flows::DuplicateAnswer> duplicate = co_await find;
    if (!alive.alive() || !duplicate)
        co_return;
    if (duplicate->existing) {
        duplicateName_ = duplicate->existing->name;
        dialog_ = PlaylistFormDialog::duplicate;
        rebuild();
        co_return;
    }

    checking_ = true;
    rebuild();
    const auto focusCancel = [this, alive] {
        if (alive.alive() && checking_)
            emit focusRequested(kCancelCheckKey);
    };
    if (s_.afterFrame)
        s_.afterFrame(focusCancel);
    else
        QTimer::singleShot(0, this, focusCancel);
    const CancelToken token;
    cancelToken_ = token;

    // A picked file is checked in its staged copy, made once.
    std::optional<QString> file;
    if (draft.kind == PlaylistKind::m3uFile) {
        file = staged_->path;
        if (!file && !pickedFile_) {
            file = editing() ? params_.playlist->m3uFilePath : std::nullopt;
        } else if (!file) {
            const QString name = editing() ? formUid() + QStringLiteral(".new") : formUid();
            const std::shared_ptr<StagedM3u> staged = staged_;
            QCoro::Task<std::optional<QString>> stage =
                playlist_form_flows::stageFileFlow(s_.appSupportFolder, *pickedFile_, name, staged);
            file = co_await stage;
            if (!alive.alive()) {
                staged->discard();
                co_return;
            }
        }
    }

    QCoro::Task<std::optional<PlaylistProbeResult>> probe =
        playlist_form_flows::probeFlow(s_.prober, draft, password.value_or(QString()), file, token);
    const std::optional<PlaylistProbeResult> result = co_await probe;
    if (!alive.alive())
        co_return; // dispose() deleted a staged copy
    checking_ = false;
    cancelToken_.reset();
    if (!result) {
        rebuild();
        co_return;
    }
    emit focusRequested(kCheckSaveKey);
    submitting_ = false;
    rebuild();
    handleProbeResult(draft, *result);
}

void PlaylistFormModel::handleProbeResult(const PlaylistDraft &draft, const PlaylistProbeResult &result)
{
    showProbeResult(draft, result);
    // A failed check's notice takes the focus (and so comes into view),
    // unless a field in error took it.
    using Kind = PlaylistProbeResult::Kind;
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
    case Kind::ok:
        if (!result.headerEpgUrls.isEmpty() && epgLinks().isEmpty())
            setEpgRows(result.headerEpgUrls);
        startDetached(save(draft, result));
        return;
    case Kind::loginRefused: {
        QString message = catalogueText(l, PlaylistsText::checkLogin);
        if (result.passwordHasSlash)
            message += u'\n' + catalogueText(l, PlaylistsText::passwordSlash);
        setBanner(error(QStringLiteral("lock"), catalogueText(l, PlaylistsText::loginRefused), message));
        emit focusRequested(kUsernameKey);
        return;
    }
    case Kind::accountInactive:
        pendingDraft_ = draft;
        setBanner(error(QStringLiteral("account"), accountStateTitle(l, result.state),
                        catalogueText(l, PlaylistsText::saveAnywayMessage), catalogueText(l, PlaylistsText::saveAnyway),
                        BannerAction::saveAnyway));
        return;
    case Kind::rateLimited: {
        const qint64 seconds =
            result.retryAfter ? std::chrono::duration_cast<std::chrono::seconds>(*result.retryAfter).count() : 0;
        setBanner(error(QStringLiteral("timer"), catalogueText(l, PlaylistsText::rateLimitedTitle),
                        seconds >= 1 ? l.retryInSecondsText(seconds) : catalogueText(l, PlaylistsText::waitMoment)));
        return;
    }
    case Kind::blocked:
        setBanner(error(QStringLiteral("block"), catalogueText(l, PlaylistsText::blockedTitle),
                        catalogueText(l, PlaylistsText::blockedMessage),
                        catalogueText(l, PlaylistsText::chooseUserAgent), BannerAction::chooseUserAgent));
        return;
    case Kind::notPlaylist:
        setBanner(error(QStringLiteral("help"), mode_ == PlaylistFormMode::xtream
                                                    ? catalogueText(l, PlaylistsText::notXtream)
                                                    : catalogueText(l, PlaylistsText::notM3u)));
        return;
    case Kind::fileMissing: {
        const bool file = mode_ == PlaylistFormMode::m3uFile;
        setBanner(error(QStringLiteral("file"), catalogueText(l, PlaylistsText::fileUnreadable),
                        catalogueText(l, PlaylistsText::fileUnreadableMessage),
                        file ? catalogueText(l, PlaylistsText::chooseOther) : QString(),
                        file ? BannerAction::chooseAnotherFile : BannerAction::none));
        return;
    }
    case Kind::unreachable:
        pendingDraft_ = draft;
        dialogCertificate_ = result.certificateProblem;
        dialog_ = PlaylistFormDialog::unreachable;
        rebuild();
        return;
    case Kind::cancelled: return;
    }
}

void PlaylistFormModel::cancelCheck()
{
    if (cancelToken_)
        cancelToken_->cancel();
}

bool PlaylistFormModel::requestBack()
{
    if (!checking_)
        return true;
    cancelCheck();
    return false;
}

void PlaylistFormModel::answerUnreachable(UnreachableChoice choice)
{
    if (dialog_ != PlaylistFormDialog::unreachable)
        return;
    dialog_ = PlaylistFormDialog::none;
    rebuild();
    switch (choice) {
    case UnreachableChoice::useAnyway:
        if (pendingDraft_)
            startDetached(save(*pendingDraft_, std::nullopt));
        break;
    case UnreachableChoice::retry: startDetached(submit()); break;
    case UnreachableChoice::cancel: emit focusRequested(kCheckSaveKey); break;
    }
}

void PlaylistFormModel::closeDialog()
{
    if (dialog_ == PlaylistFormDialog::unreachable) {
        answerUnreachable(UnreachableChoice::cancel);
        return;
    }
    dialog_ = PlaylistFormDialog::none;
    rebuild();
}

void PlaylistFormModel::runBannerAction()
{
    if (!banner_)
        return;
    switch (banner_->action) {
    case BannerAction::saveAnyway:
        if (pendingDraft_)
            startDetached(save(*pendingDraft_, std::nullopt));
        break;
    case BannerAction::chooseUserAgent:
        emit focusRequested(userAgentChipKey(uaChoice_));
        emit revealRequested(userAgentChipKey(uaChoice_));
        break;
    case BannerAction::chooseAnotherFile: startDetached(pickFile()); break;
    case BannerAction::useLink: setMode(PlaylistFormMode::m3uUrl); break;
    case BannerAction::none: break;
    }
}

void PlaylistFormModel::discardStagedFile() { staged_->discard(); }

QCoro::Task<void> PlaylistFormModel::pickFile()
{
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
    if (!file)
        return;
    discardStagedFile();
    pickedFile_ = file;
    staged_->path.reset();
    staged_->saved = false;
    banner_.reset();
    rebuild();
}

QCoro::Task<void> PlaylistFormModel::save(PlaylistDraft checked, std::optional<PlaylistProbeResult> ok)
{
    if (saving_ || scope_.disposed())
        co_return;
    saving_ = true;
    const ScreenScope::Token alive = scope_.token();
    const std::shared_ptr<StagedM3u> staged = staged_;
    staged->saving = true;

    // 1. Guide links: the source's own links are followed, not copied.
    const QStringList links = epgLinks();
    const QStringList reference =
        ok ? ok->headerEpgUrls : (editing() ? params_.playlist->headerEpgUrls : QStringList());
    const QStringList epgUrls = sameGuideLinks(links, reference) ? QStringList() : links;

    // 2. The file: a new playlist's copy already has its final name; an
    // edited playlist's replacement is moved onto the old file only once
    // the save has succeeded.
    std::optional<QString> path;
    std::optional<M3uReplacement> replacement;
    if (mode_ == PlaylistFormMode::m3uFile) {
        path = staged->path ? staged->path : (editing() ? params_.playlist->m3uFilePath : std::nullopt);
        if (editing() && staged->path && !staged->saved) {
            QCoro::Task<std::optional<QString>> asking = playlist_form_flows::supportFolderFlow(s_.appSupportFolder);
            const std::optional<QString> support = co_await asking;
            const bool open = alive.alive();
            if (!open || !support) {
                staged->endSave();
                if (open)
                    saving_ = false;
                co_return;
            }
            path = playlist_form_flows::replacementPath(params_.playlist->m3uFilePath.value_or(QString()), *support,
                                                        formUid());
            replacement = M3uReplacement{.from = *staged->path, .onto = *path};
        }
    }

    // 3. and 4.
    const PlaylistDraft draft = buildDraft({.password = checked.password,
                                            .epgUrls = epgUrls,
                                            .m3uFilePath = path,
                                            .fileReplaced = replacement.has_value()});
    const std::optional<qint64> editedId = editing() ? std::optional<qint64>(params_.playlist->id) : std::nullopt;
    QCoro::Task<std::optional<playlist_form_flows::SaveAnswer>> store =
        playlist_form_flows::storeFlow(s_.savePlaylist, draft, ok, editedId, formUid(), staged, replacement);
    const std::optional<playlist_form_flows::SaveAnswer> answer = co_await store;
    if (!alive.alive())
        co_return;
    saving_ = false;
    if (answer)
        applySave(*answer, draft);
}

void PlaylistFormModel::applySave(const playlist_form_flows::SaveAnswer &answer, const PlaylistDraft &draft)
{
    using Kind = playlist_form_flows::SaveAnswer::Kind;
    switch (answer.kind) {
    case Kind::saved: emit saved(answer.id, answer.created); return;
    case Kind::gone:
        setBanner(PlaylistBanner{.kind = PlaylistBannerKind::error,
                                 .icon = QStringLiteral("error"),
                                 .title = catalogueText(l10n_, PlaylistsText::playlistGone)});
        return;
    case Kind::duplicate:
        duplicateName_ = answer.existingName;
        dialog_ = PlaylistFormDialog::duplicate;
        rebuild();
        return;
    case Kind::fileFailed:
        handleProbeResult(draft, PlaylistProbeResult::of(PlaylistProbeResult::Kind::fileMissing));
        return;
    }
}

} // namespace torvel
