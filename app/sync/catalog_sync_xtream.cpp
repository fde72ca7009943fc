// The Xtream download of a catalog sync: login, the three category lists,
// then one list request per section with a per-category fallback, written
// through the section writers and committed in the order live, movie,
// series. Provider requests share the run's request slots; per-category
// requests start at least the tuning's spacing apart.

#include "sync/catalog_sync_run.h"

#include "data/value_support.h"
#include "frame/async/ready_step.h"
#include "frame/http/xtream_error.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sync/section_writer.h"

#include <QAbstractEventDispatcher>
#include <QThread>

namespace torvel {

namespace {

// Waits for `duration` on the clock's timers, or less when the token fires first.
QCoro::Task<void> waitOrCancelled(TimerClock &clock, std::chrono::milliseconds duration, CancelToken token)
{
    // The wait returns normally whether the timer or the token ended it, so the caller has to
    // check for cancellation itself. Both callbacks hold the completer weakly: a queued call that
    // arrives after this frame has gone finds nothing to complete.
    CompleterPtr fired = makeCompleter();
    // The event dispatcher serves as an object that lives on this thread, so the queued call below
    // runs here.
    QObject *home = QAbstractEventDispatcher::instance(QThread::currentThread());
    std::weak_ptr<Completer> weak = fired;
    const CancelRegistration link = token.onCancel([home, weak](const QString &) {
        // The token may fire on any thread; the completer belongs to this one.
        QMetaObject::invokeMethod(
            home,
            [weak] {
                if (CompleterPtr c = weak.lock())
                    c->complete();
            },
            Qt::QueuedConnection);
    });
    // The frame owns the timer, so a wait cut short by the token takes its timer with it.
    const std::unique_ptr<ClockTimer> timer = clock.createTimer();
    QObject::connect(timer.get(), &ClockTimer::timeout, [weak] {
        if (CompleterPtr c = weak.lock())
            c->complete();
    });
    timer->start(duration);
    co_await awaitCompleter(fired);
}

// The failures of a whole-section list that the per-category requests may
// get around.
bool fallsBackToCategories(const XtreamError &e)
{
    switch (e.kind()) {
    case XtreamErrorKind::network:
    case XtreamErrorKind::unexpectedResponse:
    case XtreamErrorKind::htmlPage:
    case XtreamErrorKind::emptyResponse: return true;
    case XtreamErrorKind::httpStatus: {
        const auto *status = dynamic_cast<const XtreamHttpStatusError *>(&e);
        // Only server errors qualify: a 502 leads to the per-category requests, a 404 fails the
        // section.
        return status && status->statusCode() >= 500;
    }
    default: return false;
    }
}

// Hands every item of the stream to the writer; the stream is dropped (its
// request stopped) on any failure.
template <typename T>
QCoro::Task<qint64> addItems(CatalogSyncRun &run, QCoro::AsyncGenerator<T> stream, SectionWriter &writer)
{
    // Each item is added before the stream is advanced, so items are taken no faster than the
    // writer accepts them. The result counts the items handed over, which is how callers recognise
    // an empty reply.
    qint64 count = 0;
    auto it = co_await readyStep(stream.begin());
    while (it != stream.end()) {
        run.throwIfCancelled();
        CatalogItem item(std::move(*it));
        co_await writer.add(std::move(item));
        ++count;
        co_await readyStep(++it);
    }
    co_return count;
}

// The list is written through `out` because runSectionStep takes steps without a value. The target
// must outlive the step.
QCoro::Task<void> fetchCategoriesInto(CatalogSyncRun &run, XtreamClient &client, Section section, QList<Category> &out)
{
    const SerialGate::Pass slot = co_await run.requestSlot();
    out = co_await client.fetchCategories(section, run.cancelToken(), run.playlistId());
}

} // namespace

QCoro::Task<void> CatalogSyncRun::updatePlaylistAccount(AccountInfo account, std::optional<QString> baseUrl)
{
    PlaylistsDao playlists(database_);
    co_await guardDatabaseCall(playlists.updateAccount(playlistId(), std::move(account), std::move(baseUrl)));
}

QCoro::Task<void> CatalogSyncRun::markAuthBlocked()
{
    PlaylistsDao playlists(database_);
    co_await guardDatabaseCall(playlists.markAuthBlocked(playlistId()));
}

QCoro::Task<SerialGate::Pass> CatalogSyncRun::requestSlot()
{
    throwIfCancelled();
    SerialGate::Pass pass = co_await requestSlots_.enter();
    // The run may have been cancelled while this call stood in the queue. Raising here destroys
    // the pass, which frees the slot for the next in line.
    throwIfCancelled();
    co_return pass;
}

QCoro::Task<void> CatalogSyncRun::awaitCategorySpacing()
{
    throwIfCancelled();
    // The turn is held until the new start time has been stored at the end, so the next caller
    // measures from this request and not from the one before it.
    const SerialGate::Pass turn = co_await spacingChain_.enter();
    throwIfCancelled();
    if (lastCategoryRequestMs_) {
        // Timers may fire a little early: wait again for what is left. A
        // clock set back waits one spacing at most.
        lastCategoryRequestMs_ = std::min(*lastCategoryRequestMs_, timers_->nowMs());
        for (;;) {
            // With a spacing of 500 ms, a last start at 10000 and the clock at 10200, the wait is
            // 300. A timer that fires at 10498 leaves 2 for another round.
            const qint64 wait = *lastCategoryRequestMs_ + request_.tuning.requestSpacing.count() - timers_->nowMs();
            if (wait <= 0)
                break;
            co_await waitOrCancelled(*timers_, std::chrono::milliseconds(wait), cancelToken_);
            throwIfCancelled();
        }
    }
    throwIfCancelled();
    lastCategoryRequestMs_ = timers_->nowMs();
}

QCoro::Task<void> CatalogSyncRun::runSectionStep(QCoro::Task<void> step)
{
    try {
        co_await std::move(step);
    } catch (...) {
        // Steps stopped by the cancellation below end here too, with SyncCancelled. Keeping the
        // first error stops them from hiding the failure that caused it.
        if (!firstError_)
            firstError_ = std::current_exception();
        cancelToken_.cancel(); // the other steps stop; the first error decides
    }
}

void CatalogSyncRun::rethrowFirstError() const
{
    if (firstError_)
        std::rethrow_exception(firstError_);
    // A cancellation from outside can come after the last check of each step, so that none of them
    // failed; it is still raised here.
    throwIfCancelled();
}

QCoro::Task<void> CatalogSyncRun::syncXtream()
{
    const Playlist &playlist = request_.playlist;
    XtreamClient::Options options;
    options.baseUrl = playlist.baseUrl.value_or(QString());
    options.username = playlist.username.value_or(QString());
    options.password = request_.password.value_or(QString());
    options.userAgent = playlist.userAgent;
    options.allowBadCert = playlist.allowBadCert;
    // The client gets its time from the run, so the request's clock offset applies to it as well,
    // and its lines pass through log, which masks the login.
    options.now = [this] { return toDateTime(now()); };
    options.log = [this](const QString &line) { log(line); };
    std::unique_ptr<XtreamClient> client;
    try {
        client = std::make_unique<XtreamClient>(std::move(options));
    } catch (const XtreamArgumentError &) {
        throw CatalogSyncException(CatalogSyncError::credentialsMissing, QStringLiteral("invalid base URL"));
    }

    std::exception_ptr failure;
    try {
        // Login; an inactive account is stored before the run fails with it.
        std::optional<XtreamLogin> login;
        std::optional<AccountInfo> inactive;
        XtreamClient &c = *client;
        try {
            const SerialGate::Pass slot = co_await requestSlot();
            login = co_await c.login(cancelToken_);
        } catch (const XtreamAccountStatusError &e) {
            if (e.account())
                inactive = *e.account();
            // The account is stored after the handler, because C++ does not allow co_await inside
            // a catch block. By then the request slot has been given back too.
            failure = std::current_exception();
        }
        if (failure) {
            if (inactive)
                co_await updatePlaylistAccount(*inactive, std::nullopt);
            std::rethrow_exception(failure);
        }
        // Without https in the login the stored base address stays as it is.
        std::optional<QString> newBase;
        if (login->https)
            newBase = login->baseUrl;
        co_await updatePlaylistAccount(login->account, newBase);
        throwIfCancelled();
        reportProgress(0.05);

        // References to elements of a std::map stay valid while others are inserted, so a running
        // step can fill its list while the next entry is created.
        std::map<Section, QList<Category>> categories;
        {
            QCoro::Task<void> live =
                runSectionStep(fetchCategoriesInto(*this, c, Section::live, categories[Section::live]));
            QCoro::Task<void> movie =
                runSectionStep(fetchCategoriesInto(*this, c, Section::movie, categories[Section::movie]));
            QCoro::Task<void> series =
                runSectionStep(fetchCategoriesInto(*this, c, Section::series, categories[Section::series]));
            // The tasks started when they were created, so the three requests overlap and these
            // lines only collect them. Since runSectionStep does not fail, all three are awaited
            // before the locals they refer to go away.
            co_await std::move(live);
            co_await std::move(movie);
            co_await std::move(series);
        }
        rethrowFirstError();
        reportProgress(0.1);

        // The sections get their writer as a reference to the owning pointer, because the fallback
        // replaces the writer with a new one.
        std::map<Section, std::unique_ptr<SectionWriter>> writers;
        for (Section s : {Section::live, Section::movie, Section::series})
            writers[s] = co_await openSectionWriter(*this, s, categories[s]);

        // The completers chain the commits while the downloads overlap: live waits for nobody,
        // movie for live, series for movie.
        CompleterPtr liveDone = makeCompleter(), movieDone = makeCompleter(), seriesDone = makeCompleter();
        {
            QCoro::Task<void> live = runSectionStep(
                syncXtreamSection(c, Section::live, writers[Section::live], categories[Section::live], {}, liveDone));
            QCoro::Task<void> movie = runSectionStep(syncXtreamSection(
                c, Section::movie, writers[Section::movie], categories[Section::movie], liveDone, movieDone));
            QCoro::Task<void> series = runSectionStep(syncXtreamSection(
                c, Section::series, writers[Section::series], categories[Section::series], movieDone, seriesDone));
            co_await std::move(live);
            co_await std::move(movie);
            co_await std::move(series);
        }
        rethrowFirstError();
    } catch (...) {
        failure = std::current_exception();
    }
    // Failures were caught above so that the client is closed on every path before they are
    // raised.
    client->close();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CatalogSyncRun::syncXtreamSection(XtreamClient &client, Section section,
                                                    std::unique_ptr<SectionWriter> &writer, QList<Category> categories,
                                                    CompleterPtr previousDone, CompleterPtr done)
{
    // The next section's wait for this one does not watch the cancel token. Without completing
    // `done` after a failure as well, that wait would never end.
    std::exception_ptr failure;
    try {
        co_await syncXtreamSectionSteps(client, section, writer, std::move(categories), std::move(previousDone));
    } catch (...) {
        failure = std::current_exception();
    }
    // Finished either way: the next section may go on to its commit (or
    // find the run cancelled).
    done->complete();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CatalogSyncRun::syncXtreamSectionSteps(XtreamClient &client, Section section,
                                                         std::unique_ptr<SectionWriter> &writer,
                                                         QList<Category> categories, CompleterPtr previousDone)
{
    // Counts the whole-section request and then one for each category asked. A fallback over 12
    // categories, one of them the uncategorized entry, reports 1 + 11 = 12.
    qint64 requests = 1;
    bool fallback = false;
    qint64 items = 0;
    try {
        // The slot is given back at the end of the try block. The fallback takes one per category
        // and, with a single slot in the run, would wait for itself if this one were still held.
        const SerialGate::Pass slot = co_await requestSlot();
        items = co_await fetchStreamsInto(client, *writer, categories, std::nullopt);
        fallback = items == 0 && !categories.isEmpty(); // an empty reply over listed categories
    } catch (const XtreamError &e) {
        if (!fallsBackToCategories(e))
            throw;
        fallback = true;
    }
    if (fallback) {
        throwIfCancelled();
        SectionsDao sections(database_);
        // Items that arrived before the whole list failed go with their generation, so they do not
        // mix with those of the category requests.
        co_await guardDatabaseCall(sections.discardGeneration(playlistId(), section, writer->generation()));
        // The entry is erased only after the discard has gone through; if that fails, it stays for
        // discardPending.
        pending_.erase(section);
        writer = co_await openSectionWriter(*this, section, categories);
        SectionWriter &w = *writer;
        qint64 total = 0;
        for (const Category &category : categories) {
            if (category->extId == kUncategorizedExtId)
                continue;
            ++requests;
            const SerialGate::Pass slot = co_await requestSlot();
            // A failure in one category is not caught here: it ends the section before its commit,
            // so a partly downloaded section is not made visible.
            const qint64 n = co_await fetchStreamsInto(client, w, categories, category->extId);
            total += n;
        }
        // Single empty categories are fine; only a fallback that brings nothing at all is
        // questioned.
        if (total == 0)
            co_await failWhenSectionHadItems(section,
                                             storedText(section) + QStringLiteral(" fallback returned no items"));
    } else if (items == 0) {
        // No categories and no items: the provider sent nothing usable, which
        // must not empty a section that shows items.
        const QString message = storedText(section) + QStringLiteral(" returned no items");
        co_await failWhenSectionHadItems(section, message);
    }
    // The section is fully downloaded by now, and only its commit waits for its turn.
    if (previousDone)
        co_await awaitCompleter(previousDone);
    throwIfCancelled();
    co_await commitSection(*writer, requests, fallback);
}

QCoro::Task<void> CatalogSyncRun::failWhenSectionHadItems(Section section, const QString &message)
{
    SectionsDao sections(database_);
    const SectionState state = co_await guardDatabaseCall(sections.readSectionState(playlistId(), section));
    // A section that had no items before passes, and its empty generation is committed. Otherwise
    // the error keeps the commit from happening.
    if (state.items > 0)
        throw CatalogSyncException(CatalogSyncError::emptyResponse, message);
}

QCoro::Task<qint64> CatalogSyncRun::fetchStreamsInto(XtreamClient &client, SectionWriter &writer,
                                                     const QList<Category> &categories,
                                                     std::optional<QString> categoryId)
{
    // Whole-section requests are not spaced. A category request already holds its slot while it
    // waits here.
    if (categoryId)
        co_await awaitCategorySpacing();
    throwIfCancelled();
    // The set is built anew for each request, because the stream takes it over. It names all
    // categories of the section, also when only one is asked for.
    QSet<QString> known;
    for (const Category &c : categories)
        known.insert(c->extId);
    qint64 count = 0;
    const std::optional<CancelToken> token = cancelToken_;
    if (writer.section() == Section::live) {
        QCoro::AsyncGenerator<Channel> stream =
            client.streamLiveStreams(token, categoryId, request_.playlist.liveFormat, std::move(known), playlistId());
        count = co_await addItems(*this, std::move(stream), writer);
    } else if (writer.section() == Section::movie) {
        QCoro::AsyncGenerator<Movie> stream =
            client.streamVodStreams(token, categoryId, std::move(known), playlistId());
        count = co_await addItems(*this, std::move(stream), writer);
    } else {
        QCoro::AsyncGenerator<Series> stream = client.streamSeries(token, categoryId, std::move(known), playlistId());
        count = co_await addItems(*this, std::move(stream), writer);
    }
    // Each request ends with a flush, so its last rows do not wait for those of a later category
    // or for the commit.
    co_await writer.flush();
    co_return count;
}

} // namespace torvel
