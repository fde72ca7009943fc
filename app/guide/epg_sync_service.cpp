/*
 * Turns guide requests into syncs that run one after another. queueSync gives the caller a ticket
 * and starts runQueued, which waits for the ticket before it and calls syncPlaylist; that adds
 * timing and error capture around runSync, where the work is done. runSync gathers the stored
 * state, downloads the sources in turn, hands all of them to the import as one job, and then
 * builds the report from the download state and the import's outcomes. inFlight_ and tail_ hold
 * the queue, and alive_ is shared with coroutines that may resume after the service is gone.
 */
#include "guide/epg_sync_service.h"

#include "data/epg_dao.h"
#include "frame/freed_memory.h"
#include "frame/http/http_client.h"
#include "frame/log.h"
#include "frame/redact.h"
#include "frame/settings/settings_store.h"
#include "sources/epg_source_candidates.h"
#include "sources/playlists_dao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>

#include <algorithm>

namespace torvel {

QString systemLocaleName() { return QLocale::system().name(); }

QString guideDisplayLanguage(const QString &localeSetting, const std::function<QString()> &platformLocale)
{
    if (localeSetting != u"system")
        return localeSetting;
    try {
        const QString name = platformLocale ? platformLocale() : QString();
        // Both separators are cut, so "fr-CA" and "fr_CA" each give "fr". A name such as "de_DE"
        // gives "de", which is not in the list below and ends as "en".
        const QString language = name.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == u"en" || language == u"ar" || language == u"fr")
            return language;
    } catch (...) {}
    // Reached for an unlisted language, for the empty name of a missing locale function, and after
    // an exception.
    return QStringLiteral("en");
}

EpgSyncService::EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale)
    : EpgSyncService(db, settings, std::move(platformLocale), Environment())
{}

EpgSyncService::EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale,
                               Environment environment)
    : db_(db), settings_(settings), platformLocale_(std::move(platformLocale)), env_(std::move(environment)),
      tail_(makeCompleter())
{
    // The tail starts out completed, so the first queued sync has nothing to wait for.
    tail_->complete();
}

// The flag falls before the workers are stopped, so a queue step that resumes during or after the
// shutdown reads false and does not touch inFlight_.
EpgSyncService::~EpgSyncService()
{
    *alive_ = false;
    workers_->shutDown();
}

QCoro::Task<EpgSyncResult> awaitEpgSync(EpgSyncFuture future)
{
    // The result is set before done completes, so the optional holds a value after this wait. The
    // ticket is taken by value, which keeps it alive while waiting.
    co_await awaitCompleter(future->done);
    const EpgSyncResult result = *future->result; // shared: never moved from
    co_return result;
}

QCoro::Task<EpgSyncResult> EpgSyncService::syncPlaylist(qint64 playlistId)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // Nanoseconds are divided down to whole microseconds: 1,500,900 ns gives 1500.
    const auto elapsed = [&stopwatch] { return std::chrono::microseconds(stopwatch.nsecsElapsed() / 1000); };
    try {
        // runSync leaves the elapsed time at zero and it is filled in here; the result of a
        // replaced body passes through with its own time.
        if (!body_) {
            auto run = runSync(playlistId);
            EpgSyncResult result = co_await std::move(run);
            result.elapsed = elapsed();
            co_return result;
        }
        // The local copy keeps the function object alive while its coroutine is suspended, even if
        // setSyncBody replaces body_ meanwhile.
        SyncBody body = body_;
        auto run = body(playlistId);
        const EpgSyncResult result = co_await std::move(run);
        co_return result;
    } catch (...) {
        logLine(QStringLiteral("Guide sync of playlist ") + QString::number(playlistId) +
                QStringLiteral(" failed: internal"));
        EpgSyncResult failed(playlistId, SyncPhase::failed, elapsed());
        failed.error = EpgSyncError::internal;
        co_return failed;
    }
}

