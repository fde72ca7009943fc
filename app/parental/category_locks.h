#pragma once
// Category locks as parental control sees them: the category, the key of its
// lock, and the streams over the locks table.
//
// A lock is identified by the provider's category id within a playlist and
// section, so it survives catalog refreshes that give the category a new row
// id; a temporary unlock is identified by the row id.

#include "data/catalog_tables.h"
#include "data/user_daos.h"

#include <QCoroAsyncGenerator>
#include <QSet>
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

namespace torvel {

class CatalogDatabase;
// Declared only: catalog_values.h and the player's types cannot meet in one
// file (the moc compilation includes every Q_OBJECT header together).
class Category;

struct LockableCategory {
    qint64 playlistId = 0;
    Section section = Section::live;
    qint64 categoryId = 0; // the catalog row id
    QString categoryExtId;
    QString name;
    bool isAdult = false; // the catalog's adult flag

    static LockableCategory fromCategory(const Category &category);
    // A section text that is none of the three reads as live.
    static LockableCategory fromRow(const CategoryRow &row);
    bool operator==(const LockableCategory &) const = default;
};

struct LockKey {
    QString categoryExtId;
    qint64 playlistId = 0;
    Section section = Section::live;

    static LockKey of(const LockableCategory &category)
    {
        return {category.categoryExtId, category.playlistId, category.section};
    }
    static LockKey of(const ParentalLock &lock) { return {lock.categoryExtId, lock.playlistId, lock.section}; }
    bool operator==(const LockKey &) const = default;
};
size_t qHash(const LockKey &key, size_t seed = 0);

// The keys of lock rows (section texts that name no section read as live).
QSet<LockKey> lockKeysOf(const std::vector<ParentalLockRow> &rows);

// "ParentalLock(live/7, playlist 1)".
QString toString(const ParentalLock &lock);

// The playlist's locks in the order made, again after every change of the table.
QCoro::AsyncGenerator<std::vector<ParentalLock>> watchLocksByPlaylist(CatalogDatabase &db, qint64 playlistId);

// Per section, the locked category ext ids in the order the locks were made;
// sections without locks are absent.
using LockedExtIdsBySection = std::map<Section, QStringList>;
LockedExtIdsBySection lockedExtIdsBySection(const std::vector<ParentalLock> &locks);
// The map of every list of watchLocksByPlaylist.
QCoro::AsyncGenerator<LockedExtIdsBySection> watchLockedExtIdsBySection(CatalogDatabase &db, qint64 playlistId);

} // namespace torvel
