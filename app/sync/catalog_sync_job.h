#pragma once
// One running catalog job on the main thread: its progress for listeners,
// coalesced so that a burst of fractions within one phase and set of visible
// sections reaches them at most once per progress interval (a change of
// phase or of the visible sections goes out at once); the reports of the
// sections committed so far; and its one result. Completing the job sends
// the final progress, posts the names of categories that disappeared to the
// sync notices, finishes the result and lets the listeners go.
//
// SyncNoticeStore: per playlist, the latest such notice, numbered, for the
// playlists screen to show and dismiss. Not persisted.
// removedCategoriesNoticeOf(store, id) watches one playlist's notice.

#include "frame/async/async_completer.h"
#include "frame/timer_clock.h"
#include "sync/sync_values.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>

namespace torvel {

class CatalogSyncJobState {
public:
    using Listener = std::function<void(const SyncProgress &)>;

    // `timers`: the time and timers of the progress window.
    explicit CatalogSyncJobState(qint64 playlistId, CatalogSyncTuning tuning = {},
                                 std::shared_ptr<TimerClock> timers = systemTimerClock());
    CatalogSyncJobState(const CatalogSyncJobState &) = delete;
    CatalogSyncJobState &operator=(const CatalogSyncJobState &) = delete;

    qint64 playlistId() const { return playlistId_; }
    const CatalogSyncTuning &tuning() const { return tuning_; }
    const SyncProgress &latest() const { return latest_; }
    const std::map<Section, SectionSyncReport> &reports() const { return reports_; }
    std::chrono::microseconds elapsed() const;

    // The listener gets the latest value at once; then, unless the job has
    // completed, every value published until completion or unsubscribe.
    int subscribe(Listener listener);
    void unsubscribe(int id);

    // Dropped once the job has completed; see the coalescing above.
    void publishProgress(const SyncProgress &value);
    SectionSyncReport recordReport(const SectionSyncReport &report);

    // Once: final progress (fraction 1.0 when done, else the last one; the
    // sections with a report as visible; the failure kind's name), the
    // notice of removed categories when the job is done or committed a
    // section, then the result.
    void complete(const CatalogSyncResult &result);
    bool isComplete() const { return result_.has_value(); }

    // Asks the job to stop: the canceller set by the running step (a sync
    // worker's port, an inline run) is called, now or as soon as one is set.
    // A job asked to stop posts no notice of removed categories.
    void requestCancel();
    bool cancelRequested() const { return cancelRequested_; }
    // The running step's way to stop; an empty function clears it.
    void setCanceller(std::function<void()> canceller);
    // Waits for the result.
    QCoro::Task<CatalogSyncResult> result();

private:
    void send(const SyncProgress &value);

    qint64 playlistId_;
    CatalogSyncTuning tuning_;
    QElapsedTimer stopwatch_;
    std::map<Section, SectionSyncReport> reports_;
    SyncProgress latest_;
    std::shared_ptr<TimerClock> timers_;
    std::unique_ptr<ClockTimer> throttleTimer_;
    std::optional<SyncProgress> pending_;
    qint64 lastPublishedAtMs_ = 0; // on timers_
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
    std::optional<CatalogSyncResult> result_;
    CompleterPtr done_ = makeCompleter();
    bool cancelRequested_ = false;
    std::function<void()> canceller_;
};

// The job's result: its playlist, the phase and kind, its reports and the
// time since the job was made.
CatalogSyncResult finishCatalogJob(const CatalogSyncJobState &job, SyncPhase phase,
                                   std::optional<CatalogSyncError> kind = std::nullopt, bool authBlocked = false);

struct SyncNotice {
    qint64 playlistId = 0;
    QStringList names;
    qint64 sequence = 0;

    bool operator==(const SyncNotice &) const = default;
};

class SyncNoticeStore : public QObject {
    Q_OBJECT
public:
    // The application's store, made on first use (main thread).
    static SyncNoticeStore &instance();

    // Nothing for no names; otherwise the playlist's notice is replaced by
    // one with the next number and `changed` is emitted.
    void post(qint64 playlistId, const QStringList &names);
    std::optional<SyncNotice> notice(qint64 playlistId) const;
    qint64 sequence() const { return sequence_; }
    // Removes the playlist's notice only while it is the one numbered
    // `sequence` (a newer notice recorded meanwhile stays) and then emits
    // `changed`; otherwise does nothing.
    void dismiss(qint64 playlistId, qint64 sequence);

signals:
    void changed(qint64 playlistId);

private:
    std::map<qint64, SyncNotice> notices_;
    qint64 sequence_ = 0;
};

// The watch of one playlist's notice: value() is the store's notice for it
// (or none) from the start, and `changed` follows every change the store
// announces for that playlist that gives another value (none once
// dismissed). Listening ends with the object.
class RemovedCategoriesNoticeWatch : public QObject {
    Q_OBJECT
public:
    RemovedCategoriesNoticeWatch(std::shared_ptr<SyncNoticeStore> store, qint64 playlistId, QObject *parent = nullptr);
    qint64 playlistId() const { return playlistId_; }
    const std::optional<SyncNotice> &value() const { return value_; }

signals:
    void changed();

private:
    std::shared_ptr<SyncNoticeStore> store_;
    qint64 playlistId_;
    std::optional<SyncNotice> value_;
};

std::unique_ptr<RemovedCategoriesNoticeWatch> removedCategoriesNoticeOf(std::shared_ptr<SyncNoticeStore> store,
                                                                        qint64 playlistId);

} // namespace torvel
