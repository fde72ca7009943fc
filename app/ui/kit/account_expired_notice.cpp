/*
 * Keeps the flag that shows the expired-account banner in step with the active playlist. start()
 * connects to the active id, setActiveId() begins a new watch on that playlist's row, follow()
 * passes each row on, and rebuild() works out the flag and signals a change. An id change and a
 * late row can cross, so each watch carries a generation number from the scope and stops once it
 * is no longer current.
 */
#include "ui/kit/account_expired_notice.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/kit_texts.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

namespace torvel {

namespace {

// Without texts the string is empty, so the labels can be read before QML has set them.
QString expiredNoticeText(const L10nTexts *texts, KitText text)
{
    return texts ? kitText(texts->localizations(), text) : QString();
}

} // namespace

bool accountExpiredShown(const std::optional<Playlist> &playlist, UtcMicros now)
{
    if (!playlist)
        return false;
    if (playlist->kind != PlaylistKind::xtream)
        return false;
    if (playlist->authBlocked)
        return false;
    return isAccountExpired(playlist->account, now);
}

AccountExpiredNoticeState::AccountExpiredNoticeState(QObject *parent) : QObject(parent) {}

// Ends the scope while the other members still exist; a suspended follow() checks its token before
// it touches the object again.
AccountExpiredNoticeState::~AccountExpiredNoticeState() { scope_.dispose(); }

// QML calls this once the element's initial properties are set. Without a container nothing
// starts, and start() can still be called later.
void AccountExpiredNoticeState::componentComplete()
{
    if (ProviderContainer *container = UiServices::containerOf(this))
        start(*container);
}

void AccountExpiredNoticeState::start(ProviderContainer &container)
{
    if (container_ || scope_.disposed())
        return;
    container_ = &container;
    db_ = container.read(catalogDatabaseProvider());
    clock_ = container.read(appClockProvider());
    active_ = container.read(activePlaylistIdProvider());
    // The connection lives in the sender, so a shared pointer captured here would make the active
    // id keep itself alive.
    auto apply = [this, weak = std::weak_ptr<ActivePlaylistId>(active_)] {
        auto a = weak.lock();
        if (a && a->known())
            setActiveId(a->value());
    };
    scope_.own(connect(active_.get(), &ActivePlaylistId::idChanged, this, apply));
    scope_.own(connect(active_.get(), &ActivePlaylistId::knownChanged, this, apply));
    // The id may be known already, in which case no signal would announce it.
    apply();
}

void AccountExpiredNoticeState::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
}

QString AccountExpiredNoticeState::title() const { return expiredNoticeText(texts_, KitText::expiredNoticeTitle); }

QString AccountExpiredNoticeState::message() const { return expiredNoticeText(texts_, KitText::expiredNoticeMessage); }

QString AccountExpiredNoticeState::actionLabel() const
{
    return expiredNoticeText(texts_, KitText::pickAnotherPlaylist);
}

bool AccountExpiredNoticeState::oneRow(qreal innerWidth) { return innerWidth >= kOneRowWidth; }

void AccountExpiredNoticeState::pickAnother()
{
    if (scope_.disposed() || !container_)
        return;
    goToLocation(*container_->read(appRouterProvider()), QStringLiteral("/playlists"));
}

void AccountExpiredNoticeState::setActiveId(std::optional<qint64> id)
{
    // activeKnown_ tells a first report of "no playlist" from the initial state, since both have
    // an empty id. It also absorbs the repeat when both signals fire for one change.
    if (scope_.disposed() || (activeKnown_ && id == activeId_))
        return;
    activeKnown_ = true;
    activeId_ = id;
    playlist_.reset();
    // The previous playlist's watch goes stale; its late values are dropped.
    const unsigned long long generation = scope_.start();
    // Runs with playlist_ cleared, so the banner of the previous playlist goes away before the new
    // row arrives.
    rebuild();
    if (id && db_)
        follow(generation, PlaylistsDao(*db_).playlistByIdWatch(*id));
}

// The stream is taken by value so that it lives in the coroutine's frame across each wait.
QCoro::Task<void> AccountExpiredNoticeState::follow(unsigned long long generation,
                                                    QCoro::AsyncGenerator<std::optional<Playlist>> stream)
{
    const ScreenScope::Token alive = scope_.token();
    try {
        auto it = co_await stream.begin();
        // The token comes first: after a wait the object may be gone, and scope_ with it.
        while (alive.alive() && scope_.isCurrent(generation) && it != stream.end()) {
            applyPlaylist(*it);
            // Applying a row can emit shownChanged, and a handler may destroy this object or
            // switch the playlist.
            if (!alive.alive() || !scope_.isCurrent(generation))
                co_return;
            co_await ++it;
        }
    } catch (...) {
        // A failed read shows nothing; the banner stays as it was built.
    }
}

void AccountExpiredNoticeState::applyPlaylist(const std::optional<Playlist> &playlist)
{
    playlist_ = playlist;
    rebuild();
}

void AccountExpiredNoticeState::rebuild()
{
    // The row has to carry the active id, so a row of another playlist never shows the banner.
    const bool matches = activeId_ && playlist_ && playlist_->id == *activeId_;
    const bool shown = matches && clock_ && accountExpiredShown(playlist_, clock_->now());
    if (shown == shown_)
        return;
    shown_ = shown;
    emit shownChanged();
}

} // namespace torvel