namespace {

// A source without an error compares unequal to all three values, so success counts as not
// retryable. The stamping rule in runSync relies on this.
bool isRetryable(const std::optional<EpgSyncError> &e)
{
    return e == EpgSyncError::network || e == EpgSyncError::timeout || e == EpgSyncError::tls;
}

void removeFiles(const EpgImportJob &job)
{
    for (const EpgImportSource &s : job.sources)
        if (s.filePath)
            QFile::remove(*s.filePath);
}

} // namespace

QCoro::Task<EpgSyncResult> EpgSyncService::runSync(qint64 playlistId)
{
    // The zero duration is a placeholder that syncPlaylist overwrites. These early failures leave
    // the playlist's last sync time as it was.
    const auto failedWith = [playlistId](EpgSyncError error) {
        EpgSyncResult r(playlistId, SyncPhase::failed, std::chrono::microseconds(0));
        r.error = error;
        return r;
    };
    PlaylistsDao playlists(db_);
    auto playlistTask = playlists.getPlaylist(playlistId);
    const std::optional<Playlist> playlist = co_await std::move(playlistTask);
    if (!playlist)
        co_return failedWith(EpgSyncError::playlistMissing);
    if (playlist->authBlocked)
        co_return failedWith(EpgSyncError::authBlocked);
    const qint64 staleAfterMs = settings_.read(settings::epgStaleAfterMs);

    // The Xtream guide needs the password; own and header links never do.
    const bool needsPassword =
        playlist->kind == PlaylistKind::xtream && epgSourceCandidates(*playlist, std::nullopt).isEmpty();
    std::optional<QString> password;
    if (needsPassword && env_.passwords) {
        auto readTask = env_.passwords(passwordKeyOf(*playlist));
        password = co_await std::move(readTask);
    }
    QList<EpgSourceSpec> specs = epgSourceCandidates(*playlist, password);
    // Keeps the candidates at the front of the list and drops those beyond the limit.
    if (specs.size() > env_.limits.sources)
        specs.resize(env_.limits.sources);
    if (specs.isEmpty()) {
        // For such a playlist an empty list comes from the password, which was absent or gave no
        // candidate. For other playlists it means there is no guide to fetch, and the sync ends as
        // done with a fresh stamp.
        if (needsPassword)
            co_return failedWith(EpgSyncError::credentialsMissing);
        auto stampTask = playlists.setLastEpgSync(playlistId, now());
        co_await std::move(stampTask);
        co_await cleanupQuietly();
        co_return EpgSyncResult(playlistId, SyncPhase::done, std::chrono::microseconds(0));
    }

    auto liveTask = liveChannelsForMatching(playlistId);
    const MatchingInput live = co_await std::move(liveTask);
    auto manualTask = manualLinks(playlistId);
    const QList<EpgManualLink> manual = co_await std::move(manualTask);
    const QString language = displayNameLanguage();

    EpgDao dao(db_);
    // works and mapped run in parallel: the same index means the same source in both, so the two
    // must be filled in the same order.
    std::vector<EpgSourceWork> works;
    QList<EpgSourceChannels> storedBySource;
    for (const EpgSourceSpec &spec : specs) {
        EpgSourceWork work;
        work.spec = spec;
        auto ensureTask = dao.ensureSource(spec.url);
        work.sourceId = co_await std::move(ensureTask);
        auto stateTask = dao.sourceState(work.sourceId);
        work.state = co_await std::move(stateTask);
        auto storedTask = dao.storedChannels(work.sourceId);
        // Read before the download, since the preview match needs the old channels and the report
        // uses their count for sources that were not updated.
        work.storedChannels = co_await std::move(storedTask);
        EpgSourceChannels channels{work.sourceId, {}};
        for (const EpgChannel &c : work.storedChannels)
            channels.channels << xmltvChannelFromStored(c);
        storedBySource << std::move(channels);
        works.push_back(std::move(work));
    }
    // What the playlist would use of the stored guide channels now.
    const EpgMatchResult preview = EpgMatcher(indexGuideChannelsBySource(storedBySource)).match(live.channels, manual);
    std::vector<QSet<QString>> mapped;
    for (const EpgSourceWork &work : works) {
        auto mappedTask = mappedXmlIds(work.sourceId);
        mapped.push_back(co_await std::move(mappedTask));
    }

    QString folder = QDir::tempPath();
    if (env_.temporaryFolder) {
        auto folderTask = env_.temporaryFolder();
        folder = co_await std::move(folderTask);
    }
    const std::unique_ptr<HttpClient> client = createHttpClient(playlist->allowBadCert, playlist->userAgent);
    struct ServerReading {
        UtcTime server;
        UtcTime local;
        qint64 skewMs;
    };
    // Only the first reading is kept, so with three sources that each report a server time, the
    // earliest report wins. The shared pointer keeps the slot alive for as long as a copy of the
    // sink exists.
    auto firstReading = std::make_shared<std::optional<ServerReading>>();
    const ServerTimeSink serverTime = [firstReading](UtcTime server, UtcTime local, qint64 skewMs) {
        if (!*firstReading)
            *firstReading = ServerReading{server, local, skewMs};
    };
    // One download at a time. Each holds a reference into works while suspended, so the vector
    // must not grow or shrink during this loop.
    for (size_t i = 0; i < works.size(); ++i) {
        const auto used = preview.xmlIdsBySource().find(works[i].sourceId);
        auto downloadTask = downloadSource(*client, works[i], mapped[i], serverTime,
                                           used == preview.xmlIdsBySource().end() ? QSet<QString>() : used->second,
                                           staleAfterMs, folder);
        co_await std::move(downloadTask);
    }

    EpgImportJob job;
    job.playlistId = playlistId;
    // A source without a fresh file still gets an entry, with no path. Its last flag is true only
    // when the server was reached and no error was recorded, as with an unchanged guide.
    for (const EpgSourceWork &work : works)
        job.sources << work.importSource.value_or(EpgImportSource{
            work.sourceId, work.reached, std::nullopt, std::nullopt, std::nullopt, work.reached && !work.error});
    for (const EpgMatchChannel &c : live.channels)
        job.channels << EpgImportChannel{c.key.text(), c.name, c.nameKey, c.xmlId, c.tvgName};
    for (const EpgManualLink &m : manual)
        job.manualLinks << EpgImportManualLink{m.channelKey.text(), m.sourceId, m.xmlId};
    job.pastDays = live.maxCatchupDays;
    job.language = language;
    // The job carries the distance between the service clock and the system clock as a number
    // instead of the clock function. A service clock one hour ahead gives 3,600,000,000; with the
    // default clock the value is close to zero.
    job.clockOffsetMicros = microsSinceEpoch(now()) - microsSinceEpoch(systemUtcNow());
    job.batchSize = env_.limits.programmesPerChunk;

    EpgImportResult imported;
    try {
        if (env_.runner == EpgSyncRunner::isolate) {
            // Passing workers_ lets the destructor stop and join an import that is still running.
            auto importTask = runEpgImportInWorker(db_, job, workers_);
            imported = co_await std::move(importTask);
        } else {
            auto importTask = runEpgImport(db_, job);
            imported = co_await std::move(importTask);
        }
    } catch (...) {
        // The downloaded files are deleted on this path too. The rethrow ends in syncPlaylist as
        // an internal failure, and the playlist is not stamped.
        removeFiles(job);
        throw;
    }
    removeFiles(job);

    EpgSyncResult result(playlistId, SyncPhase::done, std::chrono::microseconds(0));
    for (const EpgSourceWork &work : works) {
        const auto outcome = imported.outcomes.find(work.sourceId);
        const bool hasOutcome = outcome != imported.outcomes.end();
        EpgSourceReport report;
        report.sourceId = work.sourceId;
        // The address can be built with the playlist's password, so it enters the report only
        // after redaction.
        report.url = redactForLog(work.spec.url);
        // An error from the download takes precedence over one from the import.
        report.error = work.error ? work.error : hasOutcome ? outcome->second.error : std::nullopt;
        // The order of the tests matters: an error wins even when a fresh file exists, and a
        // missing file means not modified only when there was no error.
        report.outcome = report.error         ? EpgSourceOutcome::failed
                         : !work.importSource ? EpgSourceOutcome::notModified
                                              : EpgSourceOutcome::updated;
        report.channels = qint64(work.storedChannels.size());
        if (report.outcome == EpgSourceOutcome::updated) {
            // The import may have changed the channels of an updated source, so they are counted
            // again from the store.
            auto countTask = dao.storedChannels(work.sourceId);
            report.channels = qint64((co_await std::move(countTask)).size());
        }
        if (work.message)
            report.message = redactForLog(*work.message);
        report.programmes = hasOutcome ? outcome->second.programmes : 0;
        report.pass1Ran = hasOutcome && outcome->second.pass1Ran;
        report.conditional = work.conditional;
        result.sources << std::move(report);
    }
    for (const QString &line : imported.log)
        logLine(QStringLiteral("Guide sync of playlist ") + QString::number(playlistId) + QStringLiteral(": ") + line);

    // Looks at download errors only. A timeout plus a TLS error leaves the old stamp in place,
    // while a timeout plus an unchanged guide sets a new one. works is not empty here, because an
    // empty source list returned earlier.
    const bool allRetryable =
        std::all_of(works.begin(), works.end(), [](const EpgSourceWork &w) { return isRetryable(w.error); });
    if (!allRetryable) {
        auto stampTask = playlists.setLastEpgSync(playlistId, now());
        co_await std::move(stampTask);
    }
    co_await cleanupQuietly();

    // One failed source makes the whole sync failed, even if others were updated, and the first
    // error in source order becomes the error of the result.
    for (const EpgSourceReport &r : result.sources)
        if (r.error) {
            result.phase = SyncPhase::failed;
            result.error = r.error;
            break;
        }
    result.mappedChannels = imported.mappedChannels;
    if (*firstReading) {
        result.serverDate = (*firstReading)->server;
        result.serverDateReceivedAt = (*firstReading)->local;
        result.skewAtReceiptMs = (*firstReading)->skewMs;
    }
    co_return result;
}

