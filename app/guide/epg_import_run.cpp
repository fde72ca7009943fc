/*
 * Carries a guide import through as one coroutine over a job it owns: ImportRun goes through its
 * stages in a fixed order, and each stage leaves in its members what later ones need. A source
 * whose file can't be read gets an outcome with an error and the other sources carry on, while a
 * stop request or a failed store read ends the whole run. ImportThread wraps the same coroutine in
 * a thread with its own event loop and database client. An Entry, shared by caller and thread,
 * carries the stop flag one way and the result or failure back.
 */
#include "guide/epg_import_run.h"

#include "data/database_error.h"
#include "data/epg_dao.h"
#include "guide/epg_matcher.h"
#include "guide/xmltv_reader.h"

#include <QThread>
#include <QTimer>

#include <cxxabi.h>

#include <algorithm>

#include <cstdlib>
#include <mutex>

namespace torvel {

namespace {

// The name of the type of the exception being handled, without namespaces;
// never its message, which may carry an address.
QString currentFailureTypeName()
{
    // Works only while a handler is active: outside one there is no current exception type and the
    // answer is "unknown". Callers therefore take the name inside the catch block, before they
    // leave it.
    const std::type_info *type = abi::__cxa_current_exception_type();
    if (!type)
        return QStringLiteral("unknown");
    int status = 0;
    // Given a null buffer, __cxa_demangle allocates the text with malloc, so it has to be released
    // with free, which also accepts the null of a failed call.
    char *demangled = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    QString name = QString::fromUtf8(status == 0 && demangled ? demangled : type->name());
    std::free(demangled);
    // Cuts after the last separator, so a::b::C becomes C; a name without one stays whole.
    if (const qsizetype colon = name.lastIndexOf(QStringLiteral("::")); colon >= 0)
        name = name.mid(colon + 2);
    return name;
}

// The error of a failed read of a guide file.
EpgSyncError readErrorOf(const std::exception_ptr &e)
{
    // Rethrowing lets the catch clauses sort a stored exception by type, so this works after the
    // original handler has ended.
    try {
        std::rethrow_exception(e);
    } catch (const UnsupportedContent &) {
        return EpgSyncError::unsupportedContent;
    } catch (const XmltvTooLarge &) {
        return EpgSyncError::tooLarge;
    } catch (const M3uGzipError &g) {
        // Only the tooLarge kind of gzip error keeps its meaning; the other kinds end as storage,
        // like any type not listed here.
        return g.kind() == M3uGzipErrorKind::tooLarge ? EpgSyncError::tooLarge : EpgSyncError::storage;
    } catch (...) {
        return EpgSyncError::storage;
    }
}

// One run over one job. The object is used once, since run() moves the result out at the end, and
// it has to outlive its own coroutines, which work on its members through this.
class ImportRun {
public:
    ImportRun(CatalogDatabase &db, EpgImportJob job, std::shared_ptr<EpgImportStop> stop)
        : dao_(db), job_(std::move(job)), stop_(std::move(stop))
    {}

    QCoro::Task<EpgImportResult> run()
    {
        // The order matters: matching needs the channels of pass one, pass two filters by the
        // match, and the links prefer guide channels whose programmes pass two has just written.
        co_await passOne();
        const EpgMatchResult match = co_await matchChannels();
        co_await passTwo(match);
        co_await purge();
        co_await writeLinks(match);
        co_return std::move(result_);
    }

private:
    // Taken afresh at each use, so the filter, the flip and the purge of one source can see
    // slightly different times.
    UtcMicros now() const { return systemUtcNow() + std::chrono::microseconds(job_.clockOffsetMicros); }
    void checkStop() const
    {
        // A run without a stop object can't be stopped. The stages call this outside their
        // catch-all blocks, or rethrow the stop, so that it isn't recorded as a failure of one
        // source.
        if (stop_ && stop_->requested.load())
            throw EpgImportStopped();
    }
    void logSource(qint64 sourceId, const QString &rest)
    {
        result_.log << QStringLiteral("epg source ") + QString::number(sourceId) + rest;
    }
    // A failure of reading a file: its error, with a log line unless the
    // content is unsupported.
    EpgSyncError readFailure(qint64 sourceId, const QString &pass, const QString &typeName, std::exception_ptr e)
    {
        const EpgSyncError error = readErrorOf(e);
        if (error != EpgSyncError::unsupportedContent)
            logSource(sourceId, QStringLiteral(": ") + pass + QStringLiteral(" failed: ") + typeName);
        return error;
    }

