/*
 * Feeds the account page of one playlist and runs its actions. A follower settles which playlist
 * is meant, the id from the page's location or else the active one, and watches its database row.
 * Each delivery reaches the page through a callback, which updates the stored problem, emits
 * changed and may schedule one automatic refresh. The view's texts, notices and tiles are built on
 * each read from that row, the problem of the last refresh and the clock. Coroutines outlive the
 * calls that start them, so they test a scope token before they touch the page again.
 */
#include "ui/playlists/playlist_details_screen.h"

#include "data/database_providers.h"
#include "frame/app_clock.h"
#include "frame/http/xtream_error.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "sources/account_refresher.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/kit_texts.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

namespace torvel {

// ---------------------------------------------------------------------------

PlaylistChoiceFollow::PlaylistChoiceFollow(QObject *owner, Changed changed)
    : owner_(owner), changed_(std::move(changed))
{}

PlaylistChoiceFollow::~PlaylistChoiceFollow() { dispose(); }

// Ends the scope's tokens, so a watch still suspended in follow() returns without reading this
// object when it wakes. start() and retry() do nothing afterwards.
void PlaylistChoiceFollow::dispose() { scope_.dispose(); }

// A given id is fixed for the life of the follower; without one it tracks the active playlist and
// switches with it. The stored database handle doubles as the "already started" mark, so a second
// call has no effect.
void PlaylistChoiceFollow::start(ProviderContainer &container, std::optional<qint64> givenId)
{
    if (db_ || scope_.disposed())
        return;
    db_ = container.read(catalogDatabaseProvider());
    if (givenId) {
        state_.idGiven = true;
        setId(givenId);
        return;
    }
    active_ = container.read(activePlaylistIdProvider());
    // Holds the active id weakly because the functor is stored in that object's own connections; a
    // shared pointer here would keep the object alive through itself.
    auto apply = [this, alive = scope_.token(), weak = std::weak_ptr<ActivePlaylistId>(active_)] {
        const auto a = weak.lock();
        if (alive.alive() && a && a->known())
            setId(a->value());
    };
    scope_.own(QObject::connect(active_.get(), &ActivePlaylistId::idChanged, owner_, apply));
    scope_.own(QObject::connect(active_.get(), &ActivePlaylistId::knownChanged, owner_, apply));
    // The id may be known already, in which case neither signal need come. Both signals and this
    // call may report the same id; setId drops the repeats.
    apply();
}

// Makes the id current: forgets the old playlist's row and flags, starts the new watch, then
// reports the change. An empty id is a valid choice meaning that there is no playlist.
void PlaylistChoiceFollow::setId(std::optional<qint64> id)
{
    // The known flag matters for the first call: with no active playlist the id is empty before
    // and after, yet the change must still go out so that "none" can be told from "not known yet".
    if (state_.activeKnown && state_.id == id)
        return;
    // Copied before the reset below, since the callback receives the previous playlist for
    // comparison.
    const std::optional<Playlist> before = state_.playlist;
    state_.activeKnown = true;
    state_.id = id;
    state_.watchFailed = false;
    state_.watchDelivered = false;
    state_.playlist.reset();
    watch();
    changed_(before);
}

// Takes a new generation even when there is no id, which is what stops the previous playlist's
// loop after the choice becomes empty.
void PlaylistChoiceFollow::watch()
{
    // A newer watch makes the older one's late values stale.
    const unsigned long long generation = scope_.start();
    if (state_.id && db_)
        follow(generation, PlaylistsDao(*db_).playlistByIdWatch(*state_.id));
}

// Restarts the watch after a failure and is ignored otherwise. Unlike setId it keeps the last
// playlist, so the page can go on showing it until a new row arrives.
void PlaylistChoiceFollow::retry()
{
    if (scope_.disposed() || !state_.watchFailed)
        return;
    state_.watchFailed = false;
    watch();
    changed_(state_.playlist);
}

// Hands each row of the watch to the callback until the stream ends, the follower is disposed or a
// newer watch starts. For example, if playlist 3 is watched as generation 7 and the choice moves
// to 5 as generation 8, a late row of 3 wakes this loop, fails the generation test and is dropped.
QCoro::Task<void> PlaylistChoiceFollow::follow(unsigned long long generation,
                                               QCoro::AsyncGenerator<std::optional<Playlist>> stream)
{
    // Kept in the coroutine's own frame, because this object may be gone after any wait. Test it
    // before scope_, which is a member.
    const ScreenScope::Token alive = scope_.token();
    try {
        auto it = co_await stream.begin();
        while (alive.alive() && scope_.isCurrent(generation) && it != stream.end()) {
            const std::optional<Playlist> before = state_.playlist;
            state_.watchDelivered = true;
            state_.playlist = *it;
            changed_(before);
            // The callback may itself have disposed the follower or changed the id, so both tests
            // are repeated before waiting for another row.
            if (!alive.alive() || !scope_.isCurrent(generation))
                co_return;
            co_await ++it;
        }
    } catch (const std::exception &e) {
        // An error of an outdated watch must not mark the current one as failed.
        if (!alive.alive() || !scope_.isCurrent(generation))
            co_return;
        logLine(QStringLiteral("ui: the playlist of the page could not be read: ") + QString::fromUtf8(e.what()));
        // The playlist is left in place, so a failure can stand beside the last row that was
        // delivered.
        state_.watchFailed = true;
        changed_(state_.playlist);
    }
}

// ---------------------------------------------------------------------------

namespace {

// The refresh of one playlist: the page's new problem, none when it was
// cancelled.
QCoro::Task<std::optional<AccountProblem>> accountRefreshFlow(std::shared_ptr<AccountRefresher> refresher,
                                                              qint64 playlistId, CancelToken token)
{
    // Three ways out: an answer becomes its problem, a cancellation gives no value, and another
    // exception counts as a network problem. The caller keeps "no value" apart from
    // AccountProblem::none, which is a real result.
    try {
        auto task = refresher->refreshAccountInfo(playlistId, token);
        const AccountRefreshResult result = co_await task;
        co_return accountProblemOf(result);
    } catch (const XtreamCancelledError &) {
        co_return std::nullopt;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("ui: the account refresh failed: ") + QString::fromUtf8(e.what()));
    }
    // A cancelled request may also surface as some other exception; it must not be shown as an
    // unreachable server.
    if (token.isCancelled())
        co_return std::nullopt;
    co_return AccountProblem::network;
}

// The edit form of the playlist, awaited: whether it closed with a saved id.
QCoro::Task<bool> accountChangeLoginFlow(std::shared_ptr<AppRouter> router, qint64 playlistId)
{
    auto task = router->push(playlistEditLocation(playlistId));
    const std::optional<QVariant> result = co_await task;
    // A form closed without saving may give no result, or an invalid or null variant; each of
    // these counts as not saved.
    co_return result && result->isValid() && !result->isNull();
}

} // namespace

