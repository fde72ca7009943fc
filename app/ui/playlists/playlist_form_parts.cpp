/*
 * Holds the field groups of the playlist form: the way in, the Xtream login, the M3U source, the
 * name, the guide links and the options. Setters store raw text and then publish, which rebuilds
 * the shown state with its messages from the fields. On a save, the login and M3U parts first
 * validate(), which keeps the accepted values, and draftInto() then copies those into the draft. A
 * pasted link that holds an Xtream login can be offered to a shared reader from the server, M3U
 * and guide fields.
 */
#include "ui/playlists/playlist_form_parts.h"

#include "frame/l10n/app_localizations.h"
#include "ui/playlists/playlists_texts.h"

#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace torvel {

namespace {

// The host of a typed address; http is assumed when it has no scheme.
QString hostOfTyped(const QString &text)
{
    // Invisible characters and direction marks often come along with a paste; they go before the
    // trim so that spaces next to them are trimmed too.
    const QString trimmed = trimInputText(stripBidiMarks(stripInvisibleChars(text)));
    if (trimmed.isEmpty())
        return {};
    // QUrl reads a bare host as a path and would give an empty host, so http is put in front when
    // no scheme is found.
    const QUrl url(detectUrlScheme(trimmed) ? trimmed : QStringLiteral("http://") + trimmed);
    return url.isValid() ? url.host() : QString();
}

// The file name without its last extension ("/x/My list.m3u" → "My list").
QString fileBaseName(const QString &path)
{
    QString name = path;
    // Both separators count, whatever the platform, since the later of the two ends the folder
    // part.
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at position 0 is not an extension: ".m3u" stays whole, while "list.tar.m3u" becomes
    // "list.tar".
    if (dot > 0)
        name.truncate(dot);
    return name;
}

// Adds nothing for a field without an issue, so an empty map means that every checked field
// passed.
void keepIssue(QMap<FormField, InputIssue> &issues, FormField field, const std::optional<InputIssue> &issue)
{
    if (issue)
        issues.insert(field, *issue);
}

} // namespace

// An empty result means there is no fixed text: the default sends none from here, and the custom
// text is resolved by the caller. takeStored() compares stored texts with these exactly, so after
// a change here a playlist stored with the old text opens as custom.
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
    // The default's key is spelled out because the page's chip table uses "ua-default" for it; the
    // keys here and there must match.
    return QStringLiteral("playlists-ua-") +
           (choice == UaChoice::appDefault ? QStringLiteral("default") : enumText(choice));
}

// Tells a paste from typing by cutting off what both texts share at the start and the end and
// counting what is new between. "ab" to "axyzb" shares "a" and "b", leaves "xyz" and is whole;
// "ab" to "abc" leaves one character and is not. A deletion leaves none.
bool isWholeEdit(const QString &before, const QString &after)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(before.size(), after.size());
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // The suffix may not reach into the prefix. From "aa" to "aaa" the prefix takes 2, so the
    // suffix gets 0 and one new character is left; without the bound it would take 2 as well and
    // the length would become -1.
    while (suffix < shorter - prefix && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // What the edit put in, counted in characters (a pair of surrogates is one).
    return QStringView(after).sliced(prefix, after.size() - prefix - suffix).toUcs4().size() > 1;
}

Validated<QString> validateCustomUserAgent(const QString &text)
{
    const QString value = trimInputText(text);
    if (value.isEmpty())
        return Validated<QString>::empty();
    // Counted in code points after trimming: 256 pass, 257 are too long.
    if (codePointLength(value) > 256)
        return Validated<QString>::rejected(InputIssue::tooLong);
    // A character above 126 is only noted, and the loop goes on, because a control character
    // further on has its own message and takes precedence. Accepted text holds codes 32 to 126
    // only.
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
    // Reached only by a value outside the listed ones, which shows no message.
    return {};
}

QString correctionText(const AppLocalizations &l, double hours)
{
    // A plus is added by hand, as number() writes only the minus: 1.5 gives "+1.5", -0.5 gives
    // "-0.5" and 0 gives "0.0". The decimal sign is a dot in any language.
    const QString value = (hours > 0 ? QStringLiteral("+") : QString()) + QString::number(hours, 'f', 1);
    return isolateLtr(catalogueText(l, PlaylistsText::correctionHours, value));
}

QString FieldMessages::of(const std::optional<InputIssue> &issue) const
{
    // Messages stay empty until they are switched on, so a fresh form does not open full of
    // complaints.
    return shown_ && issue ? issueMessage(l10n_, *issue) : QString();
}

