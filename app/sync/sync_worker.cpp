/*
 * Runs a catalog refresh on its own thread and supervises it from the caller's.
 * superviseSyncWorker starts a thread around an entry; runSyncWorker has the shape of such an
 * entry and sends back a cancel port, then progress, reports and log lines, and last the result.
 * These messages are posted to the supervisor's side, where Supervision applies them until the
 * exit message arrives. A worker that ends without a result has its pending generations discarded
 * and its job finished as failed, unless the application is shutting down.
 */
#include "sync/sync_worker.h"

#include "data/sections_dao.h"
#include "sources/playlists_dao.h"
#include "sync/catalog_sync_run.h"

#include <QTimer>

#include <mutex>

namespace torvel {

namespace {

// The thread of one sync worker: an event loop that runs the entry, then
// reports the end.
class SyncWorkerThread : public QThread {
public:
    SyncWorkerThread(SyncWorkerEntry entry, SyncWorkerStart start)
        : entry_(std::move(entry)), start_(std::move(start)), reply_(start_.replyPort)
    {
        setObjectName(QStringLiteral("sync worker"));
    }

protected:
    void run() override
    {
        QObject context;
        std::optional<QCoro::Task<void>> body;
        // The zero timer starts the entry from inside the event loop, so its awaits can resume
        // there and quit() ends the running exec().
        QTimer::singleShot(0, &context, [this, &body] { body.emplace(runEntry()); });
        exec();
        // The coroutine is let go on this thread before the exit is reported, as the supervisor
        // moves on once it hears of it.
        body.reset();
        reply_(SyncWorkerExit{});
    }

private:
    QCoro::Task<void> runEntry()
    {
        try {
            co_await entry_(std::move(start_));
        } catch (const std::exception &e) {
            // The notice does not end the supervision; a failed entry still reaches quit() and
            // shows up as an exit without a result.
            reply_(SyncWorkerError{QString::fromUtf8(e.what())});
        } catch (...) {
            reply_(SyncWorkerError{QStringLiteral("unknown failure")});
        }
        quit();
    }

    SyncWorkerEntry entry_;
    SyncWorkerStart start_;
    // Copied from start_ and so declared after it. The entry takes start_ away, but the error and
    // exit messages still need the sink.
    SyncMessageSink reply_;
};

// The way from the main thread to a worker's port, which the worker sends
// from its own thread; a cancel asked before it arrived goes out with it.
struct CancelLine {
    // Guards both fields between the two threads, so whichever of port and cancel comes second
    // does the sending. It is held during the send, so a port must not call back into this object.
    std::mutex mutex;
    std::function<void()> port;
    bool requested = false;

    void setPort(std::function<void()> p)
    {
        std::lock_guard lock(mutex);
        port = std::move(p);
        if (requested)
            port();
    }
    void cancel()
    {
        std::lock_guard lock(mutex);
        requested = true;
        if (port)
            port();
    }
};

// The supervisor's side, on the main thread.
struct Supervision {
    std::shared_ptr<CatalogSyncJobState> job;
    std::function<void(const QString &)> log;
    // Read only after ended has completed; still empty then if the worker died on the way.
    std::optional<CatalogSyncResult> result;
    CompleterPtr ended = makeCompleter();