    QCoro::Task<void> passOne()
    {
        for (const EpgImportSource &s : job_.sources) {
            // Without a file there is nothing to read and no outcome is recorded, yet the source
            // still takes part in matching through its stored channels.
            if (!s.filePath)
                continue;
            checkStop();
            auto stateTask = dao_.sourceState(s.sourceId);
            const std::optional<EpgSourceState> state = co_await std::move(stateTask);
            checkStop();
            auto storedTask = dao_.storedChannels(s.sourceId);
            const QList<EpgChannel> stored = co_await std::move(storedTask);
            const auto storedEtag = trimToNull(state ? state->etag : std::nullopt);
            const auto storedModified = trimToNull(state ? state->lastModified : std::nullopt);
            const auto etag = trimToNull(s.etag);
            const auto modified = trimToNull(s.lastModified);
            // The file is read unless the validators prove it is the stored one. With no stored
            // channels or no validator at all it is read; otherwise each validator the download
            // has must equal the stored one. An equal etag with a different modified date still
            // means reading, while an equal etag with no date means skipping.
            const bool read = stored.isEmpty() || (!etag && !modified) || (etag && etag != storedEtag) ||
                              (modified && modified != storedModified);
            if (!read) {
                // False records a deliberate skip. The source gets no outcome here, so pass two
                // still reads its programmes.
                pass1Ran_[s.sourceId] = false;
                logSource(s.sourceId, QStringLiteral(": pass 1 skipped, stored channels reused"));
                continue;
            }
            // A co_await is not allowed inside a catch handler, so the handler only keeps the
            // exception and its type name, and the failure is dealt with after it.
            std::exception_ptr failure;
            QString typeName;
            try {
                auto channelsTask = readXmltvChannels(*s.filePath);
                channels_[s.sourceId] = co_await std::move(channelsTask);
                pass1Ran_[s.sourceId] = true;
            } catch (...) {
                failure = std::current_exception();
                typeName = currentFailureTypeName();
            }
            // The outcome set here also makes pass two leave the source out, so its visible guide
            // isn't touched.
            if (failure)
                result_.outcomes[s.sourceId] = {readFailure(s.sourceId, QStringLiteral("pass 1"), typeName, failure), 0,
                                                false};
        }
    }

    QCoro::Task<EpgMatchResult> matchChannels()
    {
        QList<EpgSourceChannels> sources;
        for (const EpgImportSource &s : job_.sources) {
            EpgSourceChannels entry{s.sourceId, {}};
            // Freshly read channels win. A source that has no file, was skipped, failed or gave an
            // empty list falls back to what the store holds, so that one bad download doesn't take
            // its channels out of the match.
            if (const auto it = channels_.find(s.sourceId); it != channels_.end() && !it->second.isEmpty()) {
                entry.channels = it->second;
            } else {
                checkStop();
                auto storedTask = dao_.storedChannels(s.sourceId);
                const QList<EpgChannel> stored = co_await std::move(storedTask);
                entry.channels.reserve(stored.size());
                for (const EpgChannel &c : stored)
                    entry.channels << xmltvChannelFromStored(c);
            }
            sources << std::move(entry);
        }
        QList<EpgMatchChannel> channels;
        channels.reserve(job_.channels.size());
        // Entries whose key doesn't parse are dropped here without a log line, and the same goes
        // for manual links below.
        for (const EpgImportChannel &c : job_.channels)
            if (auto key = tryParseItemKey(c.key))
                channels << EpgMatchChannel(std::move(*key), c.name, c.nameKey, c.xmlId, c.tvgName);
        QList<EpgManualLink> manual;
        for (const EpgImportManualLink &m : job_.manualLinks)
            if (auto key = tryParseItemKey(m.channelKey))
                manual << EpgManualLink(std::move(*key), m.sourceId, m.xmlId);
        co_return EpgMatcher(indexGuideChannelsBySource(sources)).match(channels, manual);
    }

