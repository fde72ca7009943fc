#pragma once
// The database half of a restore: the body of its one transaction, run on
// the database worker. Playlists (new ones inserted, matched ones only
// filled where the device has nothing), category preferences, manual guide
// links, guide-source shifts, favorites, watch history (at most 500 entries
// per playlist) and parental locks. Merge never overwrites what the device
// has; replace first clears the device's playlists and what hangs on them.

#include "backup/restore_plan.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace torvel {

class SqlConnection;

inline constexpr qint64 kRestoreHistoryPerPlaylist = 500;

struct RestoreApplyInput {
    BackupData data;
    // The playlists that existed before the run.
    QList<Playlist> existing;
    QList<RestorePlanItem> plan;
    bool replace = false;
};

// The counts of the rows written; the settings counts are the caller's.
struct RestoreApplyResult {
    RestoreCounts counts;
    // Incoming uid → the id of the playlist that stands for it now.
    QMap<QString, qint64> playlistIds;
};

// Any failing statement throws, so that the caller's transaction rolls back.
RestoreApplyResult applyRestoreRows(SqlConnection &c, const RestoreApplyInput &input);

} // namespace torvel
