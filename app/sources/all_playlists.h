#pragma once
// Every playlist, watched for the screens that list them (the settings home,
// the playlists tab, the categories screen, storage): loading until the first
// answer, then the list ordered by sort, then id, again after every change of
// the playlists table, or failed when the watch fails.

#include "frame/provider_container.h"
#include "sources/playlist.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace torvel {

class CatalogDatabase;

class AllPlaylists : public QObject {
    Q_OBJECT
public:
    enum class State { loading, ready, failed };

    // Starts watching `db` at once and keeps it while it lives.
    explicit AllPlaylists(std::shared_ptr<CatalogDatabase> db, QObject *parent = nullptr);
    ~AllPlaylists() override;

    State state() const { return state_; }
    // Empty unless ready.
    const QList<Playlist> &playlists() const { return playlists_; }

signals:
    // Once per new state or new list.
    void changed();

private:
    void apply(State state, QList<Playlist> playlists);

    State state_ = State::loading;
    QList<Playlist> playlists_;
    std::shared_ptr<CatalogDatabase> db_;
    std::shared_ptr<bool> life_ = std::make_shared<bool>(true);
};

// Made over the catalog reader on first read and kept; a Retry invalidates
// it so that a failed watch loads again.
const Provider<AllPlaylists> &allPlaylistsProvider();

// A screen's hold on the container's list: watch() reads it (again) and
// calls `changed` at once and on every change of the list, in `context`;
// the state is failed also when the list cannot be made at all.
class AllPlaylistsHold {
public:
    AllPlaylistsHold() = default;
    AllPlaylistsHold(const AllPlaylistsHold &) = delete;
    AllPlaylistsHold &operator=(const AllPlaylistsHold &) = delete;
    ~AllPlaylistsHold() { release(); }

    void watch(ProviderContainer &container, QObject *context, std::function<void()> changed);
    // Drops the list and invalidates the container's, then watches again.
    void retry(ProviderContainer &container, QObject *context, std::function<void()> changed);
    // Stops calling `changed`.
    void release();

    AllPlaylists::State state() const;
    // Empty unless ready.
    const QList<Playlist> &playlists() const;

private:
    std::shared_ptr<AllPlaylists> list_;
    bool unreadable_ = false;
    QMetaObject::Connection connection_;
};

} // namespace torvel