    QCoro::Task<void> passTwo(const EpgMatchResult &match)
    {
        for (const EpgImportSource &s : job_.sources) {
            // An outcome at this point can only be a failure of pass one.
            if (!s.filePath || result_.outcomes.contains(s.sourceId))
                continue;
            checkStop();
            auto stateTask = dao_.sourceState(s.sourceId);
            const std::optional<EpgSourceState> state = co_await std::move(stateTask);
            // A source without stored state counts as generation 0, which the empty guide check
            // below takes as having nothing to protect.
            const qint64 current = state ? state->curGen : 0;
            QSet<QString> allowed;
            if (const auto it = match.xmlIdsBySource().find(s.sourceId); it != match.xmlIdsBySource().end())
                allowed = it->second;
            checkStop();
            auto elsewhereTask = dao_.xmlIdsMappedElsewhere(s.sourceId, job_.playlistId);
            // A new generation replaces the source's programmes for every playlist that uses it.
            // The filter therefore adds the ids mapped elsewhere to this playlist's matches;
            // without them the flip would hide programmes other playlists show.
            allowed.unite(co_await std::move(elsewhereTask));
            // Stays false both for a skipped pass one and for a source with no record, and tells
            // write() whether there are fresh channels to store.
            const bool pass1 = pass1Ran_.contains(s.sourceId) && pass1Ran_.at(s.sourceId);

            std::optional<XmltvProgrammeResult> read;
            std::exception_ptr failure;
            QString typeName;
            try {
                auto programmesTask = readXmltvProgrammes(
                    *s.filePath, XmltvProgrammeFilter({.now = now(),
                                                       .lang = job_.language,
                                                       .pastDays = job_.pastDays,
                                                       .allowedIds = QStringList(allowed.begin(), allowed.end()),
                                                       .sourceId = s.sourceId}));
                read = co_await std::move(programmesTask);
            } catch (...) {
                failure = std::current_exception();
                typeName = currentFailureTypeName();
            }
            if (failure) {
                result_.outcomes[s.sourceId] = {readFailure(s.sourceId, QStringLiteral("pass 2"), typeName, failure), 0,
                                                pass1};
                continue;
            }
            // A partial read is given up before anything is written, so the current generation
            // stays visible.
            if (!read->complete()) {
                result_.outcomes[s.sourceId] = {EpgSyncError::incomplete, 0, pass1};
                continue;
            }
            // Programmes that all fail to read are a broken guide, not an
            // empty one: nothing is written and the visible guide stays.
            if (read->programmesFound() > 0 && read->programmesReadable() == 0) {
                result_.outcomes[s.sourceId] = {EpgSyncError::unreadableProgrammes, 0, pass1};
                continue;
            }
            // Finding nothing is suspicious only if ids were asked for and the visible generation
            // has programmes. Then the old guide is kept. With no allowed ids, or no programmes
            // stored yet, an empty generation is written like any other.
            if (read->size() == 0 && !allowed.isEmpty() && current > 0) {
                checkStop();
                auto hasTask = dao_.hasProgrammesInGeneration(s.sourceId, current);
                if (co_await std::move(hasTask)) {
                    result_.outcomes[s.sourceId] = {EpgSyncError::emptyGuide, 0, pass1};
                    continue;
                }
            }
            co_await write(s, *read, pass1);
        }
    }