// Returns true only when the text parses as a login link and the handler accepts it; callers clear
// their field on true. Typed single characters are not parsed, so a half-typed link is not taken
// early.
bool LoginLinkReader::offer(const QString &text, bool whole) const
{
    if (!whole || !take_)
        return false;
    const std::optional<XtreamLinkLogin> login = parseXtreamGetLink(text);
    return login && take_(*login);
}

// ---- the way in ----

void PlaylistFormModePart::showWay(PlaylistFormMode mode, bool canPickFiles, bool hasFile)
{
    QString icon;
    QString first;
    switch (mode) {
    case PlaylistFormMode::xtream:
        icon = QStringLiteral("server");
        first = QStringLiteral("playlists-server-field");
        break;
    case PlaylistFormMode::m3uUrl:
        icon = QStringLiteral("link");
        first = QStringLiteral("playlists-m3u-url-field");
        break;
    case PlaylistFormMode::m3uFile:
        // The first field must be an element that is on the screen: the notice's action without a
        // picker, else the change button when there is a file, else the choose button.
        icon = canPickFiles ? QStringLiteral("folder") : QStringLiteral("folderOff");
        first = !canPickFiles ? QStringLiteral("playlists-no-picker-action")
                : hasFile     ? QStringLiteral("playlists-m3u-file-change")
                              : QStringLiteral("playlists-m3u-file-choose");
        break;
    }
    show(state_, State{.name = enumText(mode), .connectionIcon = icon, .firstFieldKey = first});
}

// ---- the Xtream login ----

PlaylistXtreamPart::PlaylistXtreamPart(const AppLocalizations &l10n, bool editing, QObject *parent)
    : PlaylistFieldsPart(l10n, parent), editing_(editing)
{
    // Gives the shown state its first values; without it they would wait for the first edit.
    publish();
}

void PlaylistXtreamPart::publish()
{
    show(shown_, State{.server = server_,
                       .username = username_,
                       .password = password_,
                       .obscurePassword = obscure_,
                       .serverMessage = messages_.of(issue(FormField::server)),
                       .usernameMessage = messages_.of(issue(FormField::username)),
                       .passwordMessage = messages_.of(issue(FormField::password))});
}

void PlaylistXtreamPart::setServerText(const QString &text)
{
    // The comparison needs the old text, so it comes before the assignment. The text is stored
    // before the link is offered, so a handler that fills the login during the offer has the last
    // word and publish() shows its values.
    const bool whole = isWholeEdit(server_, text);
    server_ = text;
    links_.offer(text, whole);
    publish();
}

void PlaylistXtreamPart::setUsernameText(const QString &text)
{
    username_ = text;
    // A changed login withdraws the mark of a missing stored password, so on an edited playlist an
    // empty password is no longer reported until the mark is set again. The password setter does
    // the same.
    storedPasswordMissing_ = false;
    publish();
    emit edited();
}

void PlaylistXtreamPart::setPasswordText(const QString &text)
{
    password_ = text;
    storedPasswordMissing_ = false;
    publish();
    emit edited();
}

// Sets the three fields together and publishes once, so no half-filled login is shown. Unlike the
// username and password setters, it does not emit edited().
void PlaylistXtreamPart::fillLogin(const QString &server, const QString &username, const QString &password)
{
    server_ = server;
    username_ = username;
    password_ = password;
    publish();
}

void PlaylistXtreamPart::showPassword(bool shown)
{
    obscure_ = !shown;
    publish();
}

void PlaylistXtreamPart::leaveServerField()
{
    // Offers the text without asking how it was entered, so a link typed character by character is
    // still read when the field is left.
    links_.offer(server_);
    publish();
}

void PlaylistXtreamPart::setCounted(bool counted)
{
    // While the login is not counted, its fields report no issue and validate() passes with
    // nothing kept, whatever they hold.
    counted_ = counted;
    publish();
}

void PlaylistXtreamPart::setStoredPasswordMissing(bool missing)
{
    storedPasswordMissing_ = missing;
    publish();
}

std::optional<InputIssue> PlaylistXtreamPart::issue(FormField field) const
{
    if (!counted_)
        return std::nullopt;
    switch (field) {
    case FormField::server: return validateXtreamServer(server_).issue();
    case FormField::username: return validateCredential(username_).issue();
    case FormField::password: {
        const std::optional<InputIssue> issue = validateCredential(password_).issue();
        // Only the missing password is forgiven on an edit, since the stored one is kept; any
        // other issue of a typed password still counts. When the stored password is itself
        // missing, the field is required again.
        if (editing_ && issue == InputIssue::required)
            return storedPasswordMissing_ ? issue : std::nullopt;
        return issue;
    }
    default: return std::nullopt;
    }
}

