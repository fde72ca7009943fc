/*
 * Writes playback history and reads it back as one-shot queries and as watched queries. The
 * repository sends writes through writer_ and reads through reader_, and both kinds of read turn
 * database rows into entry values with the helpers at the top. Positions and durations are stored
 * in milliseconds and handed in or out as Micros where the interface uses that type. The recorder
 * sits in front of the repository: it fetches one for each call and turns a missing repository or
 * any exception into a plain false or none. The disabled recorder gives those same answers without
 * touching a database.
 */
#include "data/history_reads.h"

#include "data/database_error.h"
#include "data/read_support.h"
#include "data/user_daos.h"

namespace torvel {

namespace {
// Used by the one-shot lookup and by the movie progress watch, so both select by the same three
// values, bound in the order playlist, type, item key.
const QString kEntrySql =
    QStringLiteral("SELECT * FROM history WHERE playlist_id = ? AND type = ? AND item_key = ? LIMIT 1");

std::vector<HistoryEntry> entries(const std::vector<HistoryRow> &rows)
{
    std::vector<HistoryEntry> out;
    out.reserve(rows.size());
    for (const HistoryRow &r : rows)
        out.push_back(HistoryEntry::fromRow(r));
    return out;
}

// Columns are looked up by name, so these names must match the aliases in continueWatchingSql.
// Missing text that the entry needs becomes an empty string, while the joined movie, series and
// episode columns stay optional because their rows may not exist.
ContinueWatchingEntry continueEntry(const ResultRow &row)
{
    ContinueWatchingEntry e;
    e.playlistId = reads::optInt(row, "playlist_id").value_or(0);
    // A null or unrecognised type falls back to movie instead of failing the whole list.
    e.type = parseMediaKind(reads::optText(row, "type").value_or(QString())).value_or(MediaKind::movie);
    e.itemKey = reads::optText(row, "item_key").value_or(QString());
    e.seriesKey = reads::optText(row, "series_key");
    e.name = reads::optText(row, "name").value_or(QString());
    e.image = reads::optText(row, "image");
    e.positionMs = reads::optInt(row, "position_ms");
    e.durationMs = reads::optInt(row, "duration_ms");
    e.movieName = reads::optText(row, "movie_name");
    e.moviePoster = reads::optText(row, "movie_poster");
    e.seriesName = reads::optText(row, "series_name");
    e.seriesCover = reads::optText(row, "series_cover");
    e.episodeImage = reads::optText(row, "episode_image");
    return e;
}
} // namespace

// The values are positional, so their order must follow the fields of HistoryEntry. An
// unrecognised stored type reads as movie.
HistoryEntry HistoryEntry::fromRow(const HistoryRow &row)
{
    return {row.id,
            row.playlistId,
            parseMediaKind(row.type).value_or(MediaKind::movie),
            row.itemKey,
            row.seriesKey,
            row.name,
            row.image,
            row.positionMs,
            row.durationMs,
            reads::clampedUtc(row.watchedAt),
            row.hiddenFromCw};
}

QString HistoryEntry::toString() const
{
    return QStringLiteral("HistoryEntry(") + QString::number(id) + QStringLiteral(", ") + storedText(type) +
           QLatin1Char('/') + itemKey + QStringLiteral(", position: ") +
           (positionMs ? QString::number(*positionMs) : QStringLiteral("null")) + QStringLiteral(", watchedAt: ") +
           utcTimeText(watchedAt) + QLatin1Char(')');
}

// The left joins match only the current generation of movies and series, so a history row whose
// title has gone still comes back, with null names and posters. An episode with a series key is
// listed only if it is the most recently watched one of that series. That inner select ignores
// progress and the hidden flag, so when the latest episode is finished or hidden the whole series
// drops out; an older, half-watched episode does not take its place. Example: with a duration of
// 100000 ms, position 95000 stays and 95001 goes. An unknown or non-positive duration never counts
// as finished.
QString continueWatchingSql(const ParentalFilter &filter)
{
    // Past 95 % an item counts as finished; exactly 95 % is still listed.
    QString sql = QStringLiteral(
        "SELECT h.id AS history_id, h.playlist_id AS playlist_id, h.type AS type, h.item_key AS item_key, "
        "h.series_key AS series_key, h.name AS name, h.image AS image, h.position_ms AS position_ms, "
        "h.duration_ms AS duration_ms, h.watched_at AS watched_at, m.name AS movie_name, m.poster AS movie_poster, "
        "s.name AS series_name, s.cover AS series_cover, (SELECT e.image FROM episodes e WHERE e.playlist_id = "
        "h.playlist_id AND e.series_key = h.series_key AND e.key = h.item_key AND e.image IS NOT NULL AND "
        "TRIM(e.image) <> '' ORDER BY e.id DESC LIMIT 1) AS episode_image, CASE WHEN h.type = ? THEN m.id IS NULL "
        "ELSE s.id IS NULL END AS is_orphan FROM history h LEFT JOIN playlist_sections psm ON psm.playlist_id = "
        "h.playlist_id AND psm.section = 'movie' LEFT JOIN movies m ON m.playlist_id = h.playlist_id AND m.key = "
        "h.item_key AND m.gen = psm.cur_gen LEFT JOIN playlist_sections pss ON pss.playlist_id = h.playlist_id AND "
        "pss.section = 'series' LEFT JOIN series s ON s.playlist_id = h.playlist_id AND s.key = h.series_key AND "
        "s.gen = pss.cur_gen WHERE h.playlist_id = ? AND h.type IN (?, ?) AND h.hidden_from_cw = 0 AND "
        "h.position_ms > 0 AND (h.duration_ms IS NULL OR h.duration_ms <= 0 OR h.position_ms * 100 <= "
        "h.duration_ms * 95) AND (h.type = ? OR h.series_key IS NULL OR h.id = (SELECT h2.id FROM history h2 WHERE "
        "h2.playlist_id = h.playlist_id AND h2.type = ? AND h2.series_key = h.series_key ORDER BY h2.watched_at "
        "DESC, h2.id DESC LIMIT 1)) AND ");
    // The text so far ends in AND, so a condition must follow even when there is no filter. With
    // the filter active, a row must also have its movie or series in the current generation, since
    // without it there is no category to check; such orphans are listed only when the filter is
    // off.
    if (!filter.active)
        sql += QStringLiteral("1");
    else
        sql += QStringLiteral("((h.type = 'movie' AND m.id IS NOT NULL AND ") +
               reads::categoryClause(filter.excluded, QStringLiteral("m.category_id")) +
               QStringLiteral(") OR (h.type = 'episode' AND s.id IS NOT NULL AND ") +
               reads::categoryClause(filter.excluded, QStringLiteral("s.category_id")) + QStringLiteral("))");
    // The id breaks ties between equal watch times, which keeps the order stable and matches the
    // tie-break of the inner select.
    return sql + QStringLiteral(" ORDER BY h.watched_at DESC, h.id DESC LIMIT ?");
}

QCoro::Task<void> HistoryRepository::record(std::optional<Micros> duration, std::optional<QString> image,
                                            QString itemKey, QString name, qint64 playlistId, Micros position,
                                            std::optional<QString> seriesKey, MediaKind kind)
{
    // Live channels have no position or duration and go through recordLive. As this is a
    // coroutine, the caller sees the error when it awaits the task.
    if (kind == MediaKind::live)
        throw DatabaseError(DatabaseErrorKind::argument,
                            QStringLiteral("type: use recordLive (") + toString(kind) + QLatin1Char(')'));
    // Microseconds become whole milliseconds with the rest cut off, so 1999 is stored as 1. A
    // negative position becomes 0, and continue watching skips rows at 0.
    const qint64 positionMs = position.count() < 0 ? 0 : position.count() / 1000;
    // A missing or negative duration is passed on as none, which continue watching treats as
    // unknown length.
    std::optional<qint64> durationMs;
    if (duration && duration->count() >= 0)
        durationMs = duration->count() / 1000;
    auto task =
        HistoryDao(writer_).record(playlistId, kind, itemKey, seriesKey, name, image, positionMs, durationMs, now_());
    co_await std::move(task);
}

QCoro::Task<void> HistoryRepository::recordLive(std::optional<QString> image, QString itemKey, QString name,
                                                qint64 playlistId)
{
    auto task = HistoryDao(writer_).record(playlistId, MediaKind::live, itemKey, std::nullopt, name, image,
                                           std::nullopt, std::nullopt, now_());
    co_await std::move(task);
}

QCoro::Task<std::optional<HistoryEntry>> HistoryRepository::entry(qint64 playlistId, MediaKind kind, QString itemKey)
{
    auto task = reader_.select<HistoryRow>(kEntrySql, {playlistId, storedText(kind), itemKey});
    const auto rows = co_await std::move(task);
    if (rows.empty())
        co_return std::nullopt;
    co_return HistoryEntry::fromRow(rows.front());
}

namespace {
const QString kRecentLiveSql = QStringLiteral("SELECT * FROM history WHERE playlist_id = ? AND type = ? "
                                              "ORDER BY watched_at DESC, id DESC LIMIT ?");
}

QCoro::Task<std::vector<HistoryEntry>> HistoryRepository::recentChannels(qint64 playlistId)
{
    // At most the two latest live rows, newest first; the result is shorter when fewer exist.
    auto task = reader_.select<HistoryRow>(kRecentLiveSql, {playlistId, QStringLiteral("live"), qint64(2)});
    co_return entries(co_await std::move(task));
}

QCoro::AsyncGenerator<std::vector<HistoryEntry>> HistoryRepository::watchRecentLive(qint64 playlistId)
{
    // The lambda copies the arguments because the query runs after this function has returned.
    const SqlArgs args{playlistId, QStringLiteral("live"), kRecentLiveLimit};
    return reader_.watch<std::vector<HistoryEntry>>(TableSet{TableId::history}, [args](SqlConnection &c) {
        return entries(c.select<HistoryRow>(kRecentLiveSql, args));
    });
}

QCoro::Task<void> HistoryRepository::hideFromContinueWatching(qint64 playlistId, MediaKind kind, QString itemKey)
{
    auto task = HistoryDao(writer_).hideFromContinueWatching(playlistId, kind, itemKey);
    co_await std::move(task);
}

QCoro::Task<void> HistoryRepository::clearPlaylist(qint64 playlistId)
{
    // Removes rows of every type, live ones included, and leaves other playlists alone.
    auto task = writer_.execute(QStringLiteral("DELETE FROM history WHERE playlist_id = ?"), {playlistId});
    co_await std::move(task);
}

QCoro::AsyncGenerator<std::optional<HistoryEntry>> HistoryRepository::watchMovieProgress(qint64 playlistId,
                                                                                         QString movieKey)
{
    const SqlArgs args{playlistId, QStringLiteral("movie"), movieKey};
    return reader_.watch<std::optional<HistoryEntry>>(
        TableSet{TableId::history}, [args](SqlConnection &c) -> std::optional<HistoryEntry> {
            auto row = c.selectOne<HistoryRow>(kEntrySql, args);
            // No stored row gives none, not an entry at position zero.
            return row ? std::optional<HistoryEntry>(HistoryEntry::fromRow(*row)) : std::nullopt;
        });
}

QCoro::AsyncGenerator<QHash<QString, EpisodeProgress>> HistoryRepository::watchEpisodeProgress(qint64 playlistId,
                                                                                               QString seriesKey)
{
    const SqlArgs args{playlistId, QStringLiteral("episode"), seriesKey};
    return reader_.watch<QHash<QString, EpisodeProgress>>(TableSet{TableId::history}, [args](SqlConnection &c) {
        QHash<QString, EpisodeProgress> out;
        for (const HistoryRow &r : c.select<HistoryRow>(
                 QStringLiteral("SELECT * FROM history WHERE playlist_id = ? AND type = ? AND series_key = ?"), args)) {
            EpisodeProgress p;
            // A null or negative position reads as 0; milliseconds go back to microseconds, so
            // 1500 becomes 1500000.
            p.position = Micros(std::max<qint64>(r.positionMs.value_or(0), 0) * 1000);
            // A stored duration of 0 or less is left unset, so it is not mistaken for a real
            // length.
            if (r.durationMs && *r.durationMs >= 1)
                p.duration = Micros(*r.durationMs * 1000);
            p.watchedAt = reads::clampedUtc(r.watchedAt);
            // Keyed by item key; if two rows shared one, the later one read would replace the
            // earlier.
            out.insert(r.itemKey, p);
        }
        return out;
    });
}

QCoro::AsyncGenerator<std::vector<ContinueWatchingEntry>>
HistoryRepository::watchContinueWatching(qint64 limit, qint64 playlistId, ParentalFilter filter)
{
    const QString sql = continueWatchingSql(filter);
    const QString movie = QStringLiteral("movie"), episode = QStringLiteral("episode");
    // Bound strictly in the order of the placeholders: the orphan test, the playlist, the two
    // listed types, the movie exemption, the type of the inner select, the limit. The list is the
    // same with or without the parental filter, so the filter's clauses must not add placeholders
    // of their own.
    const SqlArgs args{movie, playlistId, movie, episode, movie, episode, limit};
    // These are the five tables the statement reads; a table added to the SQL belongs here too.
    const TableSet tables{TableId::history, TableId::movies, TableId::series, TableId::episodes,
                          TableId::playlistSections};
    return reader_.watch<std::vector<ContinueWatchingEntry>>(tables, [sql, args](SqlConnection &c) {
        std::vector<ContinueWatchingEntry> out;
        for (const ResultRow &row : c.execute(sql, args).rows)
            out.push_back(continueEntry(row));
        return out;
    });
}

// ---- recorder ------------------------------------------------------------

QCoro::Task<bool> HistoryRecorder::recordProgress(PlayableMedia media, std::optional<Micros> duration, Micros position)
{
    try {
        // The provider may be unset or may return null; both end in false with nothing written.
        // The local repo keeps the result in hand until the write has been awaited.
        auto repo = repository_ ? repository_() : nullptr;
        if (!repo)
            co_return {};
        auto task = repo->record(duration, media->image, media->itemKey.text(), media->title.value_or(QString()),
                                 media->playlistId, position, media->seriesKey, media->kind);
        // The await has to stay inside the try, because a failed write throws here. A live item
        // passed to this method also ends up as false, since record rejects that kind.
        co_await std::move(task);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> HistoryRecorder::recordLive(PlayableMedia media)
{
    try {
        auto repo = repository_ ? repository_() : nullptr;
        if (!repo)
            co_return {};
        auto task =
            repo->recordLive(media->image, media->itemKey.text(), media->title.value_or(QString()), media->playlistId);
        co_await std::move(task);
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<std::optional<HistoryEntry>> HistoryRecorder::lookup(qint64 playlistId, MediaKind kind, QString itemKey)
{
    try {
        auto repo = repository_ ? repository_() : nullptr;
        if (!repo)
            co_return {};
        auto task = repo->entry(playlistId, kind, itemKey);
        // Awaited inside the try for the same reason. A caller cannot tell a failed read from an
        // item without history, as both give none.
        co_return co_await std::move(task);
    } catch (...) {
        co_return std::nullopt;
    }
}

// False is also what the real recorder returns when nothing was saved, so callers need no special
// case.
QCoro::Task<bool> DisabledHistoryRecorder::recordProgress(PlayableMedia, std::optional<Micros>, Micros)
{
    co_return false;
}

QCoro::Task<bool> DisabledHistoryRecorder::recordLive(PlayableMedia) { co_return false; }

QCoro::Task<std::optional<HistoryEntry>> DisabledHistoryRecorder::lookup(qint64, MediaKind, QString)
{
    co_return std::nullopt;
}

} // namespace torvel