AccountPageLabels accountPageLabels(const AppLocalizations &l10n)
{
    using T = PlaylistsText;
    AccountPageLabels out;
    out.title = catalogueText(l10n, T::accountTitle);
    out.emptyTitle = catalogueText(l10n, T::accountNoPlaylistTitle);
    out.emptyMessage = catalogueText(l10n, T::accountNoPlaylistMessage);
    out.addPlaylist = catalogueText(l10n, T::tabAddPlaylist);
    out.xtreamOnlyTitle = catalogueText(l10n, T::accountXtreamOnlyTitle);
    out.xtreamOnlyMessage = catalogueText(l10n, T::accountXtreamOnlyMessage);
    out.connectionCheck = catalogueText(l10n, T::connectionCheckAction);
    out.changeLogin = catalogueText(l10n, T::accountChangeLogin);
    return out;
}

// Builds the notices from top to bottom. A refused login hides the expired notice, while the
// network notice is decided separately and added after either, so the list holds two entries at
// most. The expired notice alone carries an action label.
QVariantList accountNotices(const AppLocalizations &l10n, const Playlist &playlist, AccountProblem problem,
                            UtcMicros now)
{
    using T = PlaylistsText;
    QVariantList out;
    const auto notice = [&](const char *key, int tone, const char *icon, QString title, QString message,
                            QString action) {
        out.push_back(QVariant::fromValue(AccountNoticeView{QString::fromLatin1(key), tone, QString::fromLatin1(icon),
                                                            std::move(title), std::move(message), std::move(action)}));
    };
    if (accountLoginRefusedShown(playlist, problem))
        notice("account-notice-refused", Theme::Danger, "keyOff", catalogueText(l10n, T::loginRefused),
               catalogueText(l10n, T::accountLoginRefusedMessage), {});
    else if (accountExpiredShown(playlist, problem, now))
        notice("account-notice-expired", Theme::Danger, "eventBusy", kitText(l10n, KitText::expiredNoticeTitle),
               kitText(l10n, KitText::expiredNoticeMessage), kitText(l10n, KitText::pickAnotherPlaylist));
    if (problem == AccountProblem::network)
        notice("account-notice-network", Theme::Info, "cloudOff", catalogueText(l10n, T::accountUnreachableTitle),
               catalogueText(l10n, T::accountUnreachableMessage), {});
    return out;
}

