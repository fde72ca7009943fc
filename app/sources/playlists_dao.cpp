/*
 * Keeps the rows of the table playlists in step with what depends on them: section rows, the
 * active flag, run settings and the search index. The static functions work on a connection and
 * call one another inside a transaction; the asynchronous forms wrap one of them in db_.run or
 * send a single UPDATE through db_.execute. The free functions build on the asynchronous
 * getPlaylist, some with a reader for the stored password. At the end of the chain the watch of
 * the active id feeds ActivePlaylistId::apply, which signals the screens.
 */
#include "sources/playlists_dao.h"

#include "data/movie_info.h"
#include "data/search_dao.h"
#include "data/sections_dao.h"
#include "frame/async/follow_stream.h"
#include "sources/playlist_row.h"

#include "frame/async/follow_stream.h"

namespace torvel {

// The id settles ties in sort, so removePlaylistRecord finds the same successor on every read.
const QString PlaylistsDao::selectAllOrdered = QStringLiteral("SELECT * FROM playlists ORDER BY sort, id");

// ---- worker side -------------------------------------------------------------

QList<Playlist> PlaylistsDao::listPlaylists(SqlConnection &c)
{
    QList<Playlist> out;
    for (const PlaylistRow &row : c.select<PlaylistRow>(selectAllOrdered))
        out.append(playlistFromRow(row));
    return out;
}

std::optional<Playlist> PlaylistsDao::getPlaylist(SqlConnection &c, qint64 id)
{
    const auto row = c.selectOne<PlaylistRow>(QStringLiteral("SELECT * FROM playlists WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    return playlistFromRow(*row);
}

qint64 PlaylistsDao::insertPlaylist(SqlConnection &c, const Playlist &playlist)
{
    return c.transaction([&](SqlConnection &t) {
        const qint64 id = t.insert(playlistToCompanion(playlist));
        SectionsDao::ensureSections(t, id);
        return id;
    });
}

bool PlaylistsDao::updatePlaylist(SqlConnection &c, const Playlist &playlist)
{
    return c.update(playlistToCompanion(playlist), QStringLiteral("id = ?"), {qint64(playlist.id)}) > 0;
}

void PlaylistsDao::setActivePlaylist(SqlConnection &c, qint64 id)
{
    c.transaction([&](SqlConnection &t) {
        // The lookup guards the update: for an id that no row has, (id = ?) would be 0 everywhere
        // and the active playlist would lose its flag. With rows 1, 2 and 3 and id 2 the flags
        // become 0, 1, 0, so one statement both sets and clears.
        if (getPlaylist(t, id))
            t.executeWrite(QStringLiteral("UPDATE playlists SET is_active = (id = ?)"), {id});
    });
}

// Deletes the row alone; handing on the active flag and clearing the search index are left to
// removePlaylistRecord.
qint64 PlaylistsDao::deletePlaylistRow(SqlConnection &c, qint64 id)
{
    return c.executeWrite(QStringLiteral("DELETE FROM playlists WHERE id = ?"), {id});
}

namespace {

// Takes the playlist's entries out of the search index. The index keeps its
// own copy of every indexed text: an entry leaves it with that very text.
// When the index does not hold exactly the rows of search_items, removing
// entries it may lack would damage it; it is rebuilt after the delete
// instead (false). So it is when the playlist holds most of the entries:
// rebuilding from the rows that stay costs less than removing the others one
// by one.
bool removePlaylistSearchEntries(SqlConnection &c, qint64 id)
{
    const qint64 own =
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM search_items WHERE playlist_id = ?"), {id}).toInt();
    if (own == 0)
        return true;
    const qint64 all = c.scalar(QStringLiteral("SELECT COUNT(*) FROM search_items")).toInt();
    // With 1000 entries in all, a playlist holding 600 gives 1200 > 1000 and is left to the
    // rebuild; one holding 500 gives 1000 > 1000, which is false, and goes entry by entry. The
    // counts are compared first, so the index check runs only when it matters.
    if (own * 2 > all || !SearchDao::indexMatchesRows(c))
        return false;
    // The 'delete' command of FTS5 wants the rowid and the indexed text, and both are read from
    // search_items here. So this has to run while the playlist's rows are still in that table.
    c.executeWrite(QStringLiteral("INSERT INTO search_fts(search_fts, rowid, name_fold) SELECT 'delete', id, name_fold "
                                  "FROM search_items WHERE playlist_id = ?"),
                   {id});
    return true;
}

} // namespace

std::optional<Playlist> PlaylistsDao::removePlaylistRecord(SqlConnection &c, qint64 id)
{
    return c.transaction([&](SqlConnection &t) -> std::optional<Playlist> {
        // Read before the first write: the list serves the lookup, the choice of a successor and
        // the return value, which therefore still shows the old active flag.
        const QList<Playlist> all = listPlaylists(t);
        const auto found = std::find_if(all.begin(), all.end(), [id](const Playlist &p) { return p.id == id; });
        if (found == all.end())
            return std::nullopt;
        if (found->isActive) {
            // For the list order 4, 7, 9, removing an active 4 activates 7 and removing an active
            // 9 activates 4. Without another playlist, none is active afterwards.
            const auto next = std::find_if(all.begin(), all.end(), [id](const Playlist &p) { return p.id != id; });
            if (next != all.end())
                setActivePlaylist(t, next->id);
        }
        const bool indexed = removePlaylistSearchEntries(t, id);
        t.executeWrite(QStringLiteral("DELETE FROM settings WHERE key LIKE ?"),
                       {SearchDao::runKeyPrefix(id) + QLatin1Char('%')});
        deletePlaylistRow(t, id);
        // Only now are the playlist's rows gone, so a rebuild at this point takes in the remaining
        // playlists alone.
        if (!indexed)
            SearchDao::rebuildFts(t);
        return *found;
    });
}

// ---- asynchronous forms ------------------------------------------------------

QCoro::Task<QList<Playlist>> PlaylistsDao::listPlaylists()
{
    // The SqlConnection argument selects the static overload of the same name; the other forms
    // built on db_.run do likewise.
    auto task = db_.run([](SqlConnection &c) { return listPlaylists(c); });
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<Playlist>> PlaylistsDao::getPlaylist(qint64 id)
{
    auto task = db_.run([id](SqlConnection &c) { return getPlaylist(c, id); });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> PlaylistsDao::insertPlaylist(Playlist playlist)
{
    auto task = db_.run([playlist = std::move(playlist)](SqlConnection &c) { return insertPlaylist(c, playlist); });
    co_return co_await std::move(task);
}

QCoro::Task<bool> PlaylistsDao::updatePlaylist(Playlist playlist)
{
    auto task = db_.run([playlist = std::move(playlist)](SqlConnection &c) { return updatePlaylist(c, playlist); });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> PlaylistsDao::setLastEpgSync(qint64 id, std::optional<UtcMicros> time)
{
    const SqlValue micros = time ? SqlValue(storedMicros(*time)) : SqlValue();
    auto task = db_.execute(QStringLiteral("UPDATE playlists SET last_epg_sync = ? WHERE id = ?"), {micros, id});
    const SqlResult result = co_await std::move(task);
    co_return result.changes;
}

QCoro::Task<qint64> PlaylistsDao::markAuthBlocked(qint64 id)
{
    auto task = db_.execute(QStringLiteral("UPDATE playlists SET auth_blocked = 1 WHERE id = ?"), {id});
    const SqlResult result = co_await std::move(task);
    co_return result.changes;
}

QCoro::Task<qint64> PlaylistsDao::updateAccount(qint64 id, AccountInfo account, std::optional<QString> baseUrl)
{
    // The placeholders are filled by position, so args has to grow in step with the SQL text: JSON
    // text, offset, the base address if there is one, and the id last.
    SqlArgs args{storedJsonText(account.toJson()), account.serverOffsetMin};
    QString sql = QStringLiteral("UPDATE playlists SET account_json = ?, server_offset_min = ?");
    if (baseUrl) {
        sql += QStringLiteral(", base_url = ?");
        args.push_back(*baseUrl);
    }
    sql += QStringLiteral(" WHERE id = ?");
    args.push_back(id);
    auto task = db_.execute(std::move(sql), std::move(args));
    const SqlResult result = co_await std::move(task);
    co_return result.changes;
}

QCoro::Task<void> PlaylistsDao::setActivePlaylist(qint64 id)
{
    auto task = db_.run([id](SqlConnection &c) { setActivePlaylist(c, id); });
    co_await std::move(task);
}

QCoro::Task<Validated<QString>> PlaylistsDao::renamePlaylist(qint64 id, QString text)
{
    // With an empty fallback a blank name is not replaced by a default, so the second check below
    // can refuse it as required.
    const Validated<QString> checked = validatePlaylistName(text, QString());
    if (checked.issue())
        co_return checked;
    if (!checked.value() || checked.value()->isEmpty())
        co_return Validated<QString>::rejected(InputIssue::required);
    auto task = db_.execute(QStringLiteral("UPDATE playlists SET name = ? WHERE id = ?"), {*checked.value(), id});
    co_await std::move(task);
    co_return checked;
}

QCoro::Task<std::optional<Playlist>> PlaylistsDao::removePlaylistRecord(qint64 id)
{
    auto task = db_.run([id](SqlConnection &c) { return removePlaylistRecord(c, id); });
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::optional<qint64>> PlaylistsDao::watchActivePlaylistId()
{
    // This is no coroutine: it hands out the database's generator, and the lambda holds no
    // reference to this object. A caller may drop the PlaylistsDao while the watch goes on.
    return db_.watch<std::optional<qint64>>(TableSet{TableId::playlists}, [](SqlConnection &c) {
        const SqlValue id =
            c.scalar(QStringLiteral("SELECT id FROM playlists WHERE is_active = 1 ORDER BY id LIMIT 1"));
        return id.isNull() ? std::nullopt : std::optional<qint64>(id.toInt());
    });
}

QCoro::AsyncGenerator<std::optional<Playlist>> PlaylistsDao::playlistByIdWatch(qint64 id)
{
    return db_.watch<std::optional<Playlist>>(TableSet{TableId::playlists},
                                              [id](SqlConnection &c) { return getPlaylist(c, id); });
}

QCoro::Task<std::optional<qint64>> maxConnectionsOf(PlaylistsDao &playlists, qint64 playlistId)
{
    try {
        auto task = playlists.getPlaylist(playlistId);
        const std::optional<Playlist> p = co_await std::move(task);
        if (!p || !p->account)
            co_return std::nullopt;
        co_return p->account->maxConnections;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<QStringList> playlistSecretsOf(PlaylistsDao &playlists,
                                           std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret,
                                           qint64 playlistId)
{
    QStringList secrets;
    try {
        auto task = playlists.getPlaylist(playlistId);
        const std::optional<Playlist> p = co_await std::move(task);
        if (!p)
            co_return secrets;
        if (p->username && !p->username->isEmpty())
            secrets << *p->username;
        if (p->kind == PlaylistKind::xtream && readSecret) {
            auto read = readSecret(passwordKeyOf(*p));
            const std::optional<QString> password = co_await std::move(read);
            if (password && !password->isEmpty())
                secrets << *password;
        }
    } catch (...) {
        // A new list, not secrets: when the password read throws, the user name collected before
        // it is left out too.
        co_return QStringList();
    }
    co_return secrets;
}

QCoro::Task<std::optional<StreamLogin>>
streamLoginOf(PlaylistsDao &playlists, std::function<QCoro::Task<std::optional<QString>>(QString key)> readSecret,
              qint64 playlistId)
{
    try {
        auto task = playlists.getPlaylist(playlistId);
        const std::optional<Playlist> p = co_await std::move(task);
        if (!p || p->kind != PlaylistKind::xtream || !readSecret)
            co_return std::nullopt;
        const QString server = p->baseUrl.value_or(QString()).trimmed();
        const QString username = p->username.value_or(QString()).trimmed();
        auto read = readSecret(passwordKeyOf(*p));
        const std::optional<QString> password = co_await std::move(read);
        // The password is tested and returned just as it was read; only the server and the user
        // name were trimmed.
        if (server.isEmpty() || username.isEmpty() || !password || password->isEmpty())
            co_return std::nullopt;
        co_return StreamLogin{username, *password, server};
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<ImageClientKey>> imageClientKeyOf(PlaylistsDao &playlists, qint64 playlistId)
{
    auto task = playlists.getPlaylist(playlistId);
    const std::optional<Playlist> p = co_await std::move(task);
    if (!p)
        co_return std::nullopt;
    co_return ImageClientKey{p->userAgent, p->allowBadCert};
}

// ---- the active playlist for the screens -------------------------------------

ActivePlaylistId::ActivePlaylistId(CatalogDatabase &db, QObject *parent) : QObject(parent)
{
    // The temporary PlaylistsDao is gone after this statement, but the generator comes from the
    // database. The QPointer turns null when this object is destroyed.
    followStream(PlaylistsDao(db).watchActivePlaylistId(), QPointer<ActivePlaylistId>(this),
                 [](ActivePlaylistId &self, std::optional<qint64> v) { self.apply(v); });
}

void ActivePlaylistId::apply(std::optional<qint64> value)
{
    // The first answer counts as a change even when it is none, as value_ already was. A first
    // answer of none emits idChanged and knownChanged, a following 5 emits idChanged, and a second
    // 5 emits nothing. Both flags must be worked out before the fields are overwritten.
    const bool changed = value != value_ || !known_;
    const bool firstAnswer = !known_;
    value_ = value;
    known_ = true;
    // Signals go out after both fields are set, so a slot reading id or known sees the new state.
    if (changed)
        emit idChanged();
    if (firstAnswer)
        emit knownChanged();
}

} // namespace torvel
