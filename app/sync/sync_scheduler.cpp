/*
 * Decides when playlists need a catalog or guide sync and runs those jobs from one queue, with a
 * limit on how many run at once and never two for one playlist. Timed passes, setting changes and
 * direct requests all put jobs through enqueue(), pump() starts them, and runJob() frees the slot
 * and pumps again when one ends. A successful catalog job also corrects the stored clock skew,
 * syncs the guide and prunes guide sources. start() must come before passes and requests, and
 * dispose() ends everything. Coroutines hold the scheduler weakly across waits and test for its
 * end before touching members again.
 */
#include "sync/sync_scheduler.h"

#include "data/catalog_database.h"
#include "data/sections_dao.h"
#include "frame/app_clock.h"
#include "frame/async/change_notice.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_login.h"

#include <QGuiApplication>
#include <QScopeGuard>

namespace torvel {

namespace {

// How far ahead of the clock a stored sync time may lie before it is taken as a sign that the
// clock was set back.
constexpr auto kHourMicros = std::chrono::microseconds(std::chrono::hours(1));

// With a 24 hour interval, a sync 30 hours ago is due and one 2 hours ago is not. A time 30
// minutes in the future gives a negative age and is not due, but one 2 hours ahead is; otherwise a
// clock set back by a year would block syncing for that year.
bool dueByInterval(std::optional<UtcTime> last, UtcTime now, std::chrono::microseconds interval)
{
    if (!last)
        return true;
    if (*last - now > kHourMicros)
        return true; // the clock went back
    return now - *last >= interval;
}

} // namespace

// Without a GUI application there is no window state to ask, so the process counts as in front.
// Inactive counts too: a visible window that lacks the focus still gets its passes.
bool applicationInForeground()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    const Qt::ApplicationState state = QGuiApplication::applicationState();
    return state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
}

SyncProgressFeed::SyncProgressFeed(qint64 playlistId) { latest_.playlistId = playlistId; }

// A failure is remembered through the phases of the next run and cleared only by a run that gets
// to done. The fields are set before the signal because its receivers read latest().
void SyncProgressFeed::publish(const SyncProgress &value)
{
    latest_ = value;
    published_ = true;
    if (value.phase == SyncPhase::failed)
        lastFailure_ = value;
    else if (value.phase == SyncPhase::done)
        lastFailure_.reset();
    emit published();
}

// Yields the feed's latest value first and then every published one in order; values arriving
// while the consumer is busy queue up and are not merged. It does not end by itself: destroying
// the generator disconnects it. The feed is a by-value parameter, so the frame keeps it alive.
QCoro::AsyncGenerator<SyncProgress> followProgress(std::shared_ptr<SyncProgressFeed> feed)
{
    struct Pending {
        std::deque<SyncProgress> values;
        ChangeNotice notice;
    };
    auto pending = std::make_shared<Pending>();
    pending->values.push_back(feed->latest());
    SyncProgressFeed *source = feed.get();
    const QMetaObject::Connection connection =
        QObject::connect(source, &SyncProgressFeed::published, [pending = pending.get(), source] {
            pending->values.push_back(source->latest());
            pending->notice.notify();
        });
    // Dropped with the frame, before what the connection points at.
    const auto disconnect = qScopeGuard([connection] { QObject::disconnect(connection); });
    for (;;) {
        while (!pending->values.empty()) {
            SyncProgress value = pending->values.front();
            pending->values.pop_front();
            co_yield value;
        }
        // Reached only with an empty queue, and nothing suspends between that test and this wait.
        co_await pending->notice.next();
    }
}

SyncSchedulerImpl::SyncSchedulerImpl(CatalogDatabase &database, SettingsStore &settings, CredentialStore *credentials,
                                     std::unique_ptr<SyncTaskBundle> tasks, SyncTaskBundleFactory defaultTasks,
                                     SyncSchedulerEnvironment environment)
    : database_(database), settings_(settings), credentials_(credentials), tasks_(std::move(tasks)),
      defaultTasks_(std::move(defaultTasks)), environment_(std::move(environment))
{
    // Empty parts of the environment get the real timers and foreground test, so the rest of the
    // class calls both without checking.
    if (!environment_.timers)
        environment_.timers = systemTimerClock();
    if (!environment_.inForeground)
        environment_.inForeground = applicationInForeground;
}

