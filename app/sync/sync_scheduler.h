#pragma once
// The sync scheduler keeps every playlist's catalog and guide fresh. A pass
// (runDueSyncs) looks at each playlist that is not blocked and has no job:
// the catalog is due when its live section was never synced, when the last
// sync lies more than an hour ahead (the clock went back) or is at least the
// refresh interval old; otherwise the guide is due by its own interval or
// because every guide was marked stale. A due catalog hides a due guide (the
// catalog job refreshes the guide itself). A failed job of a kind is not
// queued again by a pass for 30 minutes; requests ignore that.
//
// At most two jobs run at a time, never two of one playlist; requested jobs
// go ahead of the pass's jobs, behind earlier requests. A catalog job that
// ends done is followed, in its running place, by a correction of the app
// clock from the account's server time, the playlist's guide sync (its clock
// reading corrects the clock when the account's did not) and the pruning of
// guide sources that no playlist uses. Queuing a catalog job drops the
// playlist's queued guide job.
//
// Passes run when the scheduler starts, every 30 minutes while the
// application is in the foreground, 3 s after the display language changes or
// a hidden live category is shown again (each such change first marks every
// guide stale), and when a screen asks for a guide refresh. Everything runs on
// the UI thread; timers come from a TimerClock so that tests move time by hand.

#include "frame/async/async_completer.h"
#include "frame/clock.h"
#include "frame/timer_clock.h"
#include "sync/catalog_sync_job.h"
#include "sync/catalog_sync_task.h"
#include "sync/epg_sync_result.h"

#include <QCoroAsyncGenerator>
#include <QObject>

#include <deque>
#include <map>
#include <memory>
#include <set>

namespace torvel {

class BoolState;
class CatalogDatabase;
class CredentialStore;
class SettingsStore;
class SettingWatch;

// What the scheduler drives: the catalog task and the guide sync service.
class SyncTaskBundle {
public:
    virtual ~SyncTaskBundle() = default;
    // Runs or joins the playlist's catalog job; the listener gets its
    // progress. Never fails.
    virtual QCoro::Task<CatalogSyncResult> runCatalogSync(qint64 playlistId,
                                                          CatalogSyncJobState::Listener listener) = 0;
    // The playlist's guide sync, queued behind the other guide syncs.
    virtual QCoro::Task<EpgSyncResult> runEpgSync(qint64 playlistId) = 0;
    // Removes the guide sources that no playlist uses; how many, 0 on failure.
    virtual QCoro::Task<qint64> pruneEpgSources() = 0;
    // Asks the playlist's running catalog job to stop; it ends cancelled.
    virtual void cancelCatalogSync(qint64 playlistId) = 0;
};

struct SyncSchedulerOptions {
    // The app clock's time.
    TimeSource now;
    FreeBytesSource freeBytes;
};

// Builds the default bundle when the scheduler starts without one.
using SyncTaskBundleFactory = std::function<std::unique_ptr<SyncTaskBundle>(
    CatalogDatabase &, SettingsStore &, CredentialStore &, const SyncSchedulerOptions &)>;

// Resumed or inactive (or a state the platform does not report) counts as
// the foreground; hidden or suspended does not.
bool applicationInForeground();

struct SyncSchedulerEnvironment {
    std::shared_ptr<TimerClock> timers = systemTimerClock();
    std::function<bool()> inForeground = applicationInForeground;
    // When it turns false the queue is looked at again. No job of this
    // scheduler is held back while it is true.
    std::shared_ptr<BoolState> holdFlag;
};

// The latest catalog progress of one playlist and its further values.
class SyncProgressFeed : public QObject {
    Q_OBJECT
public:
    explicit SyncProgressFeed(qint64 playlistId);
    const SyncProgress &latest() const { return latest_; }
    // A job of the playlist has published a value since the feed was made
    // (this run); until then latest() is only the queued placeholder.
    bool hasPublished() const { return published_; }
    // The final progress of the last job that failed, kept through the
    // jobs that follow it until one ends done (a cancelled job keeps it).
    const std::optional<SyncProgress> &lastFailure() const { return lastFailure_; }
    void publish(const SyncProgress &value);

signals:
    // Emitted with every published value; read it with latest().
    void published();

private:
    SyncProgress latest_;
    bool published_ = false;
    std::optional<SyncProgress> lastFailure_;
};

// First the feed's latest value, then every value it publishes, none lost
// when several come in one turn of the event loop; never ends by itself.
QCoro::AsyncGenerator<SyncProgress> followProgress(std::shared_ptr<SyncProgressFeed> feed);

class SyncScheduler {
public:
    virtual ~SyncScheduler() = default;
    // Does nothing when already started.
    virtual QCoro::Task<void> start(SyncSchedulerOptions options) = 0;
    // StateError "SyncSchedulerImpl: start() has not been called" before
    // start; otherwise never fails.
    virtual QCoro::Task<void> runDueSyncs() = 0;
    // Completes (with no value) when the playlist's catalog job has ended.
    // StateError as above before start.
    virtual CompleterPtr requestCatalogSync(qint64 playlistId) = 0;
    // First latest(), then every value; never closes.
    virtual std::shared_ptr<SyncProgressFeed> watchProgress(qint64 playlistId) = 0;
    // Stops the timers and watches; queued jobs end unrun (their completions
    // finish); running jobs run on without the scheduler.
    virtual void dispose() = 0;
    // Before a playlist goes: its queued jobs end unrun (their completions
    // finish) and its running catalog job is asked to stop, so that it ends
    // cancelled and frees its place. Its running guide job runs on.
    virtual void cancelPlaylistJobs(qint64 playlistId) { (void)playlistId; }
    // Removes the guide sources that no playlist uses (once the scheduler
    // has started); failures are swallowed.
    virtual QCoro::Task<void> pruneGuideSources() { co_return; }
};

class SyncSchedulerImpl : public SyncScheduler, public std::enable_shared_from_this<SyncSchedulerImpl> {
public:
    static constexpr std::chrono::minutes kPassPeriod{30};
    static constexpr std::chrono::minutes kFailureBackOff{30};
    static constexpr std::chrono::seconds kDebounce{3};
    static constexpr int kMaxRunning = 2;

