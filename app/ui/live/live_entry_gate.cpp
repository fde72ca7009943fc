/*
 * Runs the page shown while a playlist syncs for the first time, and opens the live screen when
 * the view calls for it. The playlist's name, its section generations, the active playlist and the
 * sync progress each arrive through a setter, which stores the value and calls rebuild; that asks
 * decideFirstSyncView what to show and may schedule the opening. Everything the page does to the
 * outside goes through a set of service functions, given to the constructor or filled in by start,
 * and the playlist id must be set before they are. The remaining methods turn the decided view
 * into texts, icons, tones and action keys.
 */
#include "ui/live/live_entry_gate.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/async/scope_follow.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/startup/start_screen.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

namespace torvel {

namespace {

// A location of any other route gives none, even if it carries a playlist id.
std::optional<qint64> playlistIdOf(const QString &location)
{
    const RouteMatch match = resolveLocation(location);
    if (match.id != RouteId::playlistFirstSync)
        return std::nullopt;
    return match.args.playlistId;
}

// The results follow the order of kAllSections, which sectionKey indexes too, while sectionName
// and sectionIcon write the same positions out as 0, 1 and 2. Reordering the sections means
// changing all of them.
std::array<qint64, 3> readGenerations(SqlConnection &c, qint64 playlistId)
{
    std::array<qint64, 3> out{};
    for (std::size_t i = 0; i < 3; ++i)
        out[i] = SectionsDao::readSectionState(c, playlistId, kAllSections[i]).cur;
    return out;
}

// The text in the language of `texts`, English without them.
QString gateText(const L10nTexts *texts, LiveText id) { return liveText(localizationsOf(texts), id); }

} // namespace

// Only stores and announces the progress. The page's own setProgress calls this first and then
// rebuilds, because rebuild reads the progress back from here.
void FirstSyncProgressPart::setProgress(const SyncProgress &progress)
{
    progress_ = progress;
    emit changed();
}

// Empty both before the first progress and while the fraction is unknown. The percent sign goes
// inside the isolate with the digits, so 42 reads "42%" in Arabic too.
QString FirstSyncProgressPart::percentText() const
{
    const auto percent = firstSyncPercent(progress_ ? progress_->fraction : std::nullopt);
    if (!percent)
        return {};
    return isolateLtr(formatThousands(*percent) + u'%');
}

double FirstSyncProgressPart::barFill() const
{
    // A plain double has no empty state, so -1, outside the range of a real fill, stands for an
    // unknown one.
    return firstSyncBarFill(progress_ ? progress_->fraction : std::nullopt).value_or(-1.0);
}

LiveEntryGatePage::LiveEntryGatePage(QObject *parent)
    : ScreenPage(parent), exit_([this](const QString &location) {
          // The callback reads services_ when it is called, not now: at this point the services
          // are still empty.
          if (services_ && services_->go)
              services_->go(location);
      }),
      progress_(new FirstSyncProgressPart(this))
{
    // Gives the page a valid view to show before any input has arrived.
    view_ = decideFirstSyncView(inputs_);
}

// Takes its services ready made and follows nothing by itself, so inputs come only through the
// setters. The id is set before begin, which rebuilds at once.
LiveEntryGatePage::LiveEntryGatePage(qint64 playlistId, LiveEntryGateServices services, QObject *parent)
    : LiveEntryGatePage(parent)
{
    inputs_.playlistId = playlistId;
    begin(std::move(services));
}

LiveEntryGatePage::~LiveEntryGatePage() = default;

void LiveEntryGatePage::pageLocationChanged()
{
    // Once the services are set the id stays fixed, because the watches in follow are made for
    // that one playlist. A location without a playlist gives 0.
    if (!services_)
        inputs_.playlistId = playlistIdOf(pageLocation()).value_or(0);
}

void LiveEntryGatePage::start()
{
    ProviderContainer *container = this->container();
    auto router = container->read(appRouterProvider());
    auto settings = container->read(settingsStoreProvider());
    auto trigger = container->read(syncTriggerProvider());
    auto db = container->read(catalogDatabaseProvider());
    // The navigation closures hold the router weakly, so the page does not keep it alive; once it
    // is gone they do nothing.
    std::weak_ptr<AppRouter> weakRouter = router;
    // The services are the gate's own: it alone calls them.
    begin({.go =
               [weakRouter](const QString &location) {
                   if (auto r = weakRouter.lock())
                       goToLocation(*r, location);
               },
           .push =
               [weakRouter](const QString &location) {
                   if (auto r = weakRouter.lock())
                       r->pushLocation(location);
               },
           .requestSync = [trigger](qint64 id) { trigger->requestSync(id); },
           .setActivePlaylist = [db](qint64 id) -> QCoro::Task<void> {
               co_await PlaylistsDao(*db).setActivePlaylist(id);
           },
           .startLocation = [settings] { return startScreenLocationNow(*settings); },
           .onScreen =
               [this, weakRouter] {
                   auto r = weakRouter.lock();
                   // A page without a number counts as on screen, while a missing router counts as
                   // off screen. Otherwise the page must be the top one.
                   return r && (!pageNumber() || r->topPageId() == *pageNumber());
               },
           .afterFrame =
               [this](std::function<void()> callback) {
                   afterOwnerFrame(this, std::move(callback), Qt::QueuedConnection);
               }});
    // Comes after begin because follow can apply the active playlist at once, and rebuild
    // schedules an opening only when the services are there.
    follow(*container);
}

void LiveEntryGatePage::begin(LiveEntryGateServices services)
{
    services_ = std::move(services);
    rebuild();
}

// Connects the four sources to their setters. The id is copied into the queries, so each watch
// keeps to the playlist the page was opened for.
void LiveEntryGatePage::follow(ProviderContainer &container)
{
    const qint64 id = inputs_.playlistId;
    auto db = container.read(catalogDatabaseProvider());
    // Handed to each follower and checked in applyActive, so that a value arriving after the
    // page's scope has ended is not applied to it.
    const ScreenScope::Token alive = scope().token();

    followInScope(db->watch<std::optional<QString>>(TableSet{TableId::playlists},
                                                    [id](SqlConnection &c) -> std::optional<QString> {
                                                        const auto p = PlaylistsDao::getPlaylist(c, id);
                                                        // A deleted playlist gives none, which differs from
                                                        // a playlist with an empty name; setPlaylist relies
                                                        // on this to tell that it is gone.
                                                        if (!p)
                                                            return std::nullopt;
                                                        return p->name;
                                                    }),
                  alive, [this](const std::optional<QString> &name) { setPlaylist(name); });
    followInScope(db->watch<std::array<qint64, 3>>(TableSet{TableId::playlistSections},
                                                   [id](SqlConnection &c) { return readGenerations(c, id); }),
                  alive, [this](const std::array<qint64, 3> &g) { setGenerations(g); });

    auto active = container.read(activePlaylistIdProvider());
    active_ = active;
    // The pointer is weak because the lambda is connected to this same object's signals. An id
    // that is not known yet is skipped, so it is not mistaken for having no active playlist.
    auto applyActive = [this, alive, weak = std::weak_ptr<ActivePlaylistId>(active)] {
        auto a = weak.lock();
        if (alive.alive() && a && a->known())
            setActivePlaylistId(a->value());
    };
    scope().own(connect(active.get(), &ActivePlaylistId::idChanged, this, applyActive));
    // Both signals are needed: the id can become known without its value changing, for example
    // when there is no active playlist.
    scope().own(connect(active.get(), &ActivePlaylistId::knownChanged, this, applyActive));
    // The signals tell only of later changes, so a value already known is applied here.
    applyActive();

    feed_ = container.read(syncProgressProvider(id));
    followInScope(followProgress(feed_), alive, [this](const SyncProgress &p) { setProgress(p); });
}

// None marks the playlist as gone and clears the name; a later value brings both back.
void LiveEntryGatePage::setPlaylist(std::optional<QString> name)
{
    inputs_.playlistGone = !name.has_value();
    playlistName_ = name.value_or(QString());
    rebuild();
}

void LiveEntryGatePage::setProgress(const SyncProgress &progress)
{
    progress_->setProgress(progress);
    rebuild();
}

// None here means it is known that no playlist is active.
void LiveEntryGatePage::setActivePlaylistId(std::optional<qint64> id)
{
    inputs_.activePlaylistId = id;
    rebuild();
}

void LiveEntryGatePage::setGenerations(std::array<qint64, 3> generations)
{
    inputs_.generations = generations;
    rebuild();
}

// The single place where the view is decided, so every setter ends here. Progress is kept in
// progress_ and not in inputs_, hence the copy that joins them.
void LiveEntryGatePage::rebuild()
{
    FirstSyncInputs inputs = inputs_;
    inputs.progress = progress_->progress();
    view_ = decideFirstSyncView(inputs);
    emit changed();
    // After a navigation the page still updates its view but schedules no further opening.
    if (!services_ || !view_.autoOpen || exit_.navigated() || !services_->afterFrame)
        return;
    // The opening waits for a frame, and things can change meanwhile. The token covers a page that
    // has ended, and go checks again that the page is still on top.
    services_->afterFrame([this, alive = scope().token()] {
        if (alive.alive())
            go(QStringLiteral("/live"));
    });
}

// The way out of the page for both the automatic opening and the user's actions. It refuses while
// another page lies on top, so a sync finishing in the background does not pull the user away.
// True only when exit_ accepted the navigation; without an onScreen service the page counts as
// visible.
bool LiveEntryGatePage::go(const QString &location)
{
    if (!services_ || (services_->onScreen && !services_->onScreen()))
        return false;
    const bool went = exit_.go(location);
    if (went)
        emit changed();
    return went;
}

// The playlist is made active first and the live screen opened only after that succeeds, so the
// screen does not open on the previous playlist.
QCoro::Task<void> LiveEntryGatePage::switchAndOpenLive()
{
    if (exit_.navigated() || !services_ || !services_->setActivePlaylist)
        co_return;
    // Taken before the wait, since the page may be gone when the coroutine resumes.
    const ScreenScope::Token alive = scope().token();
    const qint64 id = inputs_.playlistId;
    try {
        auto switched = services_->setActivePlaylist(id);
        co_await switched;
    } catch (const std::exception &e) {
        logLine(QStringLiteral("ui: switching to playlist %1 failed: %2").arg(id).arg(QString::fromUtf8(e.what())));
        // On failure the page stays as it was, with only a log line, and the action can be chosen
        // again.
        co_return;
    }
    // The token is checked before this object is touched again; go then makes its own check that
    // the page is on top.
    if (alive.alive())
        go(QStringLiteral("/live"));
}

// Carries out an action by its key, the same keys that actionLabel and actionIcon know. An unknown
// key does nothing, and so does any key before the services are set.
void LiveEntryGatePage::activate(const QString &action)
{
    if (!services_)
        return;
    const LiveEntryGateServices &services = *services_;
    const qint64 id = inputs_.playlistId;
    if (action == u"switchOpen")
        switchAndOpenLive();
    else if (action == u"keepCurrent" || action == u"playlists")
        go(QStringLiteral("/playlists"));
    else if (action == u"background")
        go(services.startLocation ? services.startLocation() : QStringLiteral("/home"));
    else if (action == u"retry") {
        if (services.requestSync)
            services.requestSync(id);
    } else if (action == u"changeLogin" || action == u"editPlaylist") {
        // Pushed on top and not sent through go, so the gate stays beneath and exit_ does not
        // count it as leaving. Both keys open the same edit page; they differ only in label and
        // icon.
        if (services.push)
            services.push(playlistEditLocation(id));
    }
}

// A playlist that is gone outranks a failure, so a failed sync of a deleted playlist shows Gone.
LiveEntryGatePage::View LiveEntryGatePage::view() const
{
    if (view_.gone)
        return View::Gone;
    return view_.failed ? View::Failed : View::Progress;
}

QString LiveEntryGatePage::headerIcon() const
{
    // A refused login is tested before the general failure, here and in title and message, so that
    // the icon and the words name the same cause.
    if (view_.loginFailure)
        return QStringLiteral("keyOff");
    return view_.failed ? QStringLiteral("cloudOff") : QStringLiteral("liveTv");
}

int LiveEntryGatePage::chipTone() const { return view_.failed ? Theme::Danger : Theme::Accent; }

// A refused login offers changing the login in place of a retry, as a retry would send the same
// login again.
QStringList LiveEntryGatePage::failureActions() const
{
    if (view_.loginFailure)
        return {QStringLiteral("changeLogin"), QStringLiteral("playlists")};
    return {QStringLiteral("retry"), QStringLiteral("editPlaylist"), QStringLiteral("playlists")};
}

// The states leave as text, the form in which stateLabel, stateIcon and stateTone take them. Those
// three treat any text other than "ready" and "loading" as waiting, so a renamed state would show
// as waiting without an error.
QStringList LiveEntryGatePage::sectionStates() const
{
    QStringList out;
    for (const FirstSyncSectionState state : view_.sections)
        out << enumText(state);
    return out;
}

QString LiveEntryGatePage::sectionName(int section, L10nTexts *texts) const
{
    switch (section) {
    case 0: return gateText(texts, LiveText::sectionLive);
    case 1: return gateText(texts, LiveText::sectionMovies);
    case 2: return gateText(texts, LiveText::sectionSeries);
    default: return {};
    }
}

QString LiveEntryGatePage::sectionKey(int section)
{
    // The check guards the array access below; the three sections are 0 to 2.
    if (section < 0 || section > 2)
        return {};
    return QStringLiteral("first-sync-status-") + enumText(kAllSections[section]);
}

// Any number other than 0 and 1 gets the series icon, and sectionTone falls back the same way.
QString LiveEntryGatePage::sectionIcon(int section)
{
    switch (section) {
    case 0: return QStringLiteral("liveTv");
    case 1: return QStringLiteral("movie");
    default: return QStringLiteral("series");
    }
}

int LiveEntryGatePage::sectionTone(int section)
{
    switch (section) {
    case 0: return Theme::Brand;
    case 1: return Theme::Accent;
    default: return Theme::Info;
    }
}

QString LiveEntryGatePage::stateLabel(const QString &state, L10nTexts *texts)
{
    if (state == u"ready")
        return gateText(texts, LiveText::stateReady);
    if (state == u"loading")
        return gateText(texts, LiveText::stateLoading);
    return gateText(texts, LiveText::stateWaiting);
}

QString LiveEntryGatePage::stateIcon(const QString &state)
{
    if (state == u"ready")
        return QStringLiteral("check");
    return state == u"loading" ? QStringLiteral("download") : QStringLiteral("clock");
}

int LiveEntryGatePage::stateTone(const QString &state)
{
    if (state == u"ready")
        return Theme::Success;
    return state == u"loading" ? Theme::Info : Theme::Neutral;
}

// A key that neither lookup knows still gives an action, with an empty label and icon.
FirstSyncAction LiveEntryGatePage::action(const QString &key, L10nTexts *texts)
{
    return {.key = key, .label = actionLabel(key, texts), .icon = actionIcon(key)};
}

// Gathers what one section's row shows. The section number sets the name, icon, tone and key, and
// the state text sets the rest. An out-of-range 3 would give an empty name and key but still the
// series icon and tone.
FirstSyncSectionRow LiveEntryGatePage::sectionRow(int section, const QString &state, L10nTexts *texts) const
{
    return {.name = sectionName(section, texts),
            .icon = sectionIcon(section),
            .tone = sectionTone(section),
            .chipKey = sectionKey(section),
            .stateLabel = stateLabel(state, texts),
            .stateIcon = stateIcon(state),
            .stateTone = stateTone(state)};
}

QString LiveEntryGatePage::title() const
{
    if (view_.loginFailure)
        return liveText(l10n(), LiveText::loginRefusedTitle);
    return liveText(l10n(), view_.failed ? LiveText::noAnswerTitle : LiveText::preparingTitle);
}

QString LiveEntryGatePage::message() const
{
    if (view_.loginFailure)
        return liveText(l10n(), LiveText::loginRefusedMessage);
    return liveText(l10n(), view_.failed ? LiveText::noAnswerMessage : LiveText::preparingMessage);
}

LiveTexts LiveEntryGatePage::labels() const { return LiveTexts::of(texts()); }

// Each key handled by activate has a label here. A new action needs a branch in both, and one in
// actionIcon if it is to show an icon.
QString LiveEntryGatePage::actionLabel(const QString &action, L10nTexts *texts)
{
    const LiveTexts &t = LiveTexts::of(texts);
    if (action == u"switchOpen")
        return t.switchOpen;
    if (action == u"background")
        return t.background;
    if (action == u"retry")
        return t.retry;
    if (action == u"changeLogin")
        return t.changeLogin;
    if (action == u"editPlaylist")
        return t.editPlaylist;
    if (action == u"playlists")
        return t.playlists;
    if (action == u"keepCurrent")
        return t.keepCurrent;
    return {};
}

// "keepCurrent" has a label but no icon, so it takes the empty result at the end.
QString LiveEntryGatePage::actionIcon(const QString &action)
{
    if (action == u"switchOpen")
        return QStringLiteral("liveTv");
    if (action == u"background")
        return QStringLiteral("forward");
    if (action == u"retry")
        return QStringLiteral("refresh");
    if (action == u"changeLogin")
        return QStringLiteral("key");
    if (action == u"editPlaylist")
        return QStringLiteral("edit");
    if (action == u"playlists")
        return QStringLiteral("playlistPlay");
    return {};
}

} // namespace torvel