SyncSchedulerImpl::~SyncSchedulerImpl() { dispose(); }

// Sets up the pass timer, the locale watch and the hidden category watch, then waits for a first
// pass. That pass queues and launches jobs without waiting for their ends. A repeated call, or one
// after disposal, returns at once.
QCoro::Task<void> SyncSchedulerImpl::start(SyncSchedulerOptions options)
{
    if (options_ || disposed_)
        co_return;
    if (!tasks_) {
        if (!credentials_)
            throw StateError("SyncSchedulerImpl: credentials are required when tasks is null");
        if (!defaultTasks_)
            throw StateError("SyncSchedulerImpl: no default task bundle");
        tasks_ = defaultTasks_(database_, settings_, *credentials_, options);
    }
    // Stored only after the bundle exists, since options_ is what marks the scheduler as started.
    // If building the bundle throws, the scheduler stays unstarted and start() can be called
    // again.
    options_ = std::move(options);
    std::weak_ptr<SyncSchedulerImpl> weak = weak_from_this();

    passTimer_ = environment_.timers->createTimer(true);
    QObject::connect(passTimer_.get(), &ClockTimer::timeout, [this, weak] {
        if (weak.expired() || !started() || disposed_)
            return;
        // A tick in the background is simply dropped; the next one in the foreground finds
        // whatever became due meanwhile.
        if (environment_.inForeground())
            passQuietly(weak);
    });
    passTimer_->start(kPassPeriod);

    localeWatch_ = settings_.watch(settings::locale, [this](const SettingValue &value) {
        const QString locale = std::get<QString>(value);
        // The first value is only the baseline. For the values en, en, de, just the last one
        // counts as a change.
        if (!lastLocale_) {
            lastLocale_ = locale;
            return;
        }
        if (locale == *lastLocale_)
            return;
        lastLocale_ = locale;
        onSettingChange();
    });

    // Shared with the coroutine so that it can still read the flag after the scheduler is gone.
    hiddenWatchStop_ = std::make_shared<bool>(false);
    followHiddenCategories(weak, hiddenWatchStop_);

    if (environment_.holdFlag) {
        holdConnection_ = QObject::connect(environment_.holdFlag.get(), &BoolState::changed, [this, weak](bool held) {
            if (!held && !weak.expired() && !disposed_)
                pump();
        });
    }

    co_await runDueSyncs();
}

void SyncSchedulerImpl::requireStarted() const
{
    if (!options_)
        throw StateError("SyncSchedulerImpl: start() has not been called");
}

// Running and queued jobs of either kind both count, which keeps a pass from adding a second job
// for the same playlist.
bool SyncSchedulerImpl::hasWork(qint64 playlistId) const
{
    if (running_.contains(playlistId))
        return true;
    return std::any_of(queue_.begin(), queue_.end(),
                       [playlistId](const JobPtr &j) { return j->playlistId == playlistId; });
}

// Failures are kept per kind and playlist, so a failed guide sync does not hold back the catalog.
// Only passes ask this; requestCatalogSync ignores it.
bool SyncSchedulerImpl::backedOff(JobKind kind, qint64 playlistId, UtcTime now) const
{
    const auto it = failureTimes_.find({kind, playlistId});
    return it != failureTimes_.end() && now - it->second < std::chrono::microseconds(kFailureBackOff);
}