QMap<FormField, InputIssue> PlaylistXtreamPart::validate()
{
    // Results of an earlier check are dropped first, so a value that has since become wrong cannot
    // reach the draft.
    lastServer_ = {};
    lastUsername_ = {};
    lastPassword_ = {};
    QMap<FormField, InputIssue> issues;
    if (!counted_)
        return issues;
    lastServer_ = validateXtreamServer(server_);
    lastUsername_ = validateCredential(username_);
    keepIssue(issues, FormField::server, lastServer_.issue());
    keepIssue(issues, FormField::username, lastUsername_.issue());
    // Goes through issue() so that the rule for an edited playlist's empty password lives in one
    // place.
    keepIssue(issues, FormField::password, issue(FormField::password));
    if (!issues.contains(FormField::password)) {
        // An empty password on an edit has no issue but is not accepted either; lastPassword_ then
        // stays as reset above.
        const Validated<QString> password = validateCredential(password_);
        if (password.isAccepted())
            lastPassword_ = password;
    }
    return issues;
}

// Copies the results of the last validate(), not the present texts, so validate() must run first
// and again after an edit.
void PlaylistXtreamPart::draftInto(PlaylistDraft &draft) const
{
    draft.server = lastServer_.value();
    draft.username = lastUsername_.value();
    draft.password = lastPassword_.value();
}

QString PlaylistXtreamPart::defaultName() const
{
    // Tries the checked server first, then whatever host can be read from unfinished text, and
    // last a fixed word, so the name is never empty.
    if (const std::optional<XtreamServer> server = validateXtreamServer(server_).value())
        return server->host;
    const QString host = hostOfTyped(server_);
    return host.isEmpty() ? QStringLiteral("Xtream") : host;
}

// ---- the M3U source ----

PlaylistM3uPart::PlaylistM3uPart(const AppLocalizations &l10n, bool canPickFiles, QObject *parent)
    : PlaylistFieldsPart(l10n, parent), canPickFiles_(canPickFiles)
{
    publish();
}

void PlaylistM3uPart::publish()
{
    const QString name = fileName();
    const bool file = mode_ == PlaylistFormMode::m3uFile;
    // In file mode exactly one of the three is shown: the card when there is a name, the chooser
    // when there is none, or the notice without a picker. In the other modes none is.
    const bool pickable = file && canPickFiles_;
    show(shown_, State{.url = url_,
                       .urlMessage = messages_.of(issue(FormField::m3uUrl)),
                       .fileName = name,
                       .fileMessage = messages_.of(issue(FormField::m3uFile)),
                       .fileCardShown = pickable && !name.isEmpty(),
                       .fileChooserShown = pickable && name.isEmpty(),
                       .noPickerShown = file && !canPickFiles_});
}

QString PlaylistM3uPart::fileName() const
{
    // A newly picked file hides the stored one. The source path is preferred, and the display name
    // serves when there is no path.
    if (picked_)
        return QFileInfo(picked_->sourcePath.value_or(picked_->displayName)).fileName();
    return storedFile_ ? QFileInfo(*storedFile_).fileName() : QString();
}

void PlaylistM3uPart::setUrlText(const QString &text)
{
    const bool whole = isWholeEdit(url_, text);
    url_ = text;
    // A link taken as a login is removed here, so the M3U field does not keep a copy of it. The
    // same happens when the field is left.
    if (links_.offer(text, whole))
        url_.clear();
    publish();
}

void PlaylistM3uPart::leaveUrlField()
{
    if (links_.offer(url_))
        url_.clear();
    publish();
}

void PlaylistM3uPart::takeStored(const QString &url, std::optional<QString> filePath)
{
    url_ = url;
    storedFile_ = std::move(filePath);
    publish();
}

void PlaylistM3uPart::setMode(PlaylistFormMode mode)
{
    mode_ = mode;
    publish();
}

void PlaylistM3uPart::setPickedFile(M3uUpload file)
{
    // storedFile_ is left alone; the picked file simply comes first wherever both are asked for.
    picked_ = std::move(file);
    publish();
}