EpgSyncFuture EpgSyncService::queueSync(qint64 playlistId)
{
    // Requests for playlists 7, 8 and 7 give two runs; the third call shares the first ticket as
    // long as that sync is waiting or running.
    if (const auto it = inFlight_.find(playlistId); it != inFlight_.end())
        return it->second;
    auto future = std::make_shared<EpgSyncTicket>();
    // The old tail is saved before the new ticket replaces it, otherwise the sync would wait for
    // itself. The map entry must also exist before runQueued starts, because that can run at once
    // when the previous sync has ended.
    CompleterPtr previous = tail_;
    tail_ = future->done;
    inFlight_[playlistId] = future;
    runQueued(this, alive_, std::move(previous), playlistId, future); // runs on by itself
    return future;
}

// Static, with its arguments by value, so that it can still complete the ticket when the service
// no longer exists.
QCoro::Task<void> EpgSyncService::runQueued(EpgSyncService *service, std::shared_ptr<bool> alive, CompleterPtr previous,
                                            qint64 playlistId, EpgSyncFuture future)
{
    co_await awaitCompleter(previous);
    if (*alive) {
        auto sync = service->syncPlaylist(playlistId);
        future->result.emplace(co_await std::move(sync));
    } else {
        EpgSyncResult cancelled(playlistId, SyncPhase::cancelled, std::chrono::microseconds(0));
        future->result.emplace(cancelled);
    }
    // The flag is read again because the service may have gone during the sync. The entry is
    // erased before done completes, so a caller that wakes up and queues the playlist again gets a
    // new run and not the finished ticket.
    if (*alive) {
        const auto it = service->inFlight_.find(playlistId);
        if (it != service->inFlight_.end() && it->second == future)
            service->inFlight_.erase(it);
    }
    // Comes last, also for a cancelled sync: it wakes the ticket's waiters and the next queue
    // step, which needs this to go on.
    future->done->complete();
}

