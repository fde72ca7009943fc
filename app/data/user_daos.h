#pragma once
// The tables of what the user did with a catalog: favorites, watch history
// and parental locks. No catalog sync rewrites them; they go with their
// playlist.

#include "data/catalog_database.h"
#include "data/value_support.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

namespace torvel {

// One favorite as the favorites service hands it on.
struct FavoriteEntry {
    qint64 id = 0;
    qint64 playlistId = 0;
    Section type = Section::live;
    QString itemKey;
    QString name;
    std::optional<QString> image;
    UtcMicros addedAt{};

    // The type text trimmed and compared exactly with the section texts
    // ("Movie" is no section and gives live); cannot fail.
    static FavoriteEntry fromRow(const FavoriteRow &row);
    bool operator==(const FavoriteEntry &) const = default;
};
size_t qHash(const FavoriteEntry &e, size_t seed = 0);

class FavoritesDao {
public:
    explicit FavoritesDao(CatalogDatabase &db) : db_(db) {}
    // Marks an item: a new row, or the item's row with its name and image
    // refreshed and its added time kept.
    QCoro::Task<void> mark(qint64 playlistId, Section type, QString itemKey, QString name, std::optional<QString> image,
                           UtcMicros addedAt);
    // True when a row was removed.
    QCoro::Task<bool> unmark(qint64 playlistId, Section type, QString itemKey);
    QCoro::Task<std::vector<FavoriteEntry>> list(qint64 playlistId, Section type);
    // The playlist's favorites of one kind, oldest first, again after every change.
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watch(qint64 playlistId, Section type);
    // The same, newest first: added_at descending, then id descending.
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchByType(qint64 playlistId, Section type);

private:
    CatalogDatabase &db_;
};

class HistoryDao {
public:
    static constexpr int kKeptRows = 500;
    explicit HistoryDao(CatalogDatabase &db) : db_(db) {}
    // Records a watch of an item (one row per playlist, kind and key; a new
    // write shows the item in continue watching again), then keeps only the
    // playlist's 500 newest rows. Live channels store no position or duration.
    QCoro::Task<void> record(qint64 playlistId, MediaKind type, QString itemKey, std::optional<QString> seriesKey,
                             QString name, std::optional<QString> image, std::optional<qint64> positionMs,
                             std::optional<qint64> durationMs, UtcMicros watchedAt);
    QCoro::Task<bool> hideFromContinueWatching(qint64 playlistId, MediaKind type, QString itemKey);
    // Newest first: watched_at descending, then id descending.
    QCoro::Task<std::vector<HistoryRow>> newestFirst(qint64 playlistId);

    // Deletes every history row of the playlist (resume positions and the
    // continue-watching row go with them); nothing else.
    QCoro::Task<void> clearPlaylist(qint64 playlistId);

    // The trimming statement alone (worker side).
    static qint64 trim(SqlConnection &c, qint64 playlistId, int keep = kKeptRows);
    // The clearing statement alone (worker side, inside a caller's
    // transaction); the rows deleted.
    static qint64 clearPlaylist(SqlConnection &c, qint64 playlistId);

private:
    CatalogDatabase &db_;
};

// A lock as the parental-control service keeps it.
struct ParentalLock {
    qint64 playlistId = 0;
    Section section = Section::live;
    QString categoryExtId;
    QString name;
    // A section text that is none of the three reads as live.
    static ParentalLock fromRow(const ParentalLockRow &row);
    bool operator==(const ParentalLock &) const = default;
};

class ParentalLocksDao {
public:
    explicit ParentalLocksDao(CatalogDatabase &db) : db_(db) {}
    // Locks a category; locking it again refreshes the name in place.
    QCoro::Task<void> lock(qint64 playlistId, Section section, QString categoryExtId, QString name);
    // True when a lock was removed.
    QCoro::Task<bool> unlock(qint64 playlistId, Section section, QString categoryExtId);
    QCoro::Task<std::vector<ParentalLockRow>> list(qint64 playlistId);
    // The playlist's locks in the order first written, again after every change.
    QCoro::AsyncGenerator<std::vector<ParentalLockRow>> watch(qint64 playlistId);
    // Every lock of every playlist, in the order first written; and again after every change.
    QCoro::Task<std::vector<ParentalLockRow>> all();
    QCoro::AsyncGenerator<std::vector<ParentalLockRow>> watchAll();
    // Restored locks: existing ones stay as they are. Returns the rows added.
    QCoro::Task<qint64> restore(std::vector<ParentalLocksCompanion> locks);

private:
    CatalogDatabase &db_;
};

// What a backup export reads of the user's set-up, all in one transaction:
// playlists by sort and id, categories by section, user order and id, the
// guide links set by hand, the guide sources, favorites oldest first
// (added_at, id), history newest first (watched_at, id descending) and the
// parental locks in the order first written.
struct UserTablesExport {
    std::vector<PlaylistRow> playlists;
    std::vector<CategoryRow> categories;
    std::vector<EpgMapRow> manualLinks;
    std::vector<EpgSourceRow> epgSources;
    std::vector<FavoriteRow> favorites;
    std::vector<HistoryRow> history;
    std::vector<ParentalLockRow> parentalLocks;

    // The rows of one playlist, in the order read.
    std::vector<FavoriteRow> favoritesOf(qint64 playlistId) const;
    std::vector<ParentalLockRow> parentalLocksOf(qint64 playlistId) const;
};
QCoro::Task<UserTablesExport> readUserTablesForExport(CatalogDatabase &db);

} // namespace torvel
