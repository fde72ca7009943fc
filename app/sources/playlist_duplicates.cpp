/*
 * Decides whether a draft names the same source as a stored playlist by turning both into text
 * keys and comparing them. The two key builders serve both sides, so a change in how a key is
 * written reaches drafts and stored playlists together. findDuplicatePlaylist() fetches the stored
 * list and leaves the comparison to duplicateAmong(), which needs no store and does not wait. A
 * draft can have two keys, a stored playlist at most one.
 */
#include "sources/playlist_duplicates.h"

#include "sources/input_validation.h"
#include "sources/playlists_dao.h"

namespace torvel {

namespace {

// What the identity key made of an address, without its kind prefix:
// "host:port|user" for a login, "scheme://…" for a link.
std::optional<QString> identityBody(const std::optional<QString> &key, QStringView prefix)
{
    if (!key || !key->startsWith(prefix))
        return std::nullopt;
    return key->mid(prefix.size());
}

bool isMissingOrBlankInput(const std::optional<QString> &text) { return !text || trimInputText(*text).isEmpty(); }

} // namespace

QString xtreamAccountKey(const QString &address, const QString &username)
{
    const QString a = trimInputText(address);
    const QString u = trimInputText(username);
    // The identity key needs a user name to read the address; only its
    // host and port are taken.
    const auto body =
        identityBody(playlistIdentityKey(PlaylistKind::xtream, a, std::nullopt, QStringLiteral("-")), u"xtream|");
    // Cuts the placeholder user off again: a body of "host:8080|-" leaves "host:8080".
    const QString hostPort = body ? body->section(QLatin1Char('|'), 0, 0) : a.toLower();
    return QStringLiteral("x:") + hostPort + QLatin1Char('\n') + u;
}

std::optional<QString> m3uLinkKey(const QString &link)
{
    QString t = trimInputText(link);
    if (t.isEmpty())
        return std::nullopt;
    const qsizetype hash = t.indexOf(QLatin1Char('#'));
    // The fragment goes before the address is read, so the fallback to the text itself lacks it
    // too.
    if (hash >= 0)
        t.truncate(hash);
    const auto body =
        identityBody(playlistIdentityKey(PlaylistKind::m3uUrl, std::nullopt, t, std::nullopt), u"m3u_url|");
    return QStringLiteral("m:") + body.value_or(t);
}

QSet<QString> draftIdentityKeys(const PlaylistDraft &draft)
{
    QSet<QString> keys;
    switch (draft.kind) {
    case PlaylistKind::m3uFile: break;
    case PlaylistKind::m3uUrl:
        if (const auto key = m3uLinkKey(draft.m3uUrl.value_or(QString())))
            keys.insert(*key);
        break;
    case PlaylistKind::xtream:
        // Without a server or a user name the login cannot be told from others, so it gets no key
        // and matches nothing.
        if (!draft.server || isMissingOrBlankInput(draft.username))
            break;
        // Either address may be the one a stored playlist holds, so both become keys and a match
        // on one is enough.
        keys.insert(xtreamAccountKey(draft.server->baseUrl, *draft.username));
        if (draft.server->httpsBaseUrl)
            keys.insert(xtreamAccountKey(*draft.server->httpsBaseUrl, *draft.username));
        break;
    }
    return keys;
}

std::optional<QString> storedDuplicateKey(const Playlist &playlist)
{
    switch (playlist.kind) {
    case PlaylistKind::m3uFile: return std::nullopt;
    case PlaylistKind::m3uUrl: return m3uLinkKey(playlist.m3uUrl.value_or(QString()));
    case PlaylistKind::xtream:
        if (isMissingOrBlankInput(playlist.baseUrl) || isMissingOrBlankInput(playlist.username))
            return std::nullopt;
        return xtreamAccountKey(*playlist.baseUrl, *playlist.username);
    }
    return std::nullopt;
}

std::optional<Playlist> duplicateAmong(const PlaylistDraft &draft, const QList<Playlist> &ordered,
                                       std::optional<qint64> excludeId)
{
    const QSet<QString> keys = draftIdentityKeys(draft);
    if (keys.isEmpty())
        return std::nullopt;
    for (const Playlist &p : ordered) {
        // While editing, the stored version would otherwise match the draft's unchanged address
        // and be reported as its duplicate.
        if (excludeId && p.id == *excludeId)
            continue;
        if (const auto key = storedDuplicateKey(p); key && keys.contains(*key))
            return p;
    }
    return std::nullopt;
}

// The draft is taken by value so that it lasts across the wait; `playlists` is a reference and
// must outlive the task.
QCoro::Task<std::optional<Playlist>> findDuplicatePlaylist(PlaylistsDao &playlists, PlaylistDraft draft,
                                                           std::optional<qint64> excludeId)
{
    if (draftIdentityKeys(draft).isEmpty())
        co_return std::nullopt;
    auto task = playlists.listPlaylists();
    const QList<Playlist> all = co_await std::move(task);
    co_return duplicateAmong(draft, all, excludeId);
}

} // namespace torvel
