#include "sync/sync_status.h"

#include "data/read_support.h"

#include <QPointer>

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
            const qint64 missing = reads::optInt(row, "missing").value_or(0);
            const std::optional<qint64> oldest = reads::optInt(row, "oldest_sync");
            if (missing == 0 && oldest)
                status.catalogUpdatedAt = reads::clampedUtc(*oldest);
        }
        co_yield status;
    }
}

namespace {

QCoro::Task<void> followSyncStatus(CatalogDatabase &db, qint64 playlistId, QPointer<PlaylistSyncStatusFeed> target,
                                   void (*apply)(PlaylistSyncStatusFeed &, const PlaylistSyncStatus &))
{
    auto stream = watchSyncStatus(db, playlistId);
    try {
        auto it = co_await stream.begin();
        while (it != stream.end() && target) {
            apply(*target, *it);
            co_await ++it;
        }
    } catch (...) {
        // A failing read ends the watch; the last status stays.
    }
}

} // namespace

PlaylistSyncStatusFeed::PlaylistSyncStatusFeed(CatalogDatabase &db, qint64 playlistId)
{
    followSyncStatus(db, playlistId, this,
                     [](PlaylistSyncStatusFeed &self, const PlaylistSyncStatus &s) { self.apply(s); });
}

void PlaylistSyncStatusFeed::apply(const PlaylistSyncStatus &status)
{
    const bool changedValue = !known_ || status != latest_;
    latest_ = status;
    known_ = true;
    if (changedValue)
        emit changed();
}

} // namespace torvel
