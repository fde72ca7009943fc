/*
 * Stores, lists and watches the favorites, watch history and parental locks of each playlist, and
 * reads them with related tables for an export. The methods bind their values to SQL, hand it to
 * the CatalogDatabase and await the outcome. Favorites leave as converted FavoriteEntry values,
 * while history and locks leave as plain rows. A favorite or history row is identified by
 * playlist, type and item key, a lock by playlist, section and category, so writing the same one
 * again refreshes the existing row.
 */
#include "data/user_daos.h"

#include <algorithm>
#include <iterator>

namespace torvel {

namespace {
// Shared by ParentalLocksDao::list and watch so that both give the same order.
const QString kListLocks = QStringLiteral("SELECT * FROM parental_locks WHERE playlist_id = ? ORDER BY rowid");
const QString kAllLocks = QStringLiteral("SELECT * FROM parental_locks ORDER BY rowid");
const QString kListFavorites =
    QStringLiteral("SELECT * FROM favorites WHERE playlist_id = ? AND type = ? ORDER BY added_at, id");
// Exact reverse of kListFavorites, ties included: rows (added_at 5, id 1), (5, 2) and (9, 3) come
// out as 3, 2, 1 here and as 1, 2, 3 there.
const QString kListFavoritesNewestFirst =
    QStringLiteral("SELECT * FROM favorites WHERE playlist_id = ? AND type = ? ORDER BY added_at DESC, id DESC");

// Runs one write; true when it changed a row.
QCoro::Task<bool> changesAnyRow(CatalogDatabase &db, QString sql, SqlArgs args)
{
    // The statement and its arguments are by-value parameters, so they live in the coroutine
    // frame; db is a reference and must outlive the task.
    auto task = db.execute(std::move(sql), std::move(args));
    const SqlResult r = co_await std::move(task);
    co_return r.changes > 0;
}

std::vector<FavoriteEntry> toEntries(const std::vector<FavoriteRow> &rows)
{
    std::vector<FavoriteEntry> out;
    out.reserve(rows.size());
    for (const FavoriteRow &r : rows)
        out.push_back(FavoriteEntry::fromRow(r));
    return out;
}
} // namespace

FavoriteEntry FavoriteEntry::fromRow(const FavoriteRow &row)
{
    // Text that names no section falls back to live, so one odd row doesn't cost the caller the
    // whole list.
    const Section s = parseSection(row.type).value_or(Section::live);
    // Out-of-range stored times cannot occur through the writers; clamp to the epoch.
    return {row.id,
            row.playlistId,
            s,
            row.itemKey,
            row.name,
            row.image,
            utcFromStoredMicros(row.addedAt).value_or(UtcMicros{})};
}

// The has_value flag is hashed separately because a missing image and an empty one both contribute
// an empty string.
size_t qHash(const FavoriteEntry &e, size_t seed)
{
    return qHashMulti(seed, e.id, e.playlistId, int(e.type), e.itemKey, e.name, e.image.value_or(QString()),
                      e.image.has_value(), storedMicros(e.addedAt));
}

// On a repeated mark just the name and image change. An item marked at 100 and again at 900 keeps
// added_at 100, and so its place in the lists.
QCoro::Task<void> FavoritesDao::mark(qint64 playlistId, Section type, QString itemKey, QString name,
                                     std::optional<QString> image, UtcMicros addedAt)
{
    auto task = db_.execute(
        QStringLiteral(
            "INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES (?, ?, ?, ?, ?, ?) "
            "ON CONFLICT(playlist_id, type, item_key) DO UPDATE SET name = excluded.name, image = excluded.image"),
        {playlistId, storedText(type), itemKey, name, image, storedMicros(addedAt)});
    co_await std::move(task);
}

// Gives false when the item was not a favorite.
QCoro::Task<bool> FavoritesDao::unmark(qint64 playlistId, Section type, QString itemKey)
{
    return changesAnyRow(db_,
                         QStringLiteral("DELETE FROM favorites WHERE playlist_id = ? AND type = ? AND item_key = ?"),
                         {playlistId, storedText(type), itemKey});
}

QCoro::Task<std::vector<FavoriteEntry>> FavoritesDao::list(qint64 playlistId, Section type)
{
    auto task = db_.select<FavoriteRow>(kListFavorites, {playlistId, storedText(type)});
    co_return toEntries(co_await std::move(task));
}

QCoro::AsyncGenerator<std::vector<FavoriteEntry>> FavoritesDao::watchByType(qint64 playlistId, Section type)
{
    // Built here and captured by value, so the query can still run after this function has
    // returned its generator.
    SqlArgs args{playlistId, storedText(type)};
    return db_.watch<std::vector<FavoriteEntry>>(TableSet{TableId::favorites}, [args](SqlConnection &c) {
        return toEntries(c.select<FavoriteRow>(kListFavoritesNewestFirst, args));
    });
}

// Oldest first, in the same order as list; watchByType gives the newest first.
QCoro::AsyncGenerator<std::vector<FavoriteEntry>> FavoritesDao::watch(qint64 playlistId, Section type)
{
    SqlArgs args{playlistId, storedText(type)};
    return db_.watch<std::vector<FavoriteEntry>>(TableSet{TableId::favorites}, [args](SqlConnection &c) {
        return toEntries(c.select<FavoriteRow>(kListFavorites, args));
    });
}

// Keeps the newest rows of one playlist, with the higher id winning a tie. With keep 2 and rows
// (watched_at 10, id 1), (20, 2) and (20, 3), id 1 is deleted. A keep of 0 deletes all of the
// playlist's rows, while a negative one deletes none, because SQLite reads a negative LIMIT as no
// limit. The playlist id is bound twice, for the outer and the inner query.
qint64 HistoryDao::trim(SqlConnection &c, qint64 playlistId, int keep)
{
    return c.executeWrite(
        QStringLiteral("DELETE FROM history WHERE playlist_id = ? AND id NOT IN (SELECT id FROM history "
                       "WHERE playlist_id = ? ORDER BY watched_at DESC, id DESC LIMIT ?)"),
        {playlistId, playlistId, qint64(keep)});
}

// Takes a connection so that it can run as one step of work the caller already has in progress
// there.
qint64 HistoryDao::clearPlaylist(SqlConnection &c, qint64 playlistId)
{
    return c.executeWrite(QStringLiteral("DELETE FROM history WHERE playlist_id = ?"), {playlistId});
}

QCoro::Task<void> HistoryDao::clearPlaylist(qint64 playlistId)
{
    auto task = db_.run([playlistId](SqlConnection &c) { clearPlaylist(c, playlistId); });
    co_await std::move(task);
}

// Cleans up the playback values, then writes the row and trims the playlist's history in one
// transaction. Playing an item again moves it to the new watched_at and brings it back if it had
// been hidden.
QCoro::Task<void> HistoryDao::record(qint64 playlistId, MediaKind type, QString itemKey,
                                     std::optional<QString> seriesKey, QString name, std::optional<QString> image,
                                     std::optional<qint64> positionMs, std::optional<qint64> durationMs,
                                     UtcMicros watchedAt)
{
    // Live entries are stored without position or duration, whatever the caller passed.
    if (type == MediaKind::live) {
        positionMs.reset();
        durationMs.reset();
    }
    // A negative position means the start, but a negative duration is dropped as unknown: -5 and
    // -1 are stored as 0 and no value. A position beyond the duration is stored unchanged.
    if (positionMs && *positionMs < 0)
        positionMs = 0;
    if (durationMs && *durationMs < 0)
        durationMs.reset();
    SqlArgs args{playlistId, storedText(type),       itemKey, seriesKey, name, image, positionMs,
                 durationMs, storedMicros(watchedAt)};
    auto task = db_.transaction([args, playlistId](SqlConnection &c) {
        c.execute(
            QStringLiteral(
                "INSERT INTO history (playlist_id, type, item_key, series_key, name, image, position_ms, duration_ms, "
                "watched_at, hidden_from_cw) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0) "
                "ON CONFLICT(playlist_id, type, item_key) DO UPDATE SET series_key = excluded.series_key, "
                "name = excluded.name, image = excluded.image, position_ms = excluded.position_ms, "
                "duration_ms = excluded.duration_ms, watched_at = excluded.watched_at, hidden_from_cw = 0"),
            args);
        // Has to follow the insert so that the new row counts towards the limit. A row recorded
        // with a watchedAt older than all the kept ones can be deleted again right here.
        trim(c, playlistId);
    });
    co_await std::move(task);
}

// True means that the row exists, even if it was hidden before, since SQLite counts the rows an
// UPDATE matches and not just those whose values differ. The next record of the item clears the
// flag.
QCoro::Task<bool> HistoryDao::hideFromContinueWatching(qint64 playlistId, MediaKind type, QString itemKey)
{
    return changesAnyRow(
        db_,
        QStringLiteral("UPDATE history SET hidden_from_cw = 1 WHERE playlist_id = ? AND type = ? AND item_key = ?"),
        {playlistId, storedText(type), itemKey});
}

QCoro::Task<std::vector<HistoryRow>> HistoryDao::newestFirst(qint64 playlistId)
{
    // Hidden rows are included, as the query doesn't test hidden_from_cw.
    auto task = db_.select<HistoryRow>(
        QStringLiteral("SELECT * FROM history WHERE playlist_id = ? ORDER BY watched_at DESC, id DESC"), {playlistId});
    co_return co_await std::move(task);
}

ParentalLock ParentalLock::fromRow(const ParentalLockRow &row)
{
    return {row.playlistId, parseSection(row.section).value_or(Section::live), row.categoryExtId, row.name};
}

QCoro::Task<void> ParentalLocksDao::lock(qint64 playlistId, Section section, QString categoryExtId, QString name)
{
    // The three values passed to insert belong to the columns named as the conflict key below; the
    // name is set apart from them because it isn't part of that key.
    auto c = ParentalLocksCompanion::insert({playlistId, storedText(section), categoryExtId});
    c.name = name;
    auto task = db_.run([c](SqlConnection &conn) {
        conn.upsert(c, {QStringLiteral("playlist_id"), QStringLiteral("section"), QStringLiteral("category_ext_id")});
    });
    co_await std::move(task);
}

// Gives false when the category was not locked.
QCoro::Task<bool> ParentalLocksDao::unlock(qint64 playlistId, Section section, QString categoryExtId)
{
    return changesAnyRow(
        db_, QStringLiteral("DELETE FROM parental_locks WHERE playlist_id = ? AND section = ? AND category_ext_id = ?"),
        {playlistId, storedText(section), categoryExtId});
}

QCoro::Task<std::vector<ParentalLockRow>> ParentalLocksDao::list(qint64 playlistId)
{
    auto task = db_.select<ParentalLockRow>(kListLocks, {playlistId});
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::vector<ParentalLockRow>> ParentalLocksDao::watch(qint64 playlistId)
{
    return db_.watchRows<ParentalLockRow>(TableSet{TableId::parentalLocks}, kListLocks, {playlistId});
}

QCoro::Task<std::vector<ParentalLockRow>> ParentalLocksDao::all()
{
    auto task = db_.select<ParentalLockRow>(kAllLocks);
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::vector<ParentalLockRow>> ParentalLocksDao::watchAll()
{
    return db_.watchRows<ParentalLockRow>(TableSet{TableId::parentalLocks}, kAllLocks);
}

// Unlike lock, this leaves a lock that is already stored as it is, so its current name wins over
// the restored one.
QCoro::Task<qint64> ParentalLocksDao::restore(std::vector<ParentalLocksCompanion> locks)
{
    auto task = db_.insertAll(std::move(locks), InsertMode::orIgnore);
    co_return co_await std::move(task);
}

namespace {
// Works for row types with a playlistId member and keeps the order of the input.
template <typename Row>
std::vector<Row> ofPlaylist(const std::vector<Row> &rows, qint64 playlistId)
{
    std::vector<Row> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out),
                 [playlistId](const Row &r) { return r.playlistId == playlistId; });
    return out;
}
} // namespace

std::vector<FavoriteRow> UserTablesExport::favoritesOf(qint64 playlistId) const
{
    return ofPlaylist(favorites, playlistId);
}

std::vector<ParentalLockRow> UserTablesExport::parentalLocksOf(qint64 playlistId) const
{
    return ofPlaylist(parentalLocks, playlistId);
}

QCoro::Task<UserTablesExport> readUserTablesForExport(CatalogDatabase &db)
{
    // One transaction lets all seven reads see the same state. Without it, a write between two
    // reads could leave favorites in the result whose playlist is absent from it.
    auto task = db.transaction([](SqlConnection &c) {
        UserTablesExport out;
        out.playlists = c.select<PlaylistRow>(QStringLiteral("SELECT * FROM playlists ORDER BY sort, id"));
        out.categories =
            c.select<CategoryRow>(QStringLiteral("SELECT * FROM categories ORDER BY section, user_order, id"));
        // Links with any other manual value are left out of the export.
        out.manualLinks = c.select<EpgMapRow>(QStringLiteral("SELECT * FROM epg_map WHERE manual = 1 ORDER BY rowid"));
        out.epgSources = c.select<EpgSourceRow>(QStringLiteral("SELECT * FROM epg_sources ORDER BY id"));
        out.favorites = c.select<FavoriteRow>(QStringLiteral("SELECT * FROM favorites ORDER BY added_at, id"));
        out.history = c.select<HistoryRow>(QStringLiteral("SELECT * FROM history ORDER BY watched_at DESC, id DESC"));
        out.parentalLocks = c.select<ParentalLockRow>(kAllLocks);
        return out;
    });
    co_return co_await std::move(task);
}

} // namespace torvel