    // Stores one source's programmes as a new generation and makes it visible only after the last
    // chunk is in. Errors before the flip leave the old guide showing; errors after it are
    // reported too, but with the count of programmes that did become visible. A stop is passed on
    // to the caller.
    QCoro::Task<void> write(const EpgImportSource &s, const XmltvProgrammeResult &read, bool pass1)
    {
        std::optional<qint64> gen;
        QSet<QString> written;
        std::exception_ptr failure;
        QString typeName;
        try {
            checkStop();
            auto beginTask = dao_.beginEpgGeneration(s.sourceId);
            gen = co_await std::move(beginTask);
            // At least 1, because a batch of 0 would never advance the loop below.
            const qsizetype batch = qsizetype(std::max<qint64>(1, job_.batchSize));
            QList<Programme> chunk = read.chunk(0, batch);
            QString lastId;
            // With 4500 programmes and a batch of 2000, from takes the values 0, 2000 and 4000 and
            // the last chunk holds 500. The last round also asks for a chunk starting at 6000, so
            // chunk() has to accept a start past the end.
            for (qsizetype from = 0; from < read.size(); from += batch) {
                // The ids are collected before the chunk is moved into the insert. Comparing with
                // the previous id saves a set lookup per programme; an id that came back later
                // would merely be inserted again, without effect.
                for (const Programme &p : chunk) { // a channel's programmes come together
                    if (p->xmlId != lastId) {
                        lastId = p->xmlId;
                        written.insert(lastId);
                    }
                }
                checkStop();
                auto chunkTask = dao_.insertProgrammeChunk(s.sourceId, *gen, std::move(chunk));
                // The next chunk is made while the worker writes this one.
                QList<Programme> next = read.chunk(from + batch, batch);
                co_await std::move(chunkTask);
                chunk = std::move(next);
            }
            checkStop();
            // The validators go in together with the flip, not earlier. Pass one compares against
            // the stored ones, so a run that failed before this point must not make the file look
            // already imported.
            auto flipTask = dao_.flipEpgGeneration(s.sourceId, *gen, s.etag, now(), s.lastModified);
            const qint64 count = co_await std::move(flipTask);
            // From here the new generation is visible, whatever follows.
            result_.outcomes[s.sourceId] = {std::nullopt, count, pass1};
            // Set only after the flip, because writeLinks() takes these ids as the source's
            // visible guide instead of asking the store.
            writtenIds_[s.sourceId] = written;
            // When pass one was skipped, channels_ has nothing for this source, and replacing
            // would wipe the stored channels with an empty list.
            if (pass1) {
                QList<EpgChannel> channels;
                for (const XmltvChannel &c : channels_[s.sourceId]) {
                    QStringList names;
                    for (const XmltvDisplayName &n : c->displayNames)
                        names << n->text;
                    // The id is stored trimmed and in lower case.
                    channels << EpgChannel({.sourceId = s.sourceId,
                                            .xmlId = c->id.trimmed().toLower(),
                                            .displayNames = names,
                                            .icon = c->icon});
                }
                checkStop();
                auto replaceTask = dao_.replaceEpgChannels(s.sourceId, std::move(channels));
                co_await std::move(replaceTask);
            }
            checkStop();
            auto olderTask = dao_.deleteOlderGenerationsInBackground(s.sourceId);
            co_await std::move(olderTask);
        } catch (const EpgImportStopped &) {
            // Leaves before the discard below, and no outcome is recorded for the stop.
            throw;
        } catch (...) {
            failure = std::current_exception();
            typeName = currentFailureTypeName();
        }
        if (!failure)
            co_return;
        // Empty when the generation could not even be begun, in which case there is nothing to
        // discard.
        if (gen) {
            try {
                auto discardTask = dao_.discardEpgGeneration(s.sourceId, *gen);
                co_await std::move(discardTask);
            } catch (const DatabaseError &e) {
                // The discard is also tried when the failure came after the flip and the
                // generation is already the visible one. An error of kind state is therefore
                // accepted, while any other error ends the run.
                if (e.kind() != DatabaseErrorKind::state)
                    throw;
            }
        }
        // Before the flip there is no outcome and this gives 0. After it, say with 4500 programmes
        // stored and a failed channel update, the source ends with a storage error and a count of
        // 4500.
        const qint64 kept = result_.outcomes.contains(s.sourceId) ? result_.outcomes[s.sourceId].programmes : 0;
        result_.outcomes[s.sourceId] = {EpgSyncError::storage, kept, pass1};
        logSource(s.sourceId, QStringLiteral(": storage failure: ") + typeName);
    }

