/*
 * Keeps a live list of the playlists and lets screens follow it. followAllPlaylists loops over a
 * database watch and pushes each answer, or a failure, through apply(), which stores it and emits
 * changed(). AllPlaylistsHold ties a screen to the list the container keeps, and its retry()
 * replaces a list whose watch has ended in failure.
 */
#include "sources/all_playlists.h"

#include "data/catalog_database.h"
#include "data/read_providers.h"
#include "frame/log.h"
#include "sources/playlists_dao.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QPointer>

namespace torvel {

namespace {

QCoro::Task<void> followAllPlaylists(CatalogDatabase &db, std::weak_ptr<bool> life,
                                     std::function<void(AllPlaylists::State, QList<Playlist>)> apply)
{
    auto stream = db.watch<QList<Playlist>>(TableSet{TableId::playlists},
                                            [](SqlConnection &c) { return PlaylistsDao::listPlaylists(c); });
    try {
        auto it = co_await stream.begin();
        // life expires with the list object; it is tested after each wait, as the object may have
        // gone in the meantime.
        while (it != stream.end() && !life.expired()) {
            apply(AllPlaylists::State::ready, *it);
            co_await ++it;
        }
    } catch (...) {
        logLine(
            QStringLiteral("playlists: the list of playlists failed: %1").arg(failureText(std::current_exception())));
        // The empty list keeps playlists() empty outside ready. The loop is over after this, so
        // loading again takes a new AllPlaylists.
        if (!life.expired())
            apply(AllPlaylists::State::failed, {});
    }
}

} // namespace

AllPlaylists::AllPlaylists(std::shared_ptr<CatalogDatabase> db, QObject *parent) : QObject(parent), db_(std::move(db))
{
    QPointer<AllPlaylists> self(this);
    followAllPlaylists(*db_, life_, [self](State state, QList<Playlist> playlists) {
        if (self)
            self->apply(state, std::move(playlists));
    });
}

AllPlaylists::~AllPlaylists() = default;

void AllPlaylists::apply(State state, QList<Playlist> playlists)
{
    // A write to the table that leaves the list the same raises no signal.
    if (state == state_ && playlists == playlists_)
        return;
    state_ = state;
    playlists_ = std::move(playlists);
    emit changed();
}

const Provider<AllPlaylists> &allPlaylistsProvider()
{
    static const Provider<AllPlaylists> p("allPlaylistsProvider", [](ProviderRef &ref) {
        return std::make_shared<AllPlaylists>(ref.read(catalogReaderProvider()));
    });
    return p;
}

void AllPlaylistsHold::watch(ProviderContainer &container, QObject *context, std::function<void()> changed)
{
    // Without this, a second watch() would leave the earlier connection calling as well.
    release();
    list_.reset();
    unreadable_ = false;
    try {
        list_ = container.read(allPlaylistsProvider());
    } catch (const std::exception &) {
        unreadable_ = true;
    }
    if (list_)
        connection_ = QObject::connect(list_.get(), &AllPlaylists::changed, context, changed);
    // Called even when the read failed, so that the screen learns of the failed state.
    if (changed)
        changed();
}

void AllPlaylistsHold::retry(ProviderContainer &container, QObject *context, std::function<void()> changed)
{
    // Must come before watch(), which would otherwise read the same kept list again.
    container.invalidate(allPlaylistsProvider());
    watch(container, context, std::move(changed));
}

void AllPlaylistsHold::release() { QObject::disconnect(connection_); }

AllPlaylists::State AllPlaylistsHold::state() const
{
    // No list and no failed read means that watch() has not run yet.
    if (!list_)
        return unreadable_ ? AllPlaylists::State::failed : AllPlaylists::State::loading;
    return list_->state();
}

const QList<Playlist> &AllPlaylistsHold::playlists() const
{
    static const QList<Playlist> none;
    return list_ ? list_->playlists() : none;
}

} // namespace torvel