AccountStatusView accountStatusView(const AppLocalizations &l10n, const Playlist &playlist, AccountProblem problem,
                                    UtcMicros now)
{
    const AccountStatusLabel label = accountStatusLabel(playlist, problem, now);
    AccountStatusView out;
    out.caption = catalogueText(l10n, PlaylistsText::accountStatusCaption);
    out.label = catalogueText(l10n, label.text);
    out.icon = label.icon;
    out.tone = label.tone;
    // Derived from the tone, so the alert look cannot disagree with the colour of the label.
    out.alert = label.tone == Theme::Danger;
    if (playlist.account && playlist.account->isTrial)
        out.trial = catalogueText(l10n, PlaylistsText::accountTrial);
    // Stays empty until the account has a fetch time; the age is measured against the caller's
    // now.
    if (playlist.account && playlist.account->fetchedAt)
        out.updated = catalogueText(l10n, PlaylistsText::cardUpdated,
                                    timeAgoText(l10n, toDateTime(*playlist.account->fetchedAt), toDateTime(now)));
    return out;
}

// Gives the same four tiles in the same order whatever the account holds; the value helpers also
// accept a missing account.
QVariantList accountTiles(const AppLocalizations &l10n, const std::optional<AccountInfo> &account)
{
    using T = PlaylistsText;
    QVariantList out;
    const auto tile = [&](const char *key, T label, const char *icon, int tone, QString value) {
        out.push_back(QVariant::fromValue(AccountTileView{QString::fromLatin1(key), catalogueText(l10n, label),
                                                          QString::fromLatin1(icon), tone, std::move(value)}));
    };
    // Violet, coral, blue and green.
    tile("account-expires", T::accountExpires, "calendar", Theme::Accent, accountExpiresValue(l10n, account));
    tile("account-connections", T::accountConnections, "devicesOther", Theme::Brand,
         accountConnectionsValue(l10n, account));
    tile("account-created", T::accountCreated, "cake", Theme::Info, accountCreatedValue(l10n, account));
    tile("account-time-zone", T::accountServerTimeZone, "publicNetwork", Theme::Success,
         accountTimeZoneValue(l10n, account));
    return out;
}

// ---------------------------------------------------------------------------

PlaylistPage::PlaylistPage(QObject *parent)
    : ScreenPage(parent), choice_(this, [this](const std::optional<Playlist> &before) {
          if (!disposed())
              onChoice(before);
      })
{}

PlaylistPage::~PlaylistPage() { dispose(); }