    QCoro::Task<void> purge()
    {
        for (const EpgImportSource &s : job_.sources) {
            // The condition is that the server answered, not that a file came, so an unchanged
            // guide also loses its old programmes.
            if (!s.reached)
                continue;
            checkStop();
            QString typeName;
            try {
                auto purgeTask = dao_.purgeProgrammes(s.sourceId, now(), job_.pastDays);
                co_await std::move(purgeTask);
            } catch (...) {
                typeName = currentFailureTypeName();
            }
            // A failed purge is only logged. The outcome stays as it was and the next source is
            // still purged.
            if (!typeName.isEmpty())
                logSource(s.sourceId, QStringLiteral(": purge failed: ") + typeName);
        }
    }

    QCoro::Task<void> writeLinks(const EpgMatchResult &match)
    {
        // With no usable source the existing links are left alone, and mappedChannels stays 0.
        if (std::none_of(job_.sources.begin(), job_.sources.end(), [](const EpgImportSource &s) { return s.usable; }))
            co_return;
        std::map<qint64, QSet<QString>> withProgrammes;
        for (const EpgImportSource &s : job_.sources) {
            if (const auto it = writtenIds_.find(s.sourceId); it != writtenIds_.end()) {
                // Programme ids come from memory for sources written in this run and from the
                // store for the others, so each source is judged by its visible guide.
                withProgrammes[s.sourceId] = it->second;
            } else {
                checkStop();
                auto idsTask = dao_.currentXmlIds(s.sourceId);
                withProgrammes[s.sourceId] = co_await std::move(idsTask);
            }
        }
        const auto hasProgrammes = [&withProgrammes](const EpgMatch &m) {
            const auto it = withProgrammes.find(m.sourceId);
            return it != withProgrammes.end() && it->second.contains(m.xmlId);
        };
        std::vector<EpgMapEntry> entries;
        qint64 chosenCount = 0;
        for (const auto &[key, candidates] : match.matches()) {
            if (candidates.isEmpty())
                continue;
            // The first candidate is the default, and a manual one is final even without
            // programmes. Otherwise the first candidate with programmes takes over: if A has none
            // and B has some, B is chosen and A follows as an alternative. If none has any, the
            // first stays.
            const EpgMatch *chosen = &candidates.front();
            if (chosen->rule != EpgMatchRule::manual) {
                const auto it = std::find_if(candidates.begin(), candidates.end(), hasProgrammes);
                if (it != candidates.end())
                    chosen = &*it;
            }
            ++chosenCount;
            const auto entryOf = [](const EpgMatch &m) {
                return EpgMapEntry{m.channelKey.text(), m.sourceId, m.xmlId, epgMatchRuleCode(m.rule), false};
            };
            // The chosen link goes in ahead of its alternatives. Further manual candidates are
            // left out, and so is anything equal to the chosen one.
            entries.push_back(entryOf(*chosen));
            for (const EpgMatch &m : candidates)
                if (!(m == *chosen) && m.rule != EpgMatchRule::manual)
                    entries.push_back(entryOf(m));
        }
        checkStop();
        auto replaceTask = dao_.replaceAutomaticMappings(job_.playlistId, std::move(entries));
        co_await std::move(replaceTask);
        // Counts channels, not entries: a channel with one chosen link and two alternatives adds
        // 1.
        result_.mappedChannels = chosenCount;
    }