std::optional<InputIssue> PlaylistM3uPart::issue(FormField field) const
{
    // Only the field of the present mode can have an issue, so text left in the other way does not
    // block a save.
    if (field == FormField::m3uUrl && mode_ == PlaylistFormMode::m3uUrl)
        return validateHttpUrl(url_).issue();
    if (field == FormField::m3uFile && mode_ == PlaylistFormMode::m3uFile) {
        // A stored path that is empty counts as no file at all.
        const bool stored = !storedFile_.value_or(QString()).isEmpty();
        return picked_ || stored ? std::nullopt : std::optional(InputIssue::required);
    }
    return std::nullopt;
}

QMap<FormField, InputIssue> PlaylistM3uPart::validate()
{
    // Cleared in each mode, so after a switch from link to file the draft does not carry the
    // earlier link.
    lastUrl_ = {};
    QMap<FormField, InputIssue> issues;
    if (mode_ == PlaylistFormMode::m3uUrl) {
        lastUrl_ = validateHttpUrl(url_);
        keepIssue(issues, FormField::m3uUrl, lastUrl_.issue());
    }
    // Needs no test of the mode: issue() gives nothing for the file outside file mode.
    keepIssue(issues, FormField::m3uFile, issue(FormField::m3uFile));
    return issues;
}

void PlaylistM3uPart::draftInto(PlaylistDraft &draft) const { draft.m3uUrl = lastUrl_.value(); }

QString PlaylistM3uPart::defaultName() const
{
    // In file mode the name comes from the picked file, then the stored one; the link is not
    // looked at even if it holds text.
    if (mode_ == PlaylistFormMode::m3uFile) {
        if (picked_)
            return fileBaseName(picked_->displayName);
        if (!storedFile_.value_or(QString()).isEmpty())
            return fileBaseName(*storedFile_);
        return QStringLiteral("M3U");
    }
    const QString host = hostOfTyped(url_);
    return host.isEmpty() ? QStringLiteral("M3U") : host;
}

// ---- the name ----

PlaylistNamePart::PlaylistNamePart(const AppLocalizations &l10n, QObject *parent) : PlaylistFieldsPart(l10n, parent) {}

void PlaylistNamePart::publish() { show(shown_, State{.text = text_, .message = messages_.of(issue())}); }

void PlaylistNamePart::setText(const QString &text)
{
    text_ = text;
    publish();
    emit edited();
}

std::optional<InputIssue> PlaylistNamePart::issue() const { return validatePlaylistName(text_, QString()).issue(); }

QString PlaylistNamePart::value(const QString &fallback) const
{
    // A name that yields no value gives an empty string, so issue() is what tells whether the text
    // is acceptable.
    return validatePlaylistName(text_, fallback).value().value_or(QString());
}

// ---- the guide rows ----

PlaylistGuidePart::PlaylistGuidePart(const AppLocalizations &l10n, QObject *parent)
    : QAbstractListModel(parent), messages_(l10n)
{
    publish();
}

// Brings the model's rows in line with texts_ by place, not by identity. Dropping "b" from a, b, c
// changes row 1 to "c" and removes row 2, so views see one changed row and one removal at the end.
void PlaylistGuidePart::publish()
{
    const QStringList shownMessages = messages();
    QList<Row> next;
    for (qsizetype i = 0; i < texts_.size(); ++i)
        next << Row{.link = texts_[i], .message = shownMessages.value(i)};

    // The places both lists have change their values; places are added or
    // taken away at the end.
    const qsizetype common = std::min(rows_.size(), next.size());
    qsizetype first = -1;
    qsizetype last = -1;
    for (qsizetype i = 0; i < common; ++i) {
        if (rows_[i] == next[i])
            continue;
        // Written before dataChanged goes out, since views read the new values while handling it.
        // One signal spans the first to the last changed row.
        rows_[i] = next[i];
        if (first < 0)
            first = i;
        last = i;
    }
    if (first >= 0)
        emit dataChanged(index(int(first)), index(int(last)));
    if (next.size() > rows_.size()) {
        beginInsertRows({}, int(rows_.size()), int(next.size() - 1));
        // The assignment must stand between the begin and end calls. The shared places are already
        // equal by now, so it changes only the tail.
        rows_ = next;
        endInsertRows();
    } else if (next.size() < rows_.size()) {
        beginRemoveRows({}, int(next.size()), int(rows_.size() - 1));
        rows_ = next;
        endRemoveRows();
    }

    // The last answers are remembered so that the signal goes out only when a limit is crossed,
    // not at each typed character.
    if (canAdd() != canAdd_ || canRemove() != canRemove_) {
        canAdd_ = canAdd();
        canRemove_ = canRemove();
        emit limitsChanged();
    }
}