    // `credentials` may be null only when `tasks` is given.
    SyncSchedulerImpl(CatalogDatabase &database, SettingsStore &settings, CredentialStore *credentials,
                      std::unique_ptr<SyncTaskBundle> tasks = {}, SyncTaskBundleFactory defaultTasks = {},
                      SyncSchedulerEnvironment environment = {});
    ~SyncSchedulerImpl() override;

    QCoro::Task<void> start(SyncSchedulerOptions options) override;
    QCoro::Task<void> runDueSyncs() override;
    CompleterPtr requestCatalogSync(qint64 playlistId) override;
    std::shared_ptr<SyncProgressFeed> watchProgress(qint64 playlistId) override;
    void dispose() override;
    void cancelPlaylistJobs(qint64 playlistId) override;
    QCoro::Task<void> pruneGuideSources() override;

    bool started() const { return options_.has_value(); }
    int runningCount() const { return runningCount_; }
    int queuedCount() const { return int(queue_.size()); }
    // Passes begun since construction.
    int passes() const { return passes_; }

private:
    enum class JobKind { catalog, epg };
    struct Job {
        qint64 playlistId = 0;
        JobKind kind = JobKind::catalog;
        bool priority = false;
        CompleterPtr done = makeCompleter();
    };
    using JobPtr = std::shared_ptr<Job>;

    void requireStarted() const;
    bool hasWork(qint64 playlistId) const;
    bool backedOff(JobKind kind, qint64 playlistId, UtcTime now) const;
    void enqueue(const JobPtr &job);
    void pump();
    static QCoro::Task<void> runJob(std::weak_ptr<SyncSchedulerImpl> self, JobPtr job);
    QCoro::Task<void> afterCatalogJob(qint64 playlistId, const CatalogSyncResult &result, long long skewAtStart);
    QCoro::Task<bool> correctClockFromAccount(qint64 playlistId, long long skewAtStart);
    QCoro::Task<void> correctClockFromGuide(const EpgSyncResult &result);
    QCoro::Task<void> writeSkew(std::optional<long long> estimate);
    void stamp(JobKind kind, qint64 playlistId);
    void onSettingChange();
    static QCoro::Task<void> followHiddenCategories(std::weak_ptr<SyncSchedulerImpl> self, std::shared_ptr<bool> stop);
    void applyHidden(std::set<qint64> ids);
    static QCoro::Task<void> passQuietly(std::weak_ptr<SyncSchedulerImpl> self);

    CatalogDatabase &database_;
    SettingsStore &settings_;
    CredentialStore *credentials_;
    std::shared_ptr<SyncTaskBundle> tasks_;
    SyncTaskBundleFactory defaultTasks_;
    SyncSchedulerEnvironment environment_;
    std::optional<SyncSchedulerOptions> options_;
    bool disposed_ = false;
    int passes_ = 0;

    std::deque<JobPtr> queue_;
    std::map<qint64, JobPtr> running_;
    int runningCount_ = 0;
    std::map<std::pair<JobKind, qint64>, UtcTime> failureTimes_;
    std::map<qint64, std::shared_ptr<SyncProgressFeed>> progress_;

    std::unique_ptr<ClockTimer> passTimer_;
    std::unique_ptr<ClockTimer> debounceTimer_;
    std::unique_ptr<SettingWatch> localeWatch_;
    std::shared_ptr<bool> hiddenWatchStop_;
    QMetaObject::Connection holdConnection_;
    std::optional<QString> lastLocale_;
    std::optional<std::set<qint64>> lastHidden_;
};

// Marks every guide stale, then runs a pass; every failure is swallowed.
QCoro::Task<void> markEpgStaleAndRunDueSyncs(SettingsStore &settings, SyncScheduler &scheduler);

} // namespace torvel