QCoro::Task<qint64> EpgSyncService::removeUnusedEpgSources()
{
    // The service may go while the playlists are read: the program's end
    // drops it before the database, which then answers the reads in flight.
    const std::shared_ptr<bool> alive = alive_;
    try {
        PlaylistsDao playlists(db_);
        const QList<Playlist> all = co_await playlists.listPlaylists();
        if (!*alive)
            co_return 0;
        // The union over all playlists, so an address that two of them share stays until neither
        // uses it.
        QSet<QString> used;
        for (const Playlist &p : all)
            for (const QString &url : playlistEpgUrls(p))
                used.insert(url);
        EpgDao dao(db_);
        auto removal = dao.removeOrphanSources(std::move(used));
        const qint64 removed = co_await std::move(removal);
        co_return removed;
    } catch (...) {
        co_return 0;
    }
}

QCoro::Task<EpgSyncService::MatchingInput> EpgSyncService::liveChannelsForMatching(qint64 playlistId)
{
    // The category join gives a row per category, and DISTINCT folds them: a channel in three
    // visible categories comes back once. Channel and category link must both belong to the
    // section's current generation, which leaves out rows of other generations.
    auto task = db_.execute(
        QStringLiteral(
            "SELECT DISTINCT c.key AS k, c.name AS n, c.epg_xml_id AS xid, c.tvg_name AS tn, c.epg_name_key AS nk, "
            "c.catchup_days AS cd FROM channels c JOIN playlist_sections ps ON ps.playlist_id = c.playlist_id AND "
            "ps.section = ? JOIN channel_categories cc ON cc.channel_id = c.id AND cc.gen = ps.cur_gen JOIN "
            "categories g ON g.id = cc.category_id WHERE c.playlist_id = ? AND c.gen = ps.cur_gen AND (g.hidden = 0 OR "
            "EXISTS (SELECT 1 FROM epg_map m WHERE m.playlist_id = c.playlist_id AND m.channel_key = c.key AND "
            "m.manual = 1))"),
        {storedText(Section::live), playlistId});
    const SqlResult r = co_await std::move(task);
    MatchingInput out;
    out.channels.reserve(qsizetype(r.rows.size()));
    for (const ResultRow &row : r.rows) {
        out.maxCatchupDays = std::max(out.maxCatchupDays, row.at(5).toInt());
        auto key = tryParseItemKey(row.at(0).toText());
        if (!key)
            continue;
        // Keeps a null column apart from an empty text.
        auto optionalText = [&](int i) {
            return row.at(i).isNull() ? std::nullopt : std::optional<QString>(row.at(i).toText());
        };
        // The stored name key as it is, even when empty.
        out.channels << EpgMatchChannel(std::move(*key), row.at(1).toText(), row.at(4).toText(), optionalText(2),
                                        optionalText(3));
    }
    co_return out;
}

