/*
 * Converts catalog and lock rows into the values parental control works with, and streams a
 * playlist's locks. Rows become ParentalLock values, which are then grouped into a map by section.
 * Each stage yields once for every list it receives from the one before.
 */
#include "parental/category_locks.h"

#include "data/catalog_database.h"
#include "data/catalog_values.h"

namespace torvel {

LockableCategory LockableCategory::fromCategory(const Category &c)
{
    return {c->playlistId, c->section, c->id, c->extId, c->name, c->isAdult};
}

LockableCategory LockableCategory::fromRow(const CategoryRow &row)
{
    return {row.playlistId, parseSection(row.section).value_or(Section::live), row.id, row.extId, row.name,
            row.isAdult};
}

size_t qHash(const LockKey &key, size_t seed)
{
    // Hashes the same three fields that operator== compares, so equal keys hash alike.
    return qHashMulti(seed, key.categoryExtId, key.playlistId, static_cast<int>(key.section));
}

QSet<LockKey> lockKeysOf(const std::vector<ParentalLockRow> &rows)
{
    QSet<LockKey> keys;
    keys.reserve(qsizetype(rows.size()));
    for (const ParentalLockRow &row : rows)
        keys.insert(LockKey::of(ParentalLock::fromRow(row)));
    return keys;
}

QString toString(const ParentalLock &lock)
{
    return QStringLiteral("ParentalLock(%1/%2, playlist %3)")
        .arg(storedText(lock.section), lock.categoryExtId)
        .arg(lock.playlistId);
}

QCoro::AsyncGenerator<std::vector<ParentalLock>> watchLocksByPlaylist(CatalogDatabase &db, qint64 playlistId)
{
    // Lives in the coroutine's frame, as long as the stream it made; db must outlive both.
    ParentalLocksDao dao(db);
    auto rows = dao.watch(playlistId);
    QCORO_FOREACH(const std::vector<ParentalLockRow> &list, rows)
    {
        std::vector<ParentalLock> locks;
        locks.reserve(list.size());
        for (const ParentalLockRow &row : list)
            locks.push_back(ParentalLock::fromRow(row));
        co_yield locks;
    }
}

LockedExtIdsBySection lockedExtIdsBySection(const std::vector<ParentalLock> &locks)
{
    LockedExtIdsBySection map;
    for (const ParentalLock &lock : locks) {
        // Creates the section's entry on its first lock. A repeated id keeps its first place: 7,
        // 9, 7 gives 7, 9. The playlist isn't looked at, so pass the locks of one playlist.
        QStringList &ids = map[lock.section];
        if (!ids.contains(lock.categoryExtId))
            ids.append(lock.categoryExtId);
    }
    return map;
}

QCoro::AsyncGenerator<LockedExtIdsBySection> watchLockedExtIdsBySection(CatalogDatabase &db, qint64 playlistId)
{
    auto locks = watchLocksByPlaylist(db, playlistId);
    QCORO_FOREACH(const std::vector<ParentalLock> &list, locks) { co_yield lockedExtIdsBySection(list); }
}

} // namespace torvel