// The list is flat: a row has no children.
int PlaylistGuidePart::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant PlaylistGuidePart::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Row &row = rows_[index.row()];
    switch (role) {
    case LinkRole: return row.link;
    case MessageRole: return row.message;
    default: return {};
    }
}

QHash<int, QByteArray> PlaylistGuidePart::roleNames() const
{
    return {{LinkRole, QByteArrayLiteral("link")}, {MessageRole, QByteArrayLiteral("message")}};
}

void PlaylistGuidePart::edit(int row, const QString &text)
{
    if (row < 0 || row >= texts_.size())
        return;
    const bool whole = isWholeEdit(texts_[row], text);
    texts_[row] = text;
    // Only the text is emptied when a login link is taken; the row itself stays, so the indexes of
    // the others do not move.
    if (links_.offer(text, whole))
        texts_[row].clear();
    publish();
}

void PlaylistGuidePart::append()
{
    if (!canAdd())
        return;
    texts_.append(QString());
    publish();
}

void PlaylistGuidePart::drop(int row)
{
    // canRemove() is tested here too, so a late or repeated call cannot go below the limit the
    // buttons show.
    if (!canRemove() || row < 0 || row >= texts_.size())
        return;
    texts_.removeAt(row);
    publish();
}

void PlaylistGuidePart::leaveRow(int row)
{
    if (row < 0 || row >= texts_.size())
        return;
    if (links_.offer(texts_[row]))
        texts_[row].clear();
    publish();
}

void PlaylistGuidePart::setLinks(const QStringList &links)
{
    // The form has room for five rows; links beyond them are not shown.
    texts_ = links.mid(0, maxRows);
    // One empty row is kept for an empty list, so there is a place to type.
    if (texts_.isEmpty())
        texts_.append(QString());
    publish();
}

void PlaylistGuidePart::showIssues()
{
    messages_.show();
    publish();
}

std::optional<InputIssue> PlaylistGuidePart::rowIssue(int row) const
{
    // Quiet until messages are shown, unlike issue(), which checks the rows at any time and can
    // therefore decide whether a save may go on.
    if (!messages_.shown() || row < 0 || row >= texts_.size())
        return std::nullopt;
    return validateOptionalUrl(texts_[row]).issue();
}

QStringList PlaylistGuidePart::messages() const
{
    QStringList out;
    for (int i = 0; i < texts_.size(); ++i)
        out << messages_.of(rowIssue(i));
    return out;
}

std::optional<InputIssue> PlaylistGuidePart::issue() const
{
    // Stops at the first bad row, in the order shown.
    for (const QString &text : texts_) {
        if (const std::optional<InputIssue> issue = validateOptionalUrl(text).issue())
            return issue;
    }
    return std::nullopt;
}

QString PlaylistGuidePart::message() const { return messages_.of(issue()); }

// Rows without an accepted link are left out silently, both empty and wrong ones, so issue() has
// to be asked first if wrong ones matter.
QStringList PlaylistGuidePart::links() const
{
    QStringList out;
    for (const QString &text : texts_) {
        if (const std::optional<QString> link = validateOptionalUrl(text).value())
            out.append(*link);
    }
    return out;
}

// ---- the options ----

PlaylistOptionsPart::PlaylistOptionsPart(const AppLocalizations &l10n, bool advancedOpen, QObject *parent)
    : PlaylistFieldsPart(l10n, parent), l10n_(l10n), advancedOpen_(advancedOpen)
{
    publish();
}

void PlaylistOptionsPart::publish()
{
    show(shown_, State{.userAgentMessage = messages_.of(issue()),
                       .loginOptionsShown = advancedOpen_ && login_,
                       .correction = {.text = torvel::correctionText(l10n_, correctionH_),
                                      .canStepDown = correctionH_ > -correctionLimitH,
                                      .canStepUp = correctionH_ < correctionLimitH}});
}

// The shown state leaves out values such as the encoding or the live format. When it comes out
// equal, changed() is sent here, so a changed option is announced even if publish() had nothing
// new to show.
void PlaylistOptionsPart::changedOption()
{
    const State before = shown_;
    publish();
    if (shown_ == before)
        emit changed();
}

void PlaylistOptionsPart::setUaChoice(UaChoice choice) { setOption(uaChoice_, choice); }

void PlaylistOptionsPart::setCustomUserAgentText(const QString &text)
{
    setOption(customUa_, text);
    emit edited();
}

