/*
 * Writes a planned restore to the database through the connection it is given, in numbered steps.
 * The playlist step fills playlistIds, the map from a backup's uid to a row id, and the steps for
 * categories, links, favorites, history and locks look their playlist up there, so they must come
 * after it. Favorites, history entries and locks whose uid is not in the map are skipped.
 * Favorites and history also read the rows already held first, so that duplicates are settled in
 * memory. The transaction belongs to the caller; nothing is begun or committed here.
 */
#include "backup/restore_apply.h"

#include "data/catalog_tables.h"
#include "data/epg_dao.h"
#include "data/sql_connection.h"
#include "frame/uri.h"
#include "sources/playlists_dao.h"

#include <algorithm>
#include <span>
#include <vector>

namespace torvel {

namespace {

// Builds one comparable text for a favorite or history entry, the same way for database rows and
// for backup entries. The control character 0x1f keeps the three parts apart, so that a part
// ending in some characters cannot be confused with the next part beginning with them.
QString identityOf(qint64 playlistId, const QString &type, const QString &key)
{
    return QString::number(playlistId) + QChar(0x1f) + type + QChar(0x1f) + key;
}

// What step 3 needs to know about a freshly inserted playlist to choose the active one.
struct Inserted {
    bool active = false;
    qint64 id = 0;
    qint64 sort = 0;
};

// Copies the backup's settings into a new row, but takes the uid, the file path and the sort
// position from the plan and the caller. The backup's active flag is not copied: step 3 decides on
// it once all playlists are in.
qint64 insertNewPlaylist(SqlConnection &c, const RestorePlanItem &item, qint64 sort)
{
    const BackupPlaylist &in = item.incoming;
    Playlist p;
    p.uid = item.uid;
    p.kind = in->kind;
    p.name = in->name;
    p.baseUrl = in->server;
    p.username = in->username;
    p.m3uUrl = in->url;
    p.epgUrls = in->epgUrls;
    p.userAgent = in->userAgent;
    p.allowBadCert = in->allowBadCert;
    p.liveFormat = in->liveFormat;
    p.catchupCorrectionH = in->catchupCorrectionH;
    p.catchupStyle = in->catchupStyle;
    p.encoding = in->encoding;
    p.refreshHours = in->refreshHours;
    // The row gets only a reference made from the planned uid, not the password itself. Without a
    // planned password the reference stays unset.
    if (item.password)
        p.passwordRef = QStringLiteral("pw:") + item.uid;
    p.m3uFilePath = item.targetPath;
    p.sort = sort;
    return PlaylistsDao::insertPlaylist(c, p);
}

// Fills only what the device's matched playlist lacks.
void fillMatchedPlaylist(SqlConnection &c, const RestorePlanItem &item)
{
    const Playlist &device = *item.match;
    const BackupPlaylist &in = item.incoming;
    const SqlValue id(device.id);
    // An empty list on the device counts as missing; a list with even one address is kept whole
    // and not merged with the backup's.
    if (device.epgUrls.isEmpty() && !in->epgUrls.isEmpty())
        c.execute(QStringLiteral("UPDATE playlists SET epg_urls = ? WHERE id = ?"), {epgUrlListText(in->epgUrls), id});
    // A user agent of spaces only counts as missing on both sides: it can be filled on the device,
    // but it is not taken from the backup.
    const bool deviceAgentBlank = !device.userAgent || device.userAgent->trimmed().isEmpty();
    if (deviceAgentBlank && in->userAgent && !in->userAgent->trimmed().isEmpty())
        c.execute(QStringLiteral("UPDATE playlists SET user_agent = ? WHERE id = ?"), {*in->userAgent, id});
    // The plan carries a password for a matched playlist only when the device has no non-empty one
    // stored, so this does not redirect a reference that still leads to a password.
    if (item.password)
        c.execute(QStringLiteral("UPDATE playlists SET password_ref = ? WHERE id = ?"),
                  {QStringLiteral("pw:") + item.uid, id});
    // Bytes are planned for a matched playlist only when its own file is missing, so a path that
    // still leads to a file stays.
    if (item.m3uBytes && item.targetPath)
        c.execute(QStringLiteral("UPDATE playlists SET m3u_file_path = ? WHERE id = ?"), {*item.targetPath, id});
}

// Adds the categories that the playlist does not have yet, with their order and hidden flag.
// Categories already in the table are left untouched, even where the backup's preferences differ.
void restoreCategories(SqlConnection &c, qint64 playlistId, const QList<BackupCategory> &categories)
{
    if (categories.isEmpty())
        return;
    QMap<QString, qint64> currentGen;
    for (const PlaylistSectionRow &s : c.select<PlaylistSectionRow>(
             QStringLiteral("SELECT * FROM playlist_sections WHERE playlist_id = ?"), {playlistId}))
        currentGen.insert(s.section, s.curGen);
    // Section and external id together identify a category within the playlist; the same external
    // id may occur in two sections.
    QSet<QString> present;
    for (const CategoryRow &r :
         c.select<CategoryRow>(QStringLiteral("SELECT * FROM categories WHERE playlist_id = ?"), {playlistId}))
        present.insert(r.section + QChar(0x1f) + r.extId);
    std::vector<CategoriesCompanion> rows;
    for (const BackupCategory &cat : categories) {
        const QString section = enumText(cat->section);
        if (present.contains(section + QChar(0x1f) + cat->extId))
            continue;
        auto row = CategoriesCompanion::insert({playlistId, section, cat->extId});
        row.name = cat->name;
        row.userOrder = cat->userOrder;
        row.hidden = cat->hidden;
        // Not visible in the current generation: the next sync decides.
        row.firstSeenGen = currentGen.value(section, 0) + 1;
        // With a current generation of 4 the row gets 5 as first and 0 as last seen, a range that
        // holds no generation. A section without a playlist_sections row counts as generation 0
        // and gives 1 and 0.
        row.lastSeenGen = qint64(0);
        rows.push_back(std::move(row));
    }
    // `present` is not extended in the loop, so a category listed twice in the backup gets this
    // far twice. If the table refuses the second row, orIgnore drops it instead of failing the
    // restore.
    c.insertAll(std::span<const CategoriesCompanion>(rows), InsertMode::orIgnore);
}

// Restores guide links set by hand, one channel at a time. A manual link the playlist already has
// for the channel wins over the backup's.
void restoreManualLinks(SqlConnection &c, qint64 playlistId, const QList<BackupEpgMapping> &links)
{
    for (const BackupEpgMapping &link : links) {
        // An empty guide id cannot be linked; it is skipped like an
        // unusable address rather than failing the whole restore.
        if (!parseHttpUrl(link->source) || link->xmlId.isEmpty())
            continue;
        // Only manual links are counted, so a mapping with manual = 0 does not keep the backup's
        // link out.
        const qint64 manual = c.scalar(QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE playlist_id = ? AND "
                                                      "channel_key = ? AND manual = 1"),
                                       {playlistId, link->channelKey.text()})
                                  .toInt();
        if (manual > 0)
            continue;
        // The link refers to its guide source by id, so the source has to exist first.
        const qint64 sourceId = EpgDao::ensureSource(c, link->source);
        EpgDao::setManualLink(c, playlistId, link->channelKey.text(), sourceId, link->xmlId);
    }
}

} // namespace