// One pass over all playlists, adding at most one job for each. A due catalog wins over a due
// guide because the catalog job syncs the guide afterwards.
QCoro::Task<void> SyncSchedulerImpl::runDueSyncs()
{
    requireStarted();
    ++passes_;
    std::weak_ptr<SyncSchedulerImpl> weak = weak_from_this();
    try {
        const UtcTime now = options_->now();
        const auto guideInterval = std::chrono::hours(settings_.read(settings::epgRefreshHours));
        const qint64 catalogDefault = settings_.read(settings::catalogRefreshHoursDefault);
        const qint64 staleAfterMs = settings_.read(settings::epgStaleAfterMs);
        CatalogDatabase &db = database_;
        PlaylistsDao playlists(db);
        const QList<Playlist> all = co_await playlists.listPlaylists();
        // weak is tested first, since disposed_ is itself a member and must not be read once the
        // object is gone. The same order is used after the other waits.
        if (weak.expired() || disposed_)
            co_return;
        for (const Playlist &p : all) {
            if (p.authBlocked || hasWork(p.id))
                continue;
            SectionsDao sections(db);
            const SectionState live = co_await sections.readSectionState(p.id, Section::live);
            if (weak.expired() || disposed_)
                co_return;
            // An unset playlist interval, or one below 1, falls back to the default: 6 gives 6
            // hours, 0 gives the default. Only the live section's last sync is compared with it.
            const qint64 hours = p.refreshHours && *p.refreshHours >= 1 ? *p.refreshHours : catalogDefault;
            const bool catalogDue = dueByInterval(live.lastSync, now, std::chrono::hours(hours));
            bool guideDue = dueByInterval(p.lastEpgSync, now, guideInterval);
            // The last guide time is certainly set here, because an empty one already made the
            // guide due. A guide synced at 4000 ms is due when the stale mark is 5000 ms, however
            // short its age.
            if (!guideDue && floorMillisSinceEpoch(*p.lastEpgSync) < staleAfterMs)
                guideDue = true;
            // Asked again because a request may have queued a job for this playlist while the
            // section state was being read.
            if (hasWork(p.id))
                continue;
            if (catalogDue) {
                if (!backedOff(JobKind::catalog, p.id, now))
                    enqueue(std::make_shared<Job>(Job{p.id, JobKind::catalog, false}));
            } else if (guideDue && !backedOff(JobKind::epg, p.id, now)) {
                enqueue(std::make_shared<Job>(Job{p.id, JobKind::epg, false}));
            }
        }
        pump();
    } catch (...) {
        // A failed read ends this pass; the next one starts afresh.
    }
}

// Joins a catalog job that is already running or queued and returns its completer, so repeated
// requests share one run. Otherwise it queues a priority job, even within the back-off time after
// a failure. If a guide job is running for the playlist, the new job waits for it.
CompleterPtr SyncSchedulerImpl::requestCatalogSync(qint64 playlistId)
{
    requireStarted();
    if (const auto it = running_.find(playlistId); it != running_.end() && it->second->kind == JobKind::catalog)
        return it->second->done;
    for (const JobPtr &j : queue_)
        if (j->playlistId == playlistId && j->kind == JobKind::catalog)
            return j->done;
    auto job = std::make_shared<Job>(Job{playlistId, JobKind::catalog, true});
    enqueue(job);
    return job->done;
}

