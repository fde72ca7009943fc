#pragma once
// Since when a playlist's stored catalog is complete: the oldest last sync
// of its sections, none while any section was never synced or when it has no
// section rows. Followed from the database, so it changes with every flip.

#include "data/catalog_database.h"
#include "frame/clock.h"

#include <QCoroAsyncGenerator>
#include <QObject>

#include <optional>

namespace torvel {

struct PlaylistSyncStatus {
    std::optional<UtcTime> catalogUpdatedAt;

    bool operator==(const PlaylistSyncStatus &) const = default;
};

// Now, and again whenever playlist_sections changes.
QCoro::AsyncGenerator<PlaylistSyncStatus> watchSyncStatus(CatalogDatabase &db, qint64 playlistId);

// The latest status of one playlist for the screens.
class PlaylistSyncStatusFeed : public QObject {
    Q_OBJECT
public:
    PlaylistSyncStatusFeed(CatalogDatabase &db, qint64 playlistId);
    const PlaylistSyncStatus &latest() const { return latest_; }
    // The first answer has arrived.
    bool known() const { return known_; }

signals:
    void changed();

private:
    void apply(const PlaylistSyncStatus &status);

    PlaylistSyncStatus latest_;
    bool known_ = false;
};

} // namespace torvel
