/*
 * Turns submitted form fields into either a draft or a map of issues. readForm fetches the texts
 * through FormReader, lets an Xtream get link found in an address field replace the login and the
 * kind, and then applies the rules for that kind. Issues pile up in the reader, so one answer can
 * name several bad fields; only a missing or bad kind stops early, because the later rules depend
 * on it. parseLanPlaylistForm turns exceptions into an ordinary result.
 */
#include "sources/lan_playlist_form.h"

#include "frame/json.h"
#include "sources/address_text.h"

#include <exception>

namespace torvel {

// Both an absent and an unknown parameter count as url.
M3uSource m3uSourceOf(const std::optional<QString> &parameter)
{
    return parameter ? parseEnum<M3uSource>(*parameter).value_or(M3uSource::url) : M3uSource::url;
}

namespace {

// Keeps a reference to the fields, which must outlive the reader, and collects at most one issue
// for each field.
class FormReader {
public:
    explicit FormReader(const Json &fields) : fields_(fields) {}

    // A missing or null value is absent; a value that is not text is
    // recorded as invalid and counts as absent.
    std::optional<QString> text(const char *name)
    {
        const auto it = fields_.find(name);
        if (it == fields_.end() || it->is_null())
            return std::nullopt;
        if (!it->is_string()) {
            record(QString::fromLatin1(name), inputIssueName(InputIssue::invalid));
            return std::nullopt;
        }
        return QString::fromStdString(it->get_ref<const std::string &>());
    }

    void record(const QString &field, const QString &issue)
    {
        // The first issue wins. A username sent as the number 5 is recorded as invalid and then
        // read as absent; the "required" that validateCredential reports later must not replace
        // it.
        if (!issues.contains(field))
            issues.insert(field, issue);
    }

    // Returns none both for a rejected value and for an optional one left empty; only the first
    // leaves an issue behind.
    template <typename T>
    std::optional<T> take(const QString &field, const Validated<T> &result)
    {
        if (result.issue())
            record(field, inputIssueName(*result.issue()));
        return result.value();
    }

    QMap<QString, QString> issues;

private:
    const Json &fields_;
};

PlaylistFormResult readForm(const Json &fields)
{
    if (!fields.is_object())
        throw std::invalid_argument("form fields must be a map");
    FormReader form(fields);
    std::optional<QString> server = form.text("server");
    std::optional<QString> username = form.text("username");
    std::optional<QString> password = form.text("password");
    std::optional<QString> m3u = form.text("m3u");
    std::optional<QString> epg = form.text("epg");
    const std::optional<QString> name = form.text("name");

    // The fields are tried in the order server, m3u, epg, and the first get link found supplies
    // the login.
    std::optional<XtreamLinkLogin> login;
    if (server)
        login = parseXtreamGetLink(*server);
    if (!login && m3u) {
        login = parseXtreamGetLink(*m3u);
        if (login)
            m3u.reset();
    }
    if (!login && epg) {
        login = parseXtreamGetLink(*epg);
        // The link has served as the login, so it is cleared; otherwise it would also be checked
        // and stored as a guide link below.
        if (login)
            epg.reset();
    }

    PlaylistKind kind = PlaylistKind::xtream;
    if (login) {
        server = login->baseUrl;
        username = login->username;
        password = login->password;
        // The login replaced these three values, so issues with what was sent are void and would
        // needlessly block the draft. Issues of other fields stay.
        form.issues.remove(QStringLiteral("server"));
        form.issues.remove(QStringLiteral("username"));
        form.issues.remove(QStringLiteral("password"));
    } else {
        // The kind is needed only when no link supplied a login; otherwise a submitted kind is
        // ignored.
        const auto it = fields.find("kind");
        if (it == fields.end() || it->is_null()) {
            form.record(QStringLiteral("kind"), inputIssueName(InputIssue::required));
            return {std::nullopt, form.issues};
        }
        if (it->is_string() && it->get_ref<const std::string &>() == "xtream") {
            kind = PlaylistKind::xtream;
        } else if (it->is_string() && it->get_ref<const std::string &>() == "m3u") {
            kind = PlaylistKind::m3uUrl;
        } else {
            form.record(QStringLiteral("kind"), inputIssueName(InputIssue::invalid));
            return {std::nullopt, form.issues};
        }
    }

    PlaylistDraft draft;
    draft.kind = kind;
    if (const auto link = form.take(QStringLiteral("epg"), validateOptionalUrl(epg.value_or(QString()))))
        draft.epgUrls = QStringList{*link};

    if (kind == PlaylistKind::xtream) {
        draft.server = form.take(QStringLiteral("server"), validateXtreamServer(server.value_or(QString())));
        draft.username = form.take(QStringLiteral("username"), validateCredential(username.value_or(QString())));
        draft.password = form.take(QStringLiteral("password"), validateCredential(password.value_or(QString())));
        // A rejected server leaves the fallback empty, which does no harm because its issue
        // withholds the draft anyway.
        const QString fallback = draft.server ? draft.server->host : QString();
        draft.name = form.take(QStringLiteral("name"), validatePlaylistName(name.value_or(QString()), fallback))
                         .value_or(QString());
    } else {
        draft.m3uUrl = form.take(QStringLiteral("m3u"), validateHttpUrl(m3u.value_or(QString())));
        QString fallback;
        if (draft.m3uUrl) {
            if (const auto url = parseUri(*draft.m3uUrl))
                fallback = url->host();
        }
        draft.name = form.take(QStringLiteral("name"), validatePlaylistName(name.value_or(QString()), fallback))
                         .value_or(QString());
    }

    // Rejected fields leave gaps in the draft, so it may leave this function only when no issue
    // was recorded.
    if (!form.issues.isEmpty())
        return {std::nullopt, form.issues};
    return {draft, {}};
}

} // namespace

PlaylistFormResult parseLanPlaylistForm(const Json &fields)
{
    try {
        return readForm(fields);
    } catch (const std::exception &) {
        // Issues gathered before the exception are lost with the reader inside readForm.
        return {std::nullopt, {{QStringLiteral("kind"), inputIssueName(InputIssue::invalid)}}};
    }
}

} // namespace torvel