void SyncSchedulerImpl::cancelPlaylistJobs(qint64 playlistId)
{
    std::vector<JobPtr> dropped;
    for (auto it = queue_.begin(); it != queue_.end();) {
        if ((*it)->playlistId == playlistId) {
            dropped.push_back(*it);
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    // A running job is only told to cancel. Its running_ entry and its completer are settled by
    // runJob when the work ends.
    if (const auto it = running_.find(playlistId);
        it != running_.end() && it->second->kind == JobKind::catalog && tasks_)
        tasks_->cancelCatalogSync(playlistId);
    // Waiters are released after the queue has been gone through, so whatever they do on waking
    // meets a finished queue.
    for (const JobPtr &job : dropped)
        job->done->complete();
}

QCoro::Task<void> SyncSchedulerImpl::pruneGuideSources()
{
    if (disposed_ || !tasks_ || !started())
        co_return;
    // The bundle stays while its prune runs, even if the scheduler goes.
    std::shared_ptr<SyncTaskBundle> tasks = tasks_;
    try {
        auto prune = tasks->pruneEpgSources();
        co_await std::move(prune);
    } catch (...) {}
}

// Feeds are made on demand and kept, so a watcher that comes before the first job and the jobs
// themselves share one object.
std::shared_ptr<SyncProgressFeed> SyncSchedulerImpl::watchProgress(qint64 playlistId)
{
    auto &feed = progress_[playlistId];
    if (!feed)
        feed = std::make_shared<SyncProgressFeed>(playlistId);
    return feed;
}

void SyncSchedulerImpl::enqueue(const JobPtr &job)
{
    if (disposed_) {
        job->done->complete();
        return;
    }
    if (job->kind == JobKind::catalog) {
        for (auto it = queue_.begin(); it != queue_.end();) {
            if ((*it)->playlistId == job->playlistId && (*it)->kind == JobKind::epg) {
                (*it)->done->complete();
                it = queue_.erase(it);
            } else {
                ++it;
            }
        }
        // A fresh value replaces what the last run left in the feed, so watchers see the new job
        // before it starts.
        SyncProgress queued;
        queued.playlistId = job->playlistId;
        watchProgress(job->playlistId)->publish(queued);
    }
    if (job->priority) {
        // Priority jobs go behind earlier priority jobs and ahead of all plain ones: P2 added to
        // P1, a, b gives P1, P2, a, b.
        const auto firstPlain =
            std::find_if(queue_.begin(), queue_.end(), [](const JobPtr &j) { return !j->priority; });
        queue_.insert(firstPlain, job);
    } else {
        queue_.push_back(job);
    }
    pump();
}

void SyncSchedulerImpl::pump()
{
    if (disposed_ || !tasks_)
        return;
    for (auto it = queue_.begin(); it != queue_.end();) {
        const JobPtr job = *it;
        // A job that cannot start keeps its place while later ones are tried, so a busy playlist
        // does not hold up the others. With A running and A, B queued, B starts if a slot is free.
        if (runningCount_ >= kMaxRunning || running_.contains(job->playlistId)) {
            ++it;
            continue;
        }
        // Recorded as running before the call, because the task starts at once and gives both
        // entries back when it ends.
        running_[job->playlistId] = job;
        ++runningCount_;
        it = queue_.erase(it);
        runJob(weak_from_this(), job); // runs on by itself
    }
}

// Starts the back-off for this kind and playlist. If the clock function throws, no time is
// recorded and the next pass may try again.
void SyncSchedulerImpl::stamp(JobKind kind, qint64 playlistId)
{
    try {
        failureTimes_[{kind, playlistId}] = options_->now();
    } catch (...) {}
}

// Runs one job to its end. The strong reference is dropped before each wait, so a running job
// never keeps the scheduler alive, and it is taken again and checked afterwards.
QCoro::Task<void> SyncSchedulerImpl::runJob(std::weak_ptr<SyncSchedulerImpl> weak, JobPtr job)
{
    const qint64 id = job->playlistId;
    std::shared_ptr<SyncSchedulerImpl> self = weak.lock();
    // Disposal destroys the bundle, which ends its running work; nothing
    // here touches it after the first wait.
    SyncTaskBundle *tasks = self->tasks_.get();
    try {
        if (job->kind == JobKind::catalog) {
            // Read before the run, so the later estimate knows the skew in force when the server's
            // time was fetched.
            const long long skew = self->settings_.read(settings::clockSkewMs);
            std::shared_ptr<SyncProgressFeed> feed = self->watchProgress(id);
            self.reset();
            CatalogSyncJobState::Listener listener = [feed](const SyncProgress &p) { feed->publish(p); };
            auto run = tasks->runCatalogSync(id, std::move(listener));
            const CatalogSyncResult result = co_await std::move(run);
            self = weak.lock();
            if (self && !self->disposed_) {
                // Creating the task and awaiting it are separate steps so that the strong
                // reference can be released in between.
                auto after = self->afterCatalogJob(id, result, skew);
                self.reset();
                co_await std::move(after);
            }
        } else {
            self.reset();
            auto run = tasks->runEpgSync(id);
            const EpgSyncResult result = co_await std::move(run);
            self = weak.lock();
            if (self && !self->disposed_) {
                if (result.phase == SyncPhase::failed)
                    self->stamp(JobKind::epg, id);
                auto correct = self->correctClockFromGuide(result);
                self.reset();
                co_await std::move(correct);
            }
        }
    } catch (...) {
        // An exception counts as a failure just like a failed result, whichever kind of job raised
        // it.
        if (auto s = weak.lock())
            s->stamp(job->kind, id);
    }
    // Common to success and failure. The slot is freed before the completer fires, so a waiter no
    // longer finds this job running; the completer fires even if the scheduler is gone.
    if (auto s = weak.lock()) {
        s->running_.erase(id);
        --s->runningCount_;
        s->pump();
    }
    job->done->complete();
}

// Follows a catalog run while the job still counts as running, so no pass queues a guide sync
// beside this one. It corrects the clock, syncs the guide and then prunes guide sources, in that
// order.
QCoro::Task<void> SyncSchedulerImpl::afterCatalogJob(qint64 id, const CatalogSyncResult &result, long long skew)
{
    std::weak_ptr<SyncSchedulerImpl> weak = weak_from_this();
    // Playlist 7 failing without an error code but with status 503 logs "Catalog sync of playlist
    // 7 failed: unknown (HTTP 503)".
    if (result.phase == SyncPhase::failed)
        logLine(QStringLiteral("Catalog sync of playlist %1 failed: %2%3")
                    .arg(QString::number(id), result.error ? enumText(*result.error) : QStringLiteral("unknown"),
                         result.httpStatus ? QStringLiteral(" (HTTP %1)").arg(*result.httpStatus) : QString()));
    if (result.phase != SyncPhase::done) {
        // Any run that did not reach done starts the back-off, except one refused for its login;
        // passes skip a playlist marked authBlocked anyway.
        if (!result.authBlocked && result.error != CatalogSyncError::authRejected)
            stamp(JobKind::catalog, id);
        co_return;
    }
    const bool fromAccount = co_await correctClockFromAccount(id, skew);
    if (weak.expired() || disposed_ || !tasks_)
        co_return;
    auto guide = tasks_->runEpgSync(id);
    const EpgSyncResult guideResult = co_await std::move(guide);
    if (weak.expired() || disposed_)
        co_return;
    if (guideResult.phase == SyncPhase::failed)
        stamp(JobKind::epg, id);
    // The guide response's time is used only when the account gave none.
    if (!fromAccount) {
        co_await correctClockFromGuide(guideResult);
        if (weak.expired() || disposed_)
            co_return;
    }
    if (!tasks_)
        co_return;
    try {
        co_await tasks_->pruneEpgSources();
    } catch (...) {}
}

QCoro::Task<bool> SyncSchedulerImpl::correctClockFromAccount(qint64 id, long long skew)
{
    try {
        PlaylistsDao playlists(database_);
        const std::optional<Playlist> p = co_await playlists.getPlaylist(id);
        // Needs an xtream account with both a plausible server time and the moment it was fetched.
        // False tells the caller to try the guide's time instead.
        if (!p || p->kind != PlaylistKind::xtream || !p->account || !p->account->serverTimestampNow ||
            !p->account->fetchedAt || !isPlausibleServerTime(*p->account->serverTimestampNow))
            co_return false;
        // Read again after the wait, because the stored skew may differ by now from the one the
        // sync began with.
        const long long current = settings_.read(settings::clockSkewMs);
        co_await writeSkew(estimateServerClock(current, skew, *p->account->fetchedAt, *p->account->serverTimestampNow));
        co_return true;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> SyncSchedulerImpl::correctClockFromGuide(const EpgSyncResult &result)
{
    // An estimate needs the server's date, its arrival time and the skew at that moment; without
    // all three the stored skew stays.
    if (!result.serverDate || !result.serverDateReceivedAt || !result.skewAtReceiptMs)
        co_return;
    try {
        const long long current = settings_.read(settings::clockSkewMs);
        co_await writeSkew(
            estimateServerClock(current, *result.skewAtReceiptMs, *result.serverDateReceivedAt, *result.serverDate));
    } catch (...) {}
}

QCoro::Task<void> SyncSchedulerImpl::writeSkew(std::optional<long long> estimate)
{
    if (estimate)
        co_await settings_.write(settings::clockSkewMs, qint64(*estimate));
}

// Marks the guide stale first and then arms the debounce timer, so the pass that follows already
// sees the new mark. A failed mark does not prevent the pass.
void SyncSchedulerImpl::onSettingChange()
{
    std::weak_ptr<SyncSchedulerImpl> weak = weak_from_this();
    // The weak pointer is a parameter and not a capture: the lambda object is gone when the
    // coroutine resumes, while parameters live in its frame.
    auto mark = [](std::weak_ptr<SyncSchedulerImpl> weak) -> QCoro::Task<void> {
        std::shared_ptr<SyncSchedulerImpl> self = weak.lock();
        if (!self)
            co_return;
        try {
            auto marking = markEpgStaleNow(self->settings_);
            self.reset();
            co_await std::move(marking);
        } catch (...) {}
        self = weak.lock();
        if (!self || self->disposed_)
            co_return;
        if (!self->debounceTimer_) {
            self->debounceTimer_ = self->environment_.timers->createTimer(false);
            SyncSchedulerImpl *raw = self.get();
            QObject::connect(raw->debounceTimer_.get(), &ClockTimer::timeout, [weak] { passQuietly(weak); });
        }
        // Each change restarts the delay, so three quick changes lead to one pass.
        self->debounceTimer_->stop();
        self->debounceTimer_->start(kDebounce);
    };
    mark(weak);
}

QCoro::Task<void> SyncSchedulerImpl::passQuietly(std::weak_ptr<SyncSchedulerImpl> weak)
{
    std::shared_ptr<SyncSchedulerImpl> self = weak.lock();
    if (!self || self->disposed_ || !self->started())
        co_return;
    try {
        auto pass = self->runDueSyncs();
        self.reset();
        co_await std::move(pass);
    } catch (...) {}
}

// Follows the ids of hidden live categories for as long as the query yields results. The scheduler
// is locked only to open the query and to hand over each set.
QCoro::Task<void> SyncSchedulerImpl::followHiddenCategories(std::weak_ptr<SyncSchedulerImpl> weak,
                                                            std::shared_ptr<bool> stop)
{
    std::shared_ptr<SyncSchedulerImpl> self = weak.lock();
    if (!self)
        co_return;
    auto stream = self->database_.watchQuery(
        TableSet{TableId::categories},
        QStringLiteral("SELECT id FROM categories WHERE section = ? AND hidden = 1 ORDER BY id"),
        {storedText(Section::live)});
    self.reset();
    try {
        auto it = co_await stream.begin();
        while (it != stream.end() && !*stop) {
            std::set<qint64> ids;
            for (const ResultRow &row : (*it).rows)
                ids.insert(row.value(QStringLiteral("id")).toInt());
            self = weak.lock();
            if (!self)
                break;
            self->applyHidden(std::move(ids));
            self.reset();
            co_await ++it;
        }
    } catch (...) {
        // A failing read ends the watch.
    }
}

// The first set is the baseline. Going from 3, 5 to 5 means one was shown again and its guide may
// be missing, so a refresh follows; going from 5 to 5, 8 only hides more and needs none.
void SyncSchedulerImpl::applyHidden(std::set<qint64> ids)
{
    if (!lastHidden_) {
        lastHidden_ = std::move(ids);
        return;
    }
    const bool shownAgain =
        std::any_of(lastHidden_->begin(), lastHidden_->end(), [&ids](qint64 id) { return !ids.contains(id); });
    lastHidden_ = std::move(ids);
    if (shownAgain)
        onSettingChange();
}

void SyncSchedulerImpl::dispose()
{
    if (disposed_)
        return;
    // Set before anything is released, so that waiters woken below can neither queue nor start a
    // job. A second call, such as the destructor's, returns above.
    disposed_ = true;
    passTimer_.reset();
    debounceTimer_.reset();
    localeWatch_.reset();
    if (hiddenWatchStop_)
        *hiddenWatchStop_ = true;
    QObject::disconnect(holdConnection_);
    // Queued jobs never run: their waiters are let go.
    std::deque<JobPtr> queued;
    // Swapped out first, so the list being walked is no longer the one the members work on.
    queued.swap(queue_);
    for (const JobPtr &job : queued)
        job->done->complete();
    tasks_.reset();
}

// The two steps fail independently: a pass runs even if the mark could not be written. Both
// arguments are references, so the caller must keep them alive until the task ends.
QCoro::Task<void> markEpgStaleAndRunDueSyncs(SettingsStore &settings, SyncScheduler &scheduler)
{
    try {
        co_await markEpgStaleNow(settings);
    } catch (...) {}
    try {
        co_await scheduler.runDueSyncs();
    } catch (...) {}
}

} // namespace torvel