QCoro::Task<QList<EpgManualLink>> EpgSyncService::manualLinks(qint64 playlistId)
{
    EpgDao dao(db_);
    auto task = dao.mapEntries(playlistId);
    const std::vector<EpgMapEntry> entries = co_await std::move(task);
    QList<EpgManualLink> out;
    for (const EpgMapEntry &e : entries) {
        if (!e.manual)
            continue;
        if (auto key = tryParseItemKey(e.channelKey))
            out << EpgManualLink(std::move(*key), e.sourceId, e.xmlId);
    }
    co_return out;
}

QCoro::Task<QSet<QString>> EpgSyncService::mappedXmlIds(qint64 sourceId)
{
    EpgDao dao(db_);
    auto task = dao.mappedXmlIds(sourceId);
    co_return co_await std::move(task);
}

QString EpgSyncService::displayNameLanguage() const
{
    return guideDisplayLanguage(settings_.read(settings::locale), platformLocale_);
}

QCoro::Task<void> EpgSyncService::cleanupQuietly()
{
    // A failed vacuum is swallowed so that it cannot turn a finished sync into a failure, and the
    // memory release below runs either way.
    try {
        auto task = db_.incrementalVacuum();
        co_await std::move(task);
    } catch (...) {}
    // What the guide's download, reader and batches freed goes back.
    releaseFreedMemorySoon();
}

} // namespace torvel
