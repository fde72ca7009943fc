/*
 * Turns a live query on playlist_sections into the time since when a playlist's catalog is
 * complete. watchSyncStatus maps each query result to a status, and the feed passes that stream to
 * apply, which keeps the latest value for readers.
 */
#include "sync/sync_status.h"

#include "data/read_support.h"
#include "frame/async/follow_stream.h"

namespace torvel {

QCoro::AsyncGenerator<PlaylistSyncStatus> watchSyncStatus(CatalogDatabase &db, qint64 playlistId)
{
    auto rows = db.watchQuery(TableSet{TableId::playlistSections},
                              QStringLiteral("SELECT MIN(last_sync) AS oldest_sync, SUM(CASE WHEN last_sync IS NULL "
                                             "THEN 1 ELSE 0 END) AS missing FROM playlist_sections WHERE "
                                             "playlist_id = ?"),
                              {playlistId});
    QCORO_FOREACH(const SqlResult &result, rows)
    {
        PlaylistSyncStatus status;
        if (!result.rows.empty()) {
            const ResultRow &row = result.rows.front();
            // MIN skips NULLs, so syncs of 100, NULL and 300 give oldest 100 but missing 1, and
            // the time stays unset. With no rows both aggregates are NULL: missing becomes 0 and
            // the empty oldest decides.
            const qint64 missing = reads::optInt(row, "missing").value_or(0);
            const std::optional<qint64> oldest = reads::optInt(row, "oldest_sync");
            if (missing == 0 && oldest)
                status.catalogUpdatedAt = reads::clampedUtc(*oldest);
        }
        co_yield status;
    }
}

PlaylistSyncStatusFeed::PlaylistSyncStatusFeed(CatalogDatabase &db, qint64 playlistId)
{
    followStream<PlaylistSyncStatus, PlaylistSyncStatusFeed>(
        watchSyncStatus(db, playlistId), this,
        [](PlaylistSyncStatusFeed &self, const PlaylistSyncStatus &s) { self.apply(s); }); // runs on by itself
}

void PlaylistSyncStatusFeed::apply(const PlaylistSyncStatus &status)
{
    // The first answer signals even when it equals the default status, since known() changes with
    // it.
    const bool changedValue = !known_ || status != latest_;
    latest_ = status;
    known_ = true;
    if (changedValue)
        emit changed();
}

} // namespace torvel
