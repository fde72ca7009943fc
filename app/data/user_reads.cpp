/*
 * Reads and changes the user's favorites: changes, including the check inside toggle, go through
 * writer_, and the other reads and the watches go through reader_. A list row joins a favorite to
 * the catalog item with the same playlist and key in the generation that playlist_sections names
 * as current, so it carries the stored name and image next to the current ones, or only the stored
 * ones when no such item exists. The watches keep their statement and arguments in a lambda that
 * outlives the call, so a changed ParentalFilter needs a new watch. Arguments bind to placeholders
 * by position; change a statement and its argument list together.
 */
#include "data/user_reads.h"

#include "data/read_support.h"

namespace torvel {

namespace {
// Takes the same three arguments in the same order as kFavoriteRemove, which lets toggle use one
// argument list for both.
const QString kFavoriteExists =
    QStringLiteral("SELECT id FROM favorites WHERE playlist_id = ? AND type = ? AND item_key = ? LIMIT 1");
const QString kFavoriteRemove =
    QStringLiteral("DELETE FROM favorites WHERE playlist_id = ? AND type = ? AND item_key = ?");
// The conflict target needs a unique key over these three columns. On a conflict added_at is left
// alone, so an item marked again keeps its place in the lists, while the image is overwritten even
// when the new one is NULL.
const QString kFavoriteUpsert = QStringLiteral(
    "INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES (?, ?, ?, ?, ?, ?) "
    "ON CONFLICT(playlist_id, type, item_key) DO UPDATE SET name = excluded.name, image = excluded.image");

// The live filter over the channel id column `id`.
QString liveFilter(const ParentalFilter &f, const QString &id)
{
    // A constant true term, because the callers put this text directly after an AND.
    if (!f.active)
        return QStringLiteral("1");
    // With the filter active, a favorite without a current channel is hidden, even when no
    // category is excluded: its categories cannot be checked.
    QString sql = id + QStringLiteral(" IS NOT NULL AND ");
    if (f.excluded.empty())
        return sql + QStringLiteral("1");
    // A channel can belong to several categories, and one excluded category is enough to hide it.
    // With 3 and 7 excluded, a channel in 2 and 7 is dropped and a channel in 2 alone stays.
    return sql + QStringLiteral("NOT EXISTS (SELECT 1 FROM channel_categories cc WHERE cc.channel_id = ") + id +
           QStringLiteral(" AND cc.category_id IN (") + reads::joinIds(f.excluded) + QStringLiteral("))");
}

// Reads the columns by the aliases that favoriteListSql gives them, so an alias has to change in
// both places. The section comes from the caller, since the statement does not select it.
FavoriteListEntry favoriteListEntry(const ResultRow &row, Section section)
{
    FavoriteListEntry e;
    e.id = reads::optInt(row, "id").value_or(0);
    e.type = section;
    e.itemKey = reads::optText(row, "item_key").value_or(QString());
    e.fallbackName = reads::optText(row, "fallback_name").value_or(QString());
    e.fallbackImage = reads::optText(row, "fallback_image");
    e.addedAt = reads::clampedUtc(reads::optInt(row, "added_at").value_or(0));
    e.curName = reads::optText(row, "cur_name");
    e.curImage = reads::optText(row, "cur_image");
    e.number = reads::optInt(row, "number");
    e.year = reads::optInt(row, "year");
    e.rating = reads::optFiniteReal(row, "rating");
    if (const auto itemAdded = reads::optInt(row, "item_added_at"))
        e.itemAddedAt = reads::clampedUtc(*itemAdded);
    // Taken from the joined row's id and not from its name or image, so an item that merely lacks
    // one of those is not counted as an orphan.
    e.isOrphan = row.value(QStringLiteral("cur_id")).isNull();
    return e;
}
} // namespace

// The result has three placeholders to bind, in this order: section text, playlist id, section
// text again. The section picks the catalog table, and columns that table does not supply are
// selected as NULL so that the result has the same column names for each section.
QString favoriteListSql(Section section, const ParentalFilter &filter)
{
    QString columns, join;
    switch (section) {
    case Section::live:
        columns = QStringLiteral(
            "t.logo AS cur_image, t.number AS number, NULL AS year, NULL AS rating, NULL AS item_added_at");
        // The generation test stands in the ON clause so that a failed match leaves the favorite
        // in the result with NULL item columns; in the WHERE clause it would drop the row. If the
        // section has no playlist_sections row, cur_gen is NULL, nothing matches and the favorites
        // come out as orphans.
        join = QStringLiteral("LEFT JOIN channels t ON t.playlist_id = f.playlist_id AND t.key = f.item_key AND "
                              "t.gen = ps.cur_gen ");
        break;
    case Section::movie:
        columns = QStringLiteral("t.poster AS cur_image, NULL AS number, t.year AS year, t.rating AS rating, "
                                 "t.added_at AS item_added_at");
        join = QStringLiteral("LEFT JOIN movies t ON t.playlist_id = f.playlist_id AND t.key = f.item_key AND "
                              "t.gen = ps.cur_gen ");
        break;
    case Section::series:
        columns = QStringLiteral("t.cover AS cur_image, NULL AS number, t.year AS year, t.rating AS rating, "
                                 "t.added_at AS item_added_at");
        join = QStringLiteral("LEFT JOIN series t ON t.playlist_id = f.playlist_id AND t.key = f.item_key AND "
                              "t.gen = ps.cur_gen ");
        break;
    }
    // Channels are filtered through the channel_categories link table, whereas movies and series
    // carry a single category_id on their own row. Either way an active filter also hides orphans.
    QString where;
    if (section == Section::live)
        where = liveFilter(filter, QStringLiteral("t.id"));
    else if (!filter.active)
        where = QStringLiteral("1");
    else
        where = QStringLiteral("t.id IS NOT NULL AND ") +
                reads::categoryClause(filter.excluded, QStringLiteral("t.category_id"));
    // The id breaks ties between favorites added in the same microsecond, which keeps the order
    // stable from one run to the next.
    return QStringLiteral("SELECT f.id AS id, f.item_key AS item_key, f.name AS fallback_name, f.image AS "
                          "fallback_image, f.added_at AS added_at, t.id AS cur_id, t.name AS cur_name, ") +
           columns +
           QStringLiteral(" FROM favorites f LEFT JOIN playlist_sections ps ON ps.playlist_id = f.playlist_id AND "
                          "ps.section = ? ") +
           join + QStringLiteral("WHERE f.playlist_id = ? AND f.type = ? AND ") + where +
           QStringLiteral(" ORDER BY f.added_at DESC, f.id DESC");
}

// Check and write share one transaction, so no other write can come between them and the returned
// state matches what was stored.
QCoro::Task<bool> FavoritesRepository::toggle(std::optional<QString> image, QString itemKey, QString name,
                                              qint64 playlistId, Section section)
{
    const qint64 at = storedMicros(now_());
    // Captures copies, so the work does not depend on this call's parameters while it runs.
    auto task = writer_.transaction([=](SqlConnection &c) {
        const SqlArgs key{playlistId, storedText(section), itemKey};
        if (!c.execute(kFavoriteExists, key).rows.empty()) {
            c.executeWrite(kFavoriteRemove, key);
            return false;
        }
        c.executeWrite(kFavoriteUpsert, {playlistId, storedText(section), itemKey, name, image, at});
        return true;
    });
    co_return co_await std::move(task);
}

// Unlike toggle, calling this twice leaves the item a favorite; the second call only refreshes
// name and image.
QCoro::Task<void> FavoritesRepository::add(std::optional<QString> image, QString itemKey, QString name,
                                           qint64 playlistId, Section section)
{
    auto task =
        writer_.execute(kFavoriteUpsert, {playlistId, storedText(section), itemKey, name, image, storedMicros(now_())});
    co_await std::move(task);
}

QCoro::Task<bool> FavoritesRepository::isFavorite(qint64 playlistId, Section section, QString itemKey)
{
    auto task = reader_.execute(kFavoriteExists, {playlistId, storedText(section), itemKey});
    co_return !(co_await std::move(task)).rows.empty();
}

// Depends on the favorites table alone, since the check never looks at the catalog.
QCoro::AsyncGenerator<bool> FavoritesRepository::watchIsFavorite(qint64 playlistId, Section section, QString itemKey)
{
    const SqlArgs args{playlistId, storedText(section), std::move(itemKey)};
    return reader_.watch<bool>(TableSet{TableId::favorites},
                               [args](SqlConnection &c) { return !c.execute(kFavoriteExists, args).rows.empty(); });
}

QCoro::Task<bool> FavoritesRepository::remove(qint64 playlistId, Section section, QString itemKey)
{
    auto task = writer_.run([args = SqlArgs{playlistId, storedText(section), itemKey}](SqlConnection &c) {
        // The count of deleted rows tells whether the item was a favorite; removing one that is
        // not there gives false.
        return c.executeWrite(kFavoriteRemove, args) > 0;
    });
    co_return co_await std::move(task);
}

QCoro::AsyncGenerator<std::vector<FavoriteListEntry>> FavoritesRepository::watchList(qint64 playlistId, Section section,
                                                                                     ParentalFilter filter)
{
    const QString sql = favoriteListSql(section, filter);
    const SqlArgs args{storedText(section), playlistId, storedText(section)};
    // The same set serves all sections, so a change to movies also reruns a live list.
    // playlistSections is needed because a new cur_gen changes which items match, and
    // channelCategories because the live filter reads it.
    const TableSet tables{TableId::favorites, TableId::channels,         TableId::movies,
                          TableId::series,    TableId::playlistSections, TableId::channelCategories};
    return reader_.watch<std::vector<FavoriteListEntry>>(tables, [sql, args, section](SqlConnection &c) {
        std::vector<FavoriteListEntry> out;
        for (const ResultRow &row : c.execute(sql, args).rows)
            out.push_back(favoriteListEntry(row, section));
        return out;
    });
}

// The section is written into the statement as 'live', so only the playlist and the limit are
// bound. LIMIT applies after the parental filter: hidden channels do not use up places, and a
// limit of 10 still gives ten entries when enough visible ones exist.
QCoro::AsyncGenerator<std::vector<FavoriteChannelEntry>>
FavoritesRepository::watchChannels(qint64 limit, qint64 playlistId, ParentalFilter filter)
{
    const QString sql =
        QStringLiteral(
            "SELECT f.item_key AS item_key, f.name AS fallback_name, f.image AS fallback_image, f.added_at "
            "AS added_at, c.key AS channel_key, c.name AS channel_name, c.logo AS channel_logo, c.number AS "
            "channel_number FROM favorites f LEFT JOIN playlist_sections ps ON ps.playlist_id = "
            "f.playlist_id AND ps.section = 'live' LEFT JOIN channels c ON c.playlist_id = f.playlist_id "
            "AND c.key = f.item_key AND c.gen = ps.cur_gen WHERE f.playlist_id = ? AND f.type = 'live' AND ") +
        liveFilter(filter, QStringLiteral("c.id")) + QStringLiteral(" ORDER BY f.added_at DESC, f.id DESC LIMIT ?");
    const SqlArgs args{playlistId, limit};
    const TableSet tables{TableId::favorites, TableId::channels, TableId::playlistSections, TableId::channelCategories};
    return reader_.watch<std::vector<FavoriteChannelEntry>>(tables, [sql, args](SqlConnection &c) {
        std::vector<FavoriteChannelEntry> out;
        // Filled by position, so the order must follow the fields of FavoriteChannelEntry; several
        // neighbors share a type, and a swap would still compile.
        for (const ResultRow &row : c.execute(sql, args).rows)
            out.push_back({reads::optText(row, "item_key").value_or(QString()),
                           reads::optText(row, "fallback_name").value_or(QString()),
                           reads::optText(row, "fallback_image"), reads::optText(row, "channel_key"),
                           reads::optText(row, "channel_name"), reads::optText(row, "channel_logo"),
                           reads::optInt(row, "channel_number")});
        return out;
    });
}

// Gives the stored favorites without current item data, and takes no parental filter.
QCoro::AsyncGenerator<std::vector<FavoriteEntry>> FavoritesRepository::watchFavoriteItems(qint64 playlistId,
                                                                                          Section section)
{
    return FavoritesDao(reader_).watchByType(playlistId, section);
}

// Takes no parental filter, so keys of channels hidden elsewhere are included. Refreshing a
// favorite's name or image reruns the query but yields an equal set.
QCoro::AsyncGenerator<QSet<QString>> FavoritesRepository::watchLiveFavoriteKeys(qint64 playlistId)
{
    const SqlArgs args{playlistId, storedText(Section::live)};
    // The set is the watch's value, so an unchanged set is not delivered again.
    return reader_.watch<QSet<QString>>(TableSet{TableId::favorites}, [args](SqlConnection &c) {
        QSet<QString> keys;
        for (const ResultRow &row :
             c.execute(QStringLiteral("SELECT item_key FROM favorites WHERE playlist_id = ? AND type = ?"), args).rows)
            keys.insert(row.at(0).toText());
        return keys;
    });
}

} // namespace torvel