// The steps depend on each other's order: clearing precedes every insert, and the map of ids is
// complete before anything that belongs to a playlist is written.
RestoreApplyResult applyRestoreRows(SqlConnection &c, const RestoreApplyInput &input)
{
    RestoreApplyResult result;
    RestoreCounts &counts = result.counts;
    const BackupData &data = input.data;

    // 1. Clear.
    if (input.replace) {
        c.execute(QStringLiteral("DELETE FROM playlists"));
        c.execute(QStringLiteral("DELETE FROM epg_map WHERE manual = 1"));
        c.execute(QStringLiteral("DELETE FROM parental_locks"));
        // Step 5 sets shifts only for sources the backup names. Without this reset the other
        // sources would keep the device's old shift after a replace.
        c.execute(QStringLiteral("UPDATE epg_sources SET shift_min = 0"));
    }

    // 2. Playlists.
    qint64 top = -1;
    for (const Playlist &p : input.existing)
        top = std::max(top, qint64(p.sort));
    QList<Inserted> inserted;
    for (const RestorePlanItem &item : input.plan) {
        if (!item.match) {
            // A replace keeps the backup's own positions. A merge appends after the device's last
            // playlist: with existing positions 0 and 4 the new ones get 5 and 6, and with no
            // existing playlist top is -1 and they start at 0. Matched items do not use up a
            // position, since only inserted ones are counted.
            const qint64 sort = input.replace ? item.incoming->sort : top + 1 + inserted.size();
            const qint64 id = insertNewPlaylist(c, item, sort);
            result.playlistIds.insert(item.incoming->uid, id);
            ++counts.playlistsAdded;
            inserted.append(Inserted{item.incoming->active, id, sort});
            continue;
        }
        // Two incoming playlists may match the same device playlist; both uids then lead to one
        // id. The second has apply false and fills nothing, but its categories, links, favorites
        // and history are still merged.
        result.playlistIds.insert(item.incoming->uid, item.match->id);
        ++counts.playlistsMatched;
        if (item.apply)
            fillMatchedPlaylist(c, item);
    }

    // 3. An active playlist when the inserted ones left none.
    if (!inserted.isEmpty() &&
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM playlists WHERE is_active = 1")).toInt() == 0) {
        // Takes the first inserted playlist that the backup marks active, otherwise the one with
        // the lowest position. This runs only when no row is active, so a merge does not switch
        // away from the playlist in use.
        auto flagged = std::find_if(inserted.begin(), inserted.end(), [](const Inserted &i) { return i.active; });
        if (flagged == inserted.end())
            flagged = std::min_element(inserted.begin(), inserted.end(),
                                       [](const Inserted &a, const Inserted &b) { return a.sort < b.sort; });
        PlaylistsDao::setActivePlaylist(c, flagged->id);
    }

    // 4. Category preferences and manual guide links of every item.
    for (const RestorePlanItem &item : input.plan) {
        // Step 2 entered an id for each item of the plan, so this lookup finds one.
        const qint64 id = result.playlistIds.value(item.incoming->uid);
        restoreCategories(c, id, item.incoming->categories);
        restoreManualLinks(c, id, item.incoming->epgMap);
    }

    // 5. Guide-source shifts.
    for (const BackupEpgSource &source : data->epgSources) {
        if (!parseHttpUrl(source->url))
            continue;
        // Limits the shift to 1440 either way: 2000 is stored as 1440 and -3000 as -1440.
        const qint64 shift = std::clamp<qint64>(source->shiftMin, -1440, 1440);
        // A source not yet in the table is created with the backup's shift in both modes. One that
        // is there keeps its shift in a merge and takes the backup's in a replace.
        const auto found = EpgDao::sourceByUrl(c, source->url);
        if (!found)
            EpgDao::setShiftMin(c, EpgDao::ensureSource(c, source->url), shift);
        else if (input.replace)
            EpgDao::setShiftMin(c, found->id, shift);
    }

    // The playlists this restore touches. Favorites and history of other device playlists cannot
    // collide with the backup's entries and are left out of the comparison.
    const QSet<qint64> ids(result.playlistIds.cbegin(), result.playlistIds.cend());

    // 6. Favorites.
    QSet<QString> favorites;
    for (const FavoriteRow &f : c.select<FavoriteRow>(QStringLiteral("SELECT * FROM favorites"))) {
        if (ids.contains(f.playlistId))
            favorites.insert(identityOf(f.playlistId, f.type, f.itemKey));
    }
    std::vector<FavoritesCompanion> newFavorites;
    for (const BackupFavorite &f : data->favorites) {
        const auto id = result.playlistIds.constFind(f->playlist);
        if (id == result.playlistIds.constEnd())
            continue;
        const QString identity = identityOf(*id, enumText(f->type), f->key.text());
        if (favorites.contains(identity))
            continue;
        // Recording the identity at once also catches repeats inside the backup, including the
        // same favorite arriving through two incoming playlists that share one id. The first entry
        // is the one kept.
        favorites.insert(identity);
        auto row = FavoritesCompanion::insert({*id, enumText(f->type), f->key.text(), storedMicros(f->addedAt)});
        row.name = f->name;
        row.image = f->image;
        newFavorites.push_back(std::move(row));
    }
    counts.favoritesAdded = c.insertAll(std::span<const FavoritesCompanion>(newFavorites));

    // 7. History: the newer entry wins, then at most 500 per playlist.
    if (!data->history.isEmpty()) {
        struct Held {
            qint64 id = 0;
            qint64 watchedAt = 0;
        };
        // The newest known entry per identity. It starts with the database rows and is updated as
        // entries are written, so later backup entries are compared with earlier ones too.
        QHash<QString, Held> held;
        for (const HistoryRow &h : c.select<HistoryRow>(QStringLiteral("SELECT * FROM history"))) {
            if (ids.contains(h.playlistId))
                held.insert(identityOf(h.playlistId, h.type, h.itemKey), Held{h.id, h.watchedAt});
        }
        QSet<qint64> written;
        QSet<qint64> touched;
        for (const BackupHistory &h : data->history) {
            const auto id = result.playlistIds.constFind(h->playlist);
            if (id == result.playlistIds.constEnd())
                continue;
            // Converted to the stored form first, so that it can be compared directly with the
            // watched_at column.
            const qint64 w = storedMicros(h->watchedAt);
            const bool live = h->type == MediaKind::live;
            // Live entries carry no position. For the others a negative position becomes 0, so -50
            // is stored as 0.
            const std::optional<qint64> position =
                live || !h->positionMs ? std::nullopt : std::optional<qint64>(std::max<qint64>(0, *h->positionMs));
            // Unlike a position, a negative duration is dropped rather than raised to 0.
            const std::optional<qint64> duration =
                live || !h->durationMs || *h->durationMs < 0 ? std::nullopt : h->durationMs;
            const std::optional<QString> seriesKey =
                h->seriesKey ? std::optional<QString>(h->seriesKey->text()) : std::nullopt;
            const QString type = enumText(h->type);
            const QString identity = identityOf(*id, type, h->key.text());
            const auto existing = held.constFind(identity);
            // On equal times the held entry stays: with 100 held, a backup entry at 100 is skipped
            // and one at 101 replaces it.
            if (existing != held.constEnd() && existing->watchedAt >= w)
                continue;
            qint64 rowId = 0;
            if (existing == held.constEnd()) {
                auto row = HistoryCompanion::insert({*id, type, h->key.text(), w});
                row.seriesKey = seriesKey;
                row.name = h->name;
                row.image = h->image;
                row.positionMs = position;
                row.durationMs = duration;
                row.hiddenFromCw = h->hiddenFromCw;
                rowId = c.insert(row);
            } else {
                // The update keeps the row and its id, so one identity does not end up with two
                // rows.
                rowId = existing->id;
                c.execute(QStringLiteral("UPDATE history SET series_key = ?, name = ?, image = ?, position_ms = ?, "
                                         "duration_ms = ?, watched_at = ?, hidden_from_cw = ? WHERE id = ?"),
                          {seriesKey, h->name, h->image, position, duration, w, h->hiddenFromCw, rowId});
            }
            // This may invalidate `existing`, so it comes after the last use of that iterator. For
            // one new item with backup times 10, 30 and 20, the first is inserted, the second
            // updates the same row and the third is skipped; `written` then holds a single id.
            held.insert(identity, Held{rowId, w});
            written.insert(rowId);
            touched.insert(*id);
        }
        // Trims only playlists that received an entry. The device's own rows compete on equal
        // terms: 498 held and 5 inserted make 503, and the 3 oldest go, whichever side they came
        // from. The higher id wins between equal times.
        for (const qint64 p : touched) {
            c.execute(QStringLiteral("DELETE FROM history WHERE playlist_id = ? AND id NOT IN (SELECT id FROM history "
                                     "WHERE playlist_id = ? ORDER BY watched_at DESC, id DESC LIMIT ?)"),
                      {p, p, kRestoreHistoryPerPlaylist});
        }
        // Counting waits until after the trim, because an entry written above may have been
        // deleted again as too old. Only rows that are still there count as restored.
        const QList<qint64> writtenIds(written.cbegin(), written.cend());
        // Works in groups so that a statement binds at most 500 ids: 1200 ids are counted as 500,
        // 500 and 200.
        for (qsizetype at = 0; at < writtenIds.size(); at += 500) {
            const QList<qint64> chunk = writtenIds.mid(at, 500);
            SqlArgs args(chunk.cbegin(), chunk.cend());
            QString marks = QStringLiteral("?");
            for (qsizetype i = 1; i < chunk.size(); ++i)
                marks += QStringLiteral(",?");
            counts.historyRestored +=
                c.scalar(QStringLiteral("SELECT COUNT(*) FROM history WHERE id IN (") + marks + u')', args).toInt();
        }
    }

    // 8. Parental locks, in both modes.
    std::vector<ParentalLocksCompanion> locks;
    for (const BackupLock &lock : data->parental->locks) {
        const auto id = result.playlistIds.constFind(lock->playlist);
        if (id == result.playlistIds.constEnd())
            continue;
        auto row = ParentalLocksCompanion::insert({*id, enumText(lock->section), lock->extId});
        row.name = lock->name;
        locks.push_back(std::move(row));
    }
    // With orIgnore, a lock that conflicts with one already in the table is skipped instead of
    // ending the restore.
    c.insertAll(std::span<const ParentalLocksCompanion>(locks), InsertMode::orIgnore);

    // 11. What a replace removed.
    if (input.replace) {
        // Compares the uids the plan ends up with, not the backup's raw ones. With a and b on the
        // device and b and c in the plan, only a is reported, as b exists again after the replace.
        QSet<QString> kept;
        for (const RestorePlanItem &item : input.plan)
            kept.insert(item.uid);
        for (const Playlist &p : input.existing) {
            if (!kept.contains(p.uid))
                counts.removedUids.insert(p.uid);
        }
    }
    return result;
}

} // namespace torvel