    EpgDao dao_;
    EpgImportJob job_;
    std::shared_ptr<EpgImportStop> stop_;
    EpgImportResult result_;
    // Filled by successful reads of pass one only.
    std::map<qint64, QList<XmltvChannel>> channels_;
    // True after a read, false after a skip, and no entry for a source without a file or with a
    // failed read.
    std::map<qint64, bool> pass1Ran_;
    std::map<qint64, QSet<QString>> writtenIds_;
};

} // namespace

QCoro::Task<EpgImportResult> runEpgImport(CatalogDatabase &database, EpgImportJob job,
                                          std::shared_ptr<EpgImportStop> stop)
{
    // Lives in this coroutine's frame, which keeps it alive across every suspension of run().
    ImportRun run(database, std::move(job), std::move(stop));
    co_return co_await run.run();
}

// ---- the worker ---------------------------------------------------------------

struct EpgImportWorkers::Entry {
    // Shared by both threads for the length of one import. The mutex covers abandoned, so that
    // completing and abandoning can't cross. The result and failure need no lock, since the caller
    // reads them after joining the thread, and the thread pointer doesn't own what it points to.
    std::shared_ptr<EpgImportStop> stop = std::make_shared<EpgImportStop>();
    QThread *thread = nullptr;
    std::mutex mutex;
    bool abandoned = false; // at exit: the result is never delivered
    std::optional<EpgImportResult> result;
    std::exception_ptr failure;
    CompleterPtr done = makeCompleter();
};

namespace {

class ImportThread : public QThread {
public:
    ImportThread(std::shared_ptr<DatabaseWorker> connection, EpgImportJob job,
                 std::shared_ptr<EpgImportWorkers::Entry> entry, std::shared_ptr<detail::ClientPort> reply)
        : connection_(std::move(connection)), job_(std::move(job)), entry_(std::move(entry)), reply_(std::move(reply))
    {
        setObjectName(QStringLiteral("guide import"));
    }

protected:
    void run() override
    {
        QObject context;
        std::optional<QCoro::Task<void>> body;
        // The body starts from within the event loop, on this thread, so that the loop is there to
        // resume it after its awaits. exec() returns once the body has called quit().
        QTimer::singleShot(0, &context, [this, &body] { body.emplace(runBody()); });
        exec();
        body.reset();
        // The posted function holds the entry itself and not this, because it may run after the
        // thread has ended.
        auto entry = entry_;
        reply_->post([entry] {
            std::lock_guard lock(entry->mutex);
            if (!entry->abandoned)
                entry->done->complete();
        });
    }

private:
    QCoro::Task<void> runBody()
    {
        CatalogDatabase database(connection_);
        // Everything thrown, a stop included, is kept for the caller, as an exception must not
        // leave the thread. Exactly one of result and failure is set afterwards.
        try {
            auto task = runEpgImport(database, std::move(job_), entry_->stop);
            entry_->result.emplace(co_await std::move(task));
        } catch (...) {
            entry_->failure = std::current_exception();
        }
        // The client is closed on the thread that used it, after success and failure alike, before
        // the loop is told to end.
        database.close();
        quit();
    }

    std::shared_ptr<DatabaseWorker> connection_;
    EpgImportJob job_;
    std::shared_ptr<EpgImportWorkers::Entry> entry_;
    std::shared_ptr<detail::ClientPort> reply_;
};

} // namespace

void EpgImportWorkers::shutDown()
{
    shutDown_ = true;
    // All runs are asked to stop before the first is waited for, so they wind down side by side.
    // The lock is released before the wait, since a finishing run may need it.
    for (auto &[id, entry] : running_) {
        std::lock_guard lock(entry->mutex);
        entry->abandoned = true;
        entry->stop->requested = true;
    }
    for (auto &[id, entry] : running_)
        entry->thread->wait();
}

QCoro::Task<EpgImportResult> runEpgImportInWorker(CatalogDatabase &database, EpgImportJob job,
                                                  std::shared_ptr<EpgImportWorkers> workers)
{
    // After shutdown no new thread is started, as nobody would be left to join it.
    if (workers && workers->isShutDown())
        throw EpgImportStopped();
    auto entry = std::make_shared<EpgImportWorkers::Entry>();
    QObject home;
    auto reply = std::make_shared<detail::ClientPort>(&home);
    auto thread = std::make_unique<ImportThread>(database.worker(), std::move(job), entry, reply);
    entry->thread = thread.get();
    int id = 0;
    if (workers) {
        id = workers->next_++;
        // Registered before the start, so that shutDown() can reach the thread from its first
        // moment. The map has no lock of its own, so this function and shutDown() belong on the
        // same thread.
        workers->running_.emplace(id, entry);
    }
    thread->start();
    co_await awaitCompleter(entry->done);
    // Only reached when not abandoned: the registry and the thread still exist.
    thread->wait();
    // The thread has been joined, so nothing more can be posted, and home is still alive at this
    // point.
    reply->detach();
    if (workers)
        workers->running_.erase(id);
    if (entry->failure)
        std::rethrow_exception(entry->failure);
    co_return std::move(*entry->result);
}

} // namespace torvel