void PlaylistOptionsPart::setEncoding(TextEncoding encoding) { setOption(encoding_, encoding); }
void PlaylistOptionsPart::toggleAdvanced() { setOption(advancedOpen_, !advancedOpen_); }
void PlaylistOptionsPart::setLiveFormat(LiveFormat format) { setOption(liveFormat_, format); }
void PlaylistOptionsPart::setAllowBadCert(bool allow) { setOption(allowBadCert_, allow); }
void PlaylistOptionsPart::setRefreshHours(std::optional<std::int64_t> hours) { setOption(refreshHours_, hours); }
void PlaylistOptionsPart::setCatchupStyle(CatchupStyle style) { setOption(catchupStyle_, style); }

void PlaylistOptionsPart::stepCorrection(int direction)
{
    if (direction != 0)
        setOption(correctionH_,
                  std::clamp(correctionH_ + (direction > 0 ? 0.5 : -0.5), -correctionLimitH, correctionLimitH));
}

void PlaylistOptionsPart::chooseUserAgent(const QString &name)
{
    // The name comes from a chip's value; one that matches no choice leaves the present choice
    // alone.
    if (const std::optional<UaChoice> choice = parseEnum<UaChoice>(name))
        setUaChoice(*choice);
}

void PlaylistOptionsPart::chooseEncoding(const QString &name)
{
    if (const std::optional<TextEncoding> encoding = parseEnum<TextEncoding>(name))
        setEncoding(*encoding);
}

void PlaylistOptionsPart::chooseLiveFormat(const QString &name)
{
    if (const std::optional<LiveFormat> format = parseEnum<LiveFormat>(name))
        setLiveFormat(*format);
}

void PlaylistOptionsPart::chooseRefreshHours(int hours)
{
    // 0 from the default chip, or a negative number, becomes an empty optional; 24 is kept as 24.
    setRefreshHours(hours > 0 ? std::optional<std::int64_t>(hours) : std::nullopt);
}

void PlaylistOptionsPart::chooseCatchupStyle(const QString &name)
{
    if (const std::optional<CatchupStyle> style = parseEnum<CatchupStyle>(name))
        setCatchupStyle(*style);
}

void PlaylistOptionsPart::takeStored(const Playlist &p)
{
    // Start from the default, so nothing of an earlier choice remains when the playlist has no
    // user agent.
    uaChoice_ = UaChoice::appDefault;
    customUa_.clear();
    if (p.userAgent) {
        uaChoice_ = UaChoice::custom;
        // A stored text that equals a preset picks that preset's chip; anything else stays custom
        // and fills the text field, so it is not lost when saved again.
        for (UaChoice c : {UaChoice::vlc, UaChoice::kodi, UaChoice::browser}) {
            if (userAgentPreset(c) == *p.userAgent) {
                uaChoice_ = c;
                break;
            }
        }
        if (uaChoice_ == UaChoice::custom)
            customUa_ = *p.userAgent;
    }
    liveFormat_ = p.liveFormat;
    allowBadCert_ = p.allowBadCert;
    refreshHours_ = p.refreshHours;
    catchupStyle_ = p.catchupStyle;
    correctionH_ = p.catchupCorrectionH;
    encoding_ = p.encoding;
    // The fields were written directly, so this one call announces them together.
    changedOption();
}

void PlaylistOptionsPart::setLoginMode(bool login)
{
    login_ = login;
    publish();
}

std::optional<InputIssue> PlaylistOptionsPart::issue() const
{
    // Custom text is checked only while custom is chosen; a bad text left behind under another
    // choice does not block a save.
    return uaChoice_ == UaChoice::custom ? validateCustomUserAgent(customUa_).issue() : std::nullopt;
}

// Empty for the default choice and also for a custom text that is not accepted, so issue() must be
// asked to tell the two apart.
std::optional<QString> PlaylistOptionsPart::resolvedUserAgent() const
{
    if (uaChoice_ == UaChoice::custom)
        return validateCustomUserAgent(customUa_).value();
    return userAgentPreset(uaChoice_);
}

// Reads the present values directly; this part has no validate() step to run before it.
void PlaylistOptionsPart::draftInto(PlaylistDraft &d) const
{
    d.allowBadCert = allowBadCert_;
    d.liveFormat = liveFormat_;
    d.refreshHours = refreshHours_;
    d.userAgent = resolvedUserAgent();
    d.catchupStyle = catchupStyle_;
    d.catchupCorrectionH = correctionH_;
    d.encoding = encoding_;
}

} // namespace torvel
