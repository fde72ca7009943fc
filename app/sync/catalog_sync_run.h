#pragma once
// One catalog sync of one playlist, as the sync worker runs it: the request,
// the worker's database connection, the sinks for progress, committed
// sections and log lines, the run's cancel token, the application clock, the
// generations begun and not yet committed, the categories each section showed
// before the run, and the reports of the committed sections.
//
// Sections are written through a SectionWriter (section_writer.h) and made
// visible with commitSection, strictly in the order live, movie, series.
// Whatever way a run ends, discardPending removes what it left pending.

#include "data/catalog_dao.h"
#include "frame/async/cancel_token.h"
#include "frame/async/ready_step.h"
#include "frame/async/serial_gate.h"
#include "frame/clock.h"
#include "frame/timer_clock.h"
#include "sync/sync_values.h"

#include <QCoroAsyncGenerator>
#include <QElapsedTimer>

#include <exception>
#include <functional>
#include <map>
#include <vector>

namespace torvel {

class SectionWriter;
class XtreamClient;
struct AccountInfo;

// The marker every cancellation-aware step of a run raises; distinct from
// every failure kind.
class SyncCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "sync cancelled"; }
};

// Forwards the items, error and end of `source`. Once the token is
// cancelled, the next step of the stream raises SyncCancelled instead and the
// source is dropped (its frame destroyed); after the end the token is moot.
// Items that are ready at once are taken without the stack growing.
template <typename T>
QCoro::AsyncGenerator<T> streamUntilCancelled(CancelToken token, QCoro::AsyncGenerator<T> source)
{
    if (token.isCancelled())
        throw SyncCancelled();
    auto it = co_await readyStep(source.begin());
    while (it != source.end()) {
        if (token.isCancelled())
            throw SyncCancelled();
        co_yield std::move(*it);
        if (token.isCancelled())
            throw SyncCancelled();
        co_await readyStep(++it);
    }
}

class CatalogSyncRun {
public:
    using ProgressSink = std::function<void(const SyncProgress &)>;
    using SectionSink = std::function<void(const SectionSyncReport &)>;
    using LogSink = std::function<void(const QString &)>;

    // The stopwatch starts here; `deviceClock` is the device's clock, to
    // which the request's clock offset is added.
    CatalogSyncRun(CatalogDatabase &database, CatalogSyncRequest request, ProgressSink onProgress = {},
                   SectionSink onSection = {}, LogSink log = {}, TimeSource deviceClock = systemUtcNow);
    CatalogSyncRun(const CatalogSyncRun &) = delete;
    CatalogSyncRun &operator=(const CatalogSyncRun &) = delete;

    CatalogDatabase &database() const { return database_; }
    const CatalogSyncRequest &request() const { return request_; }
    qint64 playlistId() const { return request_.playlist.id; }
    bool isXtream() const { return request_.playlist.kind == PlaylistKind::xtream; }
    // The login that stream addresses lose before they are stored (Xtream only).
    std::optional<StreamLogin> streamLogin() const;

    // Cancels the run's token; safe at any time and more than once. A run
    // asked to cancel ends cancelled whatever fails after the request (a
    // write on the row of a playlist removed meanwhile, say).
    void cancel();
    const CancelToken &cancelToken() const { return cancelToken_; }
    // Raises SyncCancelled once the token is cancelled.
    void throwIfCancelled() const;

    // The device's time plus the request's clock offset.
    UtcTime now() const;
    std::chrono::microseconds elapsed() const;

    // A fraction is clamped to 0..1 and never goes down; none means the size
    // of the source is unknown (a later number is taken as it is). Each call
    // publishes the running progress with the committed sections.
    void reportProgress(std::optional<double> fraction);
    std::optional<double> progress() const { return progress_; }

    // Generations begun and neither committed nor discarded.
    std::map<Section, qint64> &pendingGenerations() { return pending_; }
    // Discards every pending generation: a discarded one or one that is no
    // longer discardable (a state error) leaves the map; a database failure
    // is logged and keeps its entry; anything else is raised.
    QCoro::Task<void> discardPending();

    // The section's categories visible now, in user order then id.
    QCoro::Task<QList<Category>> loadCategoryRows(Section section);
    // Loads categoriesBefore for live, movie and series, checking for
    // cancellation after each.
    QCoro::Task<void> loadCategoriesBefore();
    QList<Category> categoriesBefore(Section section) const;

