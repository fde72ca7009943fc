/*
 * Carries one catalog job's progress to its listeners and ends the job with a single result.
 * Progress is either sent at once or held, newest value only, until a timer fires; completion
 * drops what is held and sends a final value. Once the result is stored, later progress,
 * completions and cancel requests are ignored. The notice store keeps the removed category names
 * that a completed job posts, and the watch mirrors the entry of one playlist.
 */
#include "sync/catalog_sync_job.h"

namespace torvel {

CatalogSyncJobState::CatalogSyncJobState(qint64 playlistId, CatalogSyncTuning tuning,
                                         std::shared_ptr<TimerClock> timers)
    : playlistId_(playlistId), tuning_(tuning), latest_{.playlistId = playlistId, .phase = SyncPhase::queued},
      timers_(timers ? std::move(timers) : systemTimerClock())
{
    stopwatch_.start();
    // The window starts at construction, so an early value that is still queued with the same
    // sections waits, while a change to another phase goes out at once.
    lastPublishedAtMs_ = timers_->nowMs();
}

std::chrono::microseconds CatalogSyncJobState::elapsed() const
{
    return std::chrono::microseconds(stopwatch_.nsecsElapsed() / 1000);
}

// Returns 0 when nothing was registered, for an empty listener or a completed job. Real ids start
// at 1, so unsubscribing 0 has no effect.
int CatalogSyncJobState::subscribe(Listener listener)
{
    if (!listener)
        return 0;
    listener(latest_);
    // Checked after the call, because the listener may itself have led to the job's completion.
    if (result_)
        return 0;
    const int id = nextListener_++;
    listeners_.emplace(id, std::move(listener));
    return id;
}

void CatalogSyncJobState::unsubscribe(int id) { listeners_.erase(id); }

void CatalogSyncJobState::publishProgress(const SyncProgress &value)
{
    if (result_)
        return;
    const qint64 window = tuning_.progressInterval.count();
    // A clock set back holds a value one window at most.
    const qint64 sinceLast = std::max<qint64>(0, timers_->nowMs() - lastPublishedAtMs_);
    // With a window of 100 ms and the last send 30 ms ago, an unchanged phase and section set is
    // held and the timer runs for 70 ms. Further values only replace the held one.
    if (value.phase == latest_.phase && value.flipped == latest_.flipped && sinceLast < window) {
        pending_ = value;
        if (!throttleTimer_) {
            // One timer for the job's life: a listener that publishes while
            // it fires only stops it.
            throttleTimer_ = timers_->createTimer();
            QObject::connect(throttleTimer_.get(), &ClockTimer::timeout, throttleTimer_.get(), [this] {
                std::optional<SyncProgress> held = std::move(pending_);
                // A moved-from optional still counts as filled, so it is emptied explicitly, and
                // before sending, since a listener may publish again.
                pending_.reset();
                if (held && !result_)
                    send(*held);
            });
        }
        // A running timer is not restarted; otherwise a steady stream of values could put off the
        // send indefinitely.
        if (!throttleTimer_->isActive())
            throttleTimer_->start(std::chrono::milliseconds(window - sinceLast));
        return;
    }
    // The held value is older than this one and must not follow it later.
    if (throttleTimer_)
        throttleTimer_->stop();
    pending_.reset();
    send(value);
}

void CatalogSyncJobState::send(const SyncProgress &value)
{
    // Stored before the listeners run, so that one subscribing or reading latest() from a callback
    // sees the new value.
    latest_ = value;
    lastPublishedAtMs_ = timers_->nowMs();
    // A listener may unsubscribe itself or others while it runs.
    const std::map<int, Listener> listeners = listeners_;
    // The copy keeps the running function alive, and the lookup skips those removed during the
    // loop. A listener added meanwhile is not in the copy but has already received the value on
    // subscribing.
    for (const auto &[id, listener] : listeners)
        if (listeners_.count(id))
            listener(value);
}

SectionSyncReport CatalogSyncJobState::recordReport(const SectionSyncReport &report)
{
    reports_[report.section] = report;
    return report;
}

void CatalogSyncJobState::complete(const CatalogSyncResult &result)
{
    if (result_)
        return;
    if (throttleTimer_)
        throttleTimer_->stop();
    pending_.reset();
    SyncProgress final{.playlistId = playlistId_, .phase = result.phase};
    for (const auto &[section, report] : result.sections)
        final.flipped.insert(section);
    // A job that fails at 0.4 ends at 0.4; one that never had a fraction keeps none.
    final.fraction = result.phase == SyncPhase::done ? std::optional<double>(1.0) : latest_.fraction;
    if (result.error)
        final.error = enumText(*result.error);
    final.httpStatus = result.httpStatus;
    send(final);

    // A failed job that committed a section still posts, since those categories have already gone.
    if (!cancelRequested_ && (result.phase == SyncPhase::done || !result.sections.empty())) {
        QStringList names;
        for (Section s : {Section::live, Section::movie, Section::series})
            if (const auto it = result.sections.find(s); it != result.sections.end())
                names << it->second.removedCategoryNames;
        SyncNoticeStore::instance().post(playlistId_, names);
    }
    // Must be set before the completer fires, because result() dereferences it as soon as it
    // wakes.
    result_ = result;
    listeners_.clear();
    done_->complete();
}

void CatalogSyncJobState::requestCancel()
{
    if (result_ || cancelRequested_)
        return;
    cancelRequested_ = true;
    if (canceller_)
        canceller_();
}

void CatalogSyncJobState::setCanceller(std::function<void()> canceller)
{
    canceller_ = std::move(canceller);
    // Covers a request that came before the step registered its canceller.
    if (canceller_ && cancelRequested_ && !result_)
        canceller_();
}

QCoro::Task<CatalogSyncResult> CatalogSyncJobState::result()
{
    co_await awaitCompleter(done_);
    // A copy: QCoro's return_value moves from an lvalue that is not const.
    const CatalogSyncResult result = *result_;
    co_return result;
}

// Leaves httpStatus unset; a caller that knows the status has to add it.
CatalogSyncResult finishCatalogJob(const CatalogSyncJobState &job, SyncPhase phase,
                                   std::optional<CatalogSyncError> kind, bool authBlocked)
{
    return CatalogSyncResult{.playlistId = job.playlistId(),
                             .phase = phase,
                             .error = kind,
                             .sections = job.reports(),
                             .authBlocked = authBlocked,
                             .elapsed = job.elapsed()};
}

SyncNoticeStore &SyncNoticeStore::instance()
{
    static SyncNoticeStore *store = new SyncNoticeStore; // lives as long as the application
    return *store;
}

void SyncNoticeStore::post(qint64 playlistId, const QStringList &names)
{
    if (names.isEmpty())
        return;
    // One counter serves all playlists. If notice 4 is on screen and a new post makes it 5,
    // dismissing 4 leaves the new one in place.
    ++sequence_;
    notices_[playlistId] = SyncNotice{playlistId, names, sequence_};
    emit changed(playlistId);
}

std::optional<SyncNotice> SyncNoticeStore::notice(qint64 playlistId) const
{
    const auto it = notices_.find(playlistId);
    if (it == notices_.end())
        return std::nullopt;
    return it->second;
}

void SyncNoticeStore::dismiss(qint64 playlistId, qint64 sequence)
{
    const auto it = notices_.find(playlistId);
    if (it == notices_.end() || it->second.sequence != sequence)
        return;
    notices_.erase(it);
    emit changed(playlistId);
}

// The initial value is read through store_, so that member must stay declared before value_, and
// the store must not be null.
RemovedCategoriesNoticeWatch::RemovedCategoriesNoticeWatch(std::shared_ptr<SyncNoticeStore> store, qint64 playlistId,
                                                           QObject *parent)
    : QObject(parent), store_(std::move(store)), playlistId_(playlistId), value_(store_->notice(playlistId))
{
    connect(store_.get(), &SyncNoticeStore::changed, this, [this](qint64 id) {
        if (id != playlistId_)
            return;
        std::optional<SyncNotice> next = store_->notice(playlistId_);
        // Skips announcements that leave the value as it was, so changed() always means a
        // different value.
        if (next == value_)
            return;
        value_ = std::move(next);
        emit changed();
    });
}

std::unique_ptr<RemovedCategoriesNoticeWatch> removedCategoriesNoticeOf(std::shared_ptr<SyncNoticeStore> store,
                                                                        qint64 playlistId)
{
    return std::make_unique<RemovedCategoriesNoticeWatch>(std::move(store), playlistId);
}

} // namespace torvel