    void dispatch(SyncWorkerMessage message)
    {
        if (auto *p = std::get_if<SyncProgress>(&message))
            job->publishProgress(*p);
        else if (auto *r = std::get_if<SectionSyncReport>(&message))
            job->recordReport(*r);
        else if (auto *line = std::get_if<SyncLogLine>(&message)) {
            if (log)
                log(line->text);
        } else if (auto *done = std::get_if<CatalogSyncResult>(&message))
            result = *done;
        else if (std::holds_alternative<SyncWorkerExit>(message))
            ended->complete();
        // The worker's port is kept by the cancel line; an error notice has
        // no effect of its own.
    }
};

} // namespace

QCoro::Task<void> runSyncWorker(SyncWorkerStart start)
{
    struct Control {
        bool cancelRequested = false;
        CatalogSyncRun *run = nullptr;
    };
    QObject home;
    auto port = std::make_shared<detail::ClientPort>(&home);
    // Shared with the posted calls, which may outlive this coroutine's frame.
    auto control = std::make_shared<Control>();
    start.replyPort(SyncWorkerPort{[port, control] {
        port->post([control] {
            // The flag keeps a cancel that is handled before the run exists; one handled after the
            // run has ended finds a null pointer and does nothing.
            control->cancelRequested = true;
            if (control->run)
                control->run->cancel();
        });
    }});

    CatalogDatabase database(start.connection);
    const SyncMessageSink reply = start.replyPort;
    CatalogSyncRun run(
        database, std::move(start.request), [reply](const SyncProgress &p) { reply(p); },
        [reply](const SectionSyncReport &r) { reply(r); }, [reply](const QString &line) { reply(SyncLogLine{line}); });
    control->run = &run;
    if (control->cancelRequested)
        run.cancel();
    std::optional<CatalogSyncResult> result;
    std::exception_ptr failure;
    try {
        result = co_await run.run();
    } catch (...) {
        // Held back so that the clean-up below happens on success and failure alike: the database
        // is closed before the result or the error goes out.
        failure = std::current_exception();
    }
    control->run = nullptr;
    database.close();
    port->detach();
    if (failure)
        std::rethrow_exception(failure);
    reply(*result);
}

int SyncWorkerRegistry::add(Worker worker)
{
    const int id = next_++;
    workers_.emplace(id, std::move(worker));
    return id;
}

void SyncWorkerRegistry::remove(int id) { workers_.erase(id); }

void SyncWorkerRegistry::shutDown()
{
    // Set first, so that a supervision beginning from now on throws SyncCancelled. All workers are
    // cancelled before the first wait, which lets them wind down side by side.
    shutDown_ = true;
    for (auto &[id, worker] : workers_)
        if (worker.cancel)
            worker.cancel();
    for (auto &[id, worker] : workers_)
        worker.thread->wait();
}

QCoro::Task<CatalogSyncResult> superviseSyncWorker(CatalogDatabase &database, CatalogSyncRequest request,
                                                   std::shared_ptr<CatalogSyncJobState> job,
                                                   std::function<void(const QString &)> log,
                                                   std::shared_ptr<SyncWorkerRegistry> registry, SyncWorkerEntry entry)
{
    if (registry->isShutDown())
        throw SyncCancelled();
    // Read now because the request is moved into the thread below.
    const qint64 playlistId = request.playlist.id;
    auto supervision = std::make_shared<Supervision>();
    supervision->job = job;
    supervision->log = std::move(log);
    auto cancelLine = std::make_shared<CancelLine>();

    QObject home;
    auto port = std::make_shared<detail::ClientPort>(&home);
    // Runs on the worker's thread: the worker's port is taken at once, so
    // that an exit can cancel before the main thread sees it.
    SyncMessageSink sink = [port, supervision, cancelLine](SyncWorkerMessage message) {
        if (auto *p = std::get_if<SyncWorkerPort>(&message))
            cancelLine->setPort(p->send);
        port->post(
            [supervision, message = std::move(message)]() mutable { supervision->dispatch(std::move(message)); });
    };
    auto thread = std::make_unique<SyncWorkerThread>(
        std::move(entry), SyncWorkerStart{database.worker(), std::move(sink), std::move(request)});
    // Registered before it starts, so shutDown() knows of each running worker. The registry only
    // borrows the thread pointer, hence the removal before the thread object goes.
    const int id = registry->add({thread.get(), [cancelLine] { cancelLine->cancel(); }});
    thread->start();
    job->setCanceller([cancelLine] { cancelLine->cancel(); });

    co_await awaitCompleter(supervision->ended);
    // The exit message is sent from inside run(), so the thread may still be finishing, and a
    // QThread must not be destroyed while it runs.
    thread->wait();
    job->setCanceller({});
    registry->remove(id);
    port->detach();
    // A result that arrived counts even during shutdown.
    if (supervision->result) {
        const CatalogSyncResult result = *supervision->result;
        co_return result;
    }
    if (registry->isShutDown())
        throw SyncCancelled(); // at exit the database is not touched again

    // Died without a result: what it left pending goes.
    SectionsDao sections(database);
    for (Section s : {Section::live, Section::movie, Section::series}) {
        const SectionState state = co_await sections.readSectionState(playlistId, s);
        // A generation is pending only while max is ahead of cur: with cur 4 and max 5, generation
        // 5 is discarded; with both at 5 the section is left as it is.
        if (state.cur >= state.max)
            continue;
        try {
            co_await sections.discardGeneration(playlistId, s, state.max);
        } catch (const DatabaseError &e) {
            // A state error, such as for a generation no longer pending, leaves the other sections
            // to be handled; other database errors end the supervision.
            if (e.kind() != DatabaseErrorKind::state)
                throw;
        }
    }
    PlaylistsDao playlists(database);
    // Read afresh, since the request's copy dates from the start of the job; a playlist that is
    // gone counts as not blocked.
    const std::optional<Playlist> playlist = co_await playlists.getPlaylist(playlistId);
    co_return finishCatalogJob(*job, SyncPhase::failed, CatalogSyncError::internal, playlist && playlist->authBlocked);
}

} // namespace torvel