    // Makes the writer's generation current, records and publishes its
    // report, then replaces the section's search rows and their full-text
    // entries (SearchDao::updateSection) and deletes older generations. A
    // failure of these last steps
    // leaves the section committed with its report recorded, and is raised.
    QCoro::Task<SectionSyncReport> commitSection(SectionWriter &writer, qint64 requests = 0, bool fallbackUsed = false);
    // Reports of the committed sections, in commit order.
    const std::vector<SectionSyncReport> &reports() const { return reports_; }
    std::map<Section, SectionSyncReport> reportsBySection() const;

    // Episodes of M3U series, which are not kept by generation: the highest
    // episode id of the whole table (the import's watermark), the batched
    // insert-or-replace of waiting rows (the list is emptied), and the removal
    // of the playlist's episodes up to the watermark, one pass at a time with
    // a cancellation check before each.
    QCoro::Task<qint64> maxEpisodeId();
    QCoro::Task<void> flushRows(std::vector<EpisodesCompanion> &rows);
    QCoro::Task<void> deleteStaleEpisodes(qint64 watermark);
    // Stores the guide links of the M3U header on the run's playlist.
    QCoro::Task<void> saveHeaderEpgUrls(QStringList urls);

    // Hands a line to the log sink, the password and the user name masked.
    void log(const QString &line) const;

    // The whole sync, called once: the categories shown before, then the
    // download of the playlist's kind. Provider, storage and cancellation
    // failures become the result; whatever is left pending is discarded.
    QCoro::Task<CatalogSyncResult> run();
    // Set once the provider refused the login and the playlist was blocked.
    bool authBlocked() const { return authBlocked_; }

    // The playlist row's account, its server offset and, when given, a new
    // base address; nothing else changes.
    QCoro::Task<void> updatePlaylistAccount(AccountInfo account, std::optional<QString> baseUrl);
    QCoro::Task<void> markAuthBlocked();

    // One of the run's request slots, held for one provider request while
    // the pass lives; waits first come first served and raises
    // SyncCancelled instead once the run is cancelled.
    //   const SerialGate::Pass slot = co_await run.requestSlot();
    QCoro::Task<SerialGate::Pass> requestSlot();
    // Waits until the previous per-category list request started at least
    // the tuning's spacing ago; calls wait in turn.
    QCoro::Task<void> awaitCategorySpacing();
    // The time and timers of that spacing: the system's unless set.
    void setTimerClock(std::shared_ptr<TimerClock> clock) { timers_ = std::move(clock); }
    // Awaits a step that runs beside others: its failure is kept as the
    // first error (when none is yet) and cancels the run; never fails.
    QCoro::Task<void> runSectionStep(QCoro::Task<void> step);
    // The first error of the concurrent steps, else a cancellation.
    void rethrowFirstError() const;

private:
    QCoro::Task<void> syncXtream();
    QCoro::Task<void> syncXtreamSection(XtreamClient &client, Section section, std::unique_ptr<SectionWriter> &writer,
                                        QList<Category> categories, CompleterPtr previousDone, CompleterPtr done);
    QCoro::Task<void> syncXtreamSectionSteps(XtreamClient &client, Section section,
                                             std::unique_ptr<SectionWriter> &writer, QList<Category> categories,
                                             CompleterPtr previousDone);
    QCoro::Task<qint64> fetchStreamsInto(XtreamClient &client, SectionWriter &writer, const QList<Category> &categories,
                                         std::optional<QString> categoryId);
    QCoro::Task<void> failWhenSectionHadItems(Section section, const QString &message);

    CatalogDatabase &database_;
    CatalogSyncRequest request_;
    ProgressSink onProgress_;
    SectionSink onSection_;
    LogSink log_;
    TimeSource deviceClock_;
    CancelToken cancelToken_;
    bool cancelAsked_ = false;
    QElapsedTimer stopwatch_;
    std::map<Section, qint64> pending_;
    std::map<Section, QList<Category>> categoriesBefore_;
    std::vector<SectionSyncReport> reports_;
    std::optional<double> progress_ = 0.0;
    // Provider requests at a time, and the turn of the category spacing.
    SerialGate requestSlots_;
    SerialGate spacingChain_{1};
    std::shared_ptr<TimerClock> timers_ = systemTimerClock();
    std::optional<qint64> lastCategoryRequestMs_; // on timers_
    std::exception_ptr firstError_;
    bool authBlocked_ = false;
};

} // namespace torvel