// The order matters: choice_.start may call back before it returns, and the view may then read the
// page. The router and whatever startPage sets, such as the clock, must be in place by then.
void PlaylistPage::start()
{
    ProviderContainer &c = *container();
    router_ = c.read(appRouterProvider());
    startPage(c);
    choice_.start(c, resolveLocation(pageLocation()).args.playlistId);
}

// The texts are made from l10n() on each read, so announcing a change is enough to renew them.
void PlaylistPage::languageChanged() { emit changed(); }

QString PlaylistPage::subtitle() const
{
    const auto &playlist = choice().playlist;
    return playlist ? playlist->name : QString();
}

// Follows the script of the playlist's name, not the app's language, so a right-to-left name reads
// correctly in a left-to-right interface.
QString PlaylistPage::subtitleDirection() const
{
    return textDirectionOf(subtitle()) == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

void PlaylistPage::addPlaylist()
{
    if (auto r = router(); r && !disposed())
        r->pushLocation(QStringLiteral("/playlists/add"));
}

void PlaylistPage::retry() { choice_.retry(); }

// ---------------------------------------------------------------------------

PlaylistDetailsPage::PlaylistDetailsPage(QObject *parent) : PlaylistPage(parent) {}

// Disposes here although the base destructor does so again: by then this class's own fields are
// already destroyed.
PlaylistDetailsPage::~PlaylistDetailsPage()
{
    // Leaving the page cancels its refresh.
    refreshCancel_.cancel(QStringLiteral("the account page closed"));
    dispose();
}

void PlaylistDetailsPage::startPage(ProviderContainer &c) { clock_ = c.read(appClockProvider()); }

// Before startPage has run there is no clock, and this returns the zero time.
UtcMicros PlaylistDetailsPage::now() const { return clock_ ? clock_->now() : UtcMicros{}; }

// Taken from the delivered row, not from the chosen id, so the actions built on it do nothing
// until the playlist has been read.
std::optional<qint64> PlaylistDetailsPage::shownId() const
{
    const auto &playlist = choice().playlist;
    return playlist ? std::optional<qint64>(playlist->id) : std::nullopt;
}

AccountPageLabels PlaylistDetailsPage::labels() const { return accountPageLabels(l10n()); }

bool PlaylistDetailsPage::hasAccount() const
{
    const auto &playlist = choice().playlist;
    return playlist && playlist->account;
}

QString PlaylistDetailsPage::problemName() const { return enumText(problem_); }

bool PlaylistDetailsPage::refreshShown() const
{
    const auto &playlist = choice().playlist;
    return playlist && !accountLoginRefusedShown(*playlist, problem_);
}

QString PlaylistDetailsPage::refreshLabel() const
{
    return catalogueText(l10n(), refreshing_ ? PlaylistsText::accountRefreshing : PlaylistsText::accountRefresh);
}

// Tests in the same order as accountNotices, so the focus matches the notice on screen: a playlist
// both refused and expired starts on ChangeLogin, not PickAnother.
PlaylistDetailsPage::Focus PlaylistDetailsPage::initialFocus() const
{
    const auto &playlist = choice().playlist;
    if (!playlist)
        return Focus::NoFocus;
    if (accountLoginRefusedShown(*playlist, problem_))
        return Focus::ChangeLogin;
    if (accountExpiredShown(*playlist, problem_, now()))
        return Focus::PickAnother;
    return Focus::Refresh;
}

AccountStatusView PlaylistDetailsPage::status() const
{
    const auto &playlist = choice().playlist;
    return playlist ? accountStatusView(l10n(), *playlist, problem_, now()) : AccountStatusView{};
}

QVariantList PlaylistDetailsPage::notices() const
{
    const auto &playlist = choice().playlist;
    return playlist ? accountNotices(l10n(), *playlist, problem_, now()) : QVariantList{};
}

// Empty without account data, although accountTiles could build tiles for that case.
QVariantList PlaylistDetailsPage::tiles() const
{
    const auto &playlist = choice().playlist;
    return playlist && playlist->account ? accountTiles(l10n(), playlist->account) : QVariantList{};
}

void PlaylistDetailsPage::onChoice(const std::optional<Playlist> &before)
{
    const auto &after = choice().playlist;
    // Compares two deliveries of the same playlist. After a switch the row is reset first, so the
    // new playlist's first delivery has no "before" and clears nothing here.
    if (problem_ == AccountProblem::loginRefused && before && after && before->id == after->id &&
        accountLoginChangeClears(*before, *after))
        problem_ = AccountProblem::none;
    emit changed();
    scheduleAutoRefresh();
}

// Fetches the account details once when the page shows a playlist that has none yet and whose
// login is not blocked.
void PlaylistDetailsPage::scheduleAutoRefresh()
{
    const auto &playlist = choice().playlist;
    if (autoRefreshScheduled_ || bodyKind() != AccountBody::account || !playlist || playlist->account ||
        playlist->authBlocked)
        return;
    // Set before the wait and not cleared afterwards. Rows delivered meanwhile queue no second
    // refresh, and a failed one, which leaves the account missing, is not repeated with every new
    // row.
    autoRefreshScheduled_ = true;
    afterOwnerFrame(this, [this, alive = scope().token()] {
        if (alive.alive())
            refresh();
    });
}

// Starts a refresh unless one is running or no playlist is shown. The old problem is cleared at
// once, so its notice goes while the new request runs.
void PlaylistDetailsPage::refresh()
{
    const std::optional<qint64> id = shownId();
    if (refreshing_ || disposed() || !container() || !id)
        return;
    CancelToken token;
    refreshing_ = true;
    problem_ = AccountProblem::none;
    // The copy that the destructor cancels; the other goes with the request.
    refreshCancel_ = token;
    emit changed();
    // A lambda without captures, given its data as parameters: parameters are copied into the
    // coroutine's frame, while captures would die with the temporary lambda at the first wait.
    [](PlaylistDetailsPage *self, std::shared_ptr<AccountRefresher> refresher, qint64 id,
       CancelToken token) -> QCoro::Task<void> {
        const ScreenScope::Token alive = self->scope().token();
        auto flow = accountRefreshFlow(std::move(refresher), id, token);
        const std::optional<AccountProblem> problem = co_await flow;
        if (!alive.alive())
            co_return;
        // Cleared for a cancelled refresh too, otherwise the button would stay on its "refreshing"
        // label and the guard above would refuse every later call.
        self->refreshing_ = false;
        emit self->changed();
        if (!problem)
            co_return;
        self->problem_ = *problem;
        emit self->changed();
    }(this, container()->read(accountRefresherProvider()), *id, token);
}

void PlaylistDetailsPage::openCheck()
{
    const std::optional<qint64> id = shownId();
    if (auto r = router(); r && id && !disposed())
        r->pushLocation(accountCheckRoute(*id));
}

// Opens the edit form over the page and waits for it. A saved form withdraws the refused notice;
// closing it without saving leaves the notice.
void PlaylistDetailsPage::changeLogin()
{
    const std::optional<qint64> id = shownId();
    std::shared_ptr<AppRouter> r = router();
    if (!r || !id || disposed())
        return;
    [](PlaylistDetailsPage *self, std::shared_ptr<AppRouter> router, qint64 id) -> QCoro::Task<void> {
        const ScreenScope::Token alive = self->scope().token();
        auto flow = accountChangeLoginFlow(std::move(router), id);
        const bool saved = co_await flow;
        // The problem is tested again after the wait, since onChoice may have cleared it when the
        // edited row arrived. A network problem is not touched.
        if (alive.alive() && saved && self->problem_ == AccountProblem::loginRefused) {
            self->problem_ = AccountProblem::none;
            emit self->changed();
        }
    }(this, std::move(r), *id);
}

void PlaylistDetailsPage::pickAnother()
{
    if (auto r = router(); r && !disposed())
        goToLocation(*r, QStringLiteral("/playlists"));
}

} // namespace torvel
