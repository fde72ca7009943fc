/*
 * Provides the steps a catalog sync run is put together from: progress, cancellation checks, the
 * category snapshot, section commits and episode clean-up. The snapshot has to be loaded before a
 * section is committed, because commitSection compares the new categories with it. A generation
 * listed as pending leaves the list when it is flipped or discarded. Cancellation is noticed at
 * the explicit checks between database calls.
 */
#include "sync/catalog_sync_run.h"

#include "data/search_dao.h"
#include "frame/redact.h"
#include "sync/section_writer.h"

#include <algorithm>

namespace torvel {

// The slot count reads the member request_, as the parameter has been moved from by then, so
// request_ must be declared before requestSlots_. A configured limit of 0 or less becomes 1, which
// leaves room for one request.
CatalogSyncRun::CatalogSyncRun(CatalogDatabase &database, CatalogSyncRequest request, ProgressSink onProgress,
                               SectionSink onSection, LogSink log, TimeSource deviceClock)
    : database_(database), request_(std::move(request)), onProgress_(std::move(onProgress)),
      onSection_(std::move(onSection)), log_(std::move(log)), deviceClock_(std::move(deviceClock)),
      requestSlots_(std::max(1, request_.tuning.maxConcurrentRequests))
{
    stopwatch_.start();
}

std::optional<StreamLogin> CatalogSyncRun::streamLogin() const
{
    // A login needs both halves; with either missing there is none.
    if (!isXtream() || !request_.playlist.username || !request_.password)
        return std::nullopt;
    return StreamLogin{*request_.playlist.username, *request_.password};
}

void CatalogSyncRun::cancel()
{
    // Tells a requested stop apart from run() cancelling the same token after a failure.
    cancelAsked_ = true;
    cancelToken_.cancel();
}

void CatalogSyncRun::throwIfCancelled() const
{
    if (cancelToken_.isCancelled())
        throw SyncCancelled();
}

// The offset is added to the device clock: 2000000 puts the run's time two seconds ahead of it.
UtcTime CatalogSyncRun::now() const { return deviceClock_() + std::chrono::microseconds(request_.clockOffsetMicros); }

std::chrono::microseconds CatalogSyncRun::elapsed() const
{
    return std::chrono::microseconds(stopwatch_.nsecsElapsed() / 1000);
}

// The fraction never falls while it is known: 0.4 after 0.6 still reports 0.6, and 1.7 is clamped
// to 1.0. An empty value resets it to unknown, after which a lower fraction is accepted again.
void CatalogSyncRun::reportProgress(std::optional<double> fraction)
{
    if (!fraction) {
        progress_ = std::nullopt;
    } else {
        const double clamped = std::clamp(*fraction, 0.0, 1.0);
        if (!progress_ || *progress_ < clamped)
            progress_ = clamped;
    }
    if (!onProgress_)
        return;
    SyncProgress p{.playlistId = playlistId(), .phase = SyncPhase::running, .fraction = progress_};
    for (const SectionSyncReport &r : reports_)
        p.flipped.insert(r.section);
    onProgress_(p);
}

void CatalogSyncRun::log(const QString &line) const
{
    // The user name and password go to the redaction with the line, so callers need not mask them
    // first.
    if (log_)
        log_(redactWithSecrets(
            line, {request_.password.value_or(QString()), request_.playlist.username.value_or(QString())}));
}

QCoro::Task<void> CatalogSyncRun::discardPending()
{
    SectionsDao sections(database_);
    // Iterates over a copy, since entries are erased from pending_ inside the loop.
    const std::map<Section, qint64> copy = pending_;
    for (const auto &[section, gen] : copy) {
        try {
            co_await sections.discardGeneration(playlistId(), section, gen);
            pending_.erase(section);
        } catch (const DatabaseError &e) {
            // An error of kind state drops the entry, so it is not tried again. After other
            // database errors the entry stays pending, and a later call retries it.
            if (e.kind() == DatabaseErrorKind::state) {
                pending_.erase(section);
                continue;
            }
            // Logs the class of the error only, not its message.
            log(QStringLiteral("discard ") + storedText(section) + QStringLiteral(": ") +
                (dynamic_cast<const InvalidDataError *>(&e) ? QStringLiteral("InvalidDataError")
                                                            : QStringLiteral("DatabaseError")));
        }
    }
}

QCoro::Task<QList<Category>> CatalogSyncRun::loadCategoryRows(Section section)
{
    CatalogDao dao(database_);
    const std::vector<CategoryRow> rows = co_await guardDatabaseCall(dao.visibleCategories(playlistId(), section));
    QList<Category> out;
    out.reserve(qsizetype(rows.size()));
    for (const CategoryRow &r : rows)
        out << categoryFromRow(r);
    co_return out;
}

QCoro::Task<void> CatalogSyncRun::loadCategoriesBefore()
{
    for (Section s : {Section::live, Section::movie, Section::series}) {
        categoriesBefore_[s] = co_await loadCategoryRows(s);
        // Checked after each section, so a cancelled run does not load the remaining ones.
        throwIfCancelled();
    }
}

QList<Category> CatalogSyncRun::categoriesBefore(Section section) const
{
    const auto it = categoriesBefore_.find(section);
    return it == categoriesBefore_.end() ? QList<Category>() : it->second;
}

std::map<Section, SectionSyncReport> CatalogSyncRun::reportsBySection() const
{
    std::map<Section, SectionSyncReport> out;
    // If a section was reported twice, the later report wins.
    for (const SectionSyncReport &r : reports_)
        out[r.section] = r;
    return out;
}

namespace {

// The first category of each ext id, in order.
QList<Category> firstOfEachExtId(const QList<Category> &categories)
{
    // Ids A, B, A give A, B. Without this a repeated id could list the same removed category
    // twice.
    QList<Category> out;
    QSet<QString> seen;
    for (const Category &c : categories)
        if (!seen.contains(c->extId)) {
            seen.insert(c->extId);
            out << c;
        }
    return out;
}

} // namespace

// Makes the writer's generation the visible one, reports the difference from the snapshot, then
// updates the search index and starts removing older generations. A cancellation is honoured only
// before the flip.
QCoro::Task<SectionSyncReport> CatalogSyncRun::commitSection(SectionWriter &writer, qint64 requests, bool fallbackUsed)
{
    throwIfCancelled();
    const Section section = writer.section();
    SectionsDao sections(database_);
    const FlipResult flip =
        co_await guardDatabaseCall(sections.flipSection(playlistId(), section, writer.generation(), now()));
    // Erased only after the flip succeeded. If the flip throws, the generation stays pending and
    // discardPending() handles it; once visible, it must not be discarded.
    pending_.erase(section);

    const QList<Category> before = firstOfEachExtId(categoriesBefore(section));
    const QList<Category> &registered = writer.registeredCategories();
    QSet<QString> beforeIds, registeredIds;
    for (const Category &c : before)
        beforeIds.insert(c->extId);
    for (const Category &c : registered)
        registeredIds.insert(c->extId);
    SectionSyncReport report{.section = section, .items = flip.items, .removed = flip.removedCategories};
    // With A and B before and B and C registered now, A is named as removed and C counts as one
    // added. The removed count itself comes from the flip.
    for (const Category &c : before)
        if (!registeredIds.contains(c->extId))
            report.removedCategoryNames << c->name;
    for (const Category &c : registered)
        if (!beforeIds.contains(c->extId))
            ++report.added;
    report.fallback = fallbackUsed;
    report.requests = requests;

    // Recorded before the search update, so the section still appears in the result if a later
    // step throws.
    reports_.push_back(report);
    if (onSection_)
        onSection_(report);
    if (isXtream()) {
        const qsizetype n = qsizetype(reports_.size());
        // Gives 0.4, 0.7 and 1.0 after the first, second and third section; the last is written
        // out so that rounding cannot leave it short of complete.
        reportProgress(n == 3 ? 1.0 : double(n) * 0.3 + 0.1);
    } else {
        // The fraction is unchanged; the call publishes the newly visible section.
        reportProgress(progress_);
    }

    SearchDao search(database_);
    co_await guardDatabaseCall(search.updateSection(playlistId(), section));
    co_await guardDatabaseCall(sections.deleteOlderGenerationsInBackground(playlistId(), section));
    co_return report;
}

QCoro::Task<qint64> CatalogSyncRun::maxEpisodeId()
{
    CatalogDao dao(database_);
    co_return co_await guardDatabaseCall(dao.highestEpisodeId());
}

QCoro::Task<void> CatalogSyncRun::flushRows(std::vector<EpisodesCompanion> &rows)
{
    // Throws before the rows are taken, so they stay in the caller's buffer.
    throwIfCancelled();
    if (!rows.empty()) {
        CatalogDao dao(database_);
        std::vector<EpisodesCompanion> batch;
        // Leaves the caller's vector empty and ready for reuse. The rows are gone from it even if
        // the write then fails.
        batch.swap(rows);
        co_await guardDatabaseCall(dao.writeEpisodes(std::move(batch)));
    }
    throwIfCancelled();
}

QCoro::Task<void> CatalogSyncRun::deleteStaleEpisodes(qint64 watermark)
{
    CatalogDao dao(database_);
    qint64 deleted = 0;
    do {
        throwIfCancelled();
        deleted = co_await guardDatabaseCall(dao.removeEpisodesPass(playlistId(), watermark));
    } while (deleted >= CatalogDao::kEpisodeDeletePass);
}

// Replaces the stored list as a whole; addresses saved earlier are not merged in.
QCoro::Task<void> CatalogSyncRun::saveHeaderEpgUrls(QStringList urls)
{
    auto task = database_.execute(QStringLiteral("UPDATE playlists SET header_epg_urls = ? WHERE id = ?"),
                                  {epgUrlListText(urls), playlistId()});
    co_await guardDatabaseCall(std::move(task));
}

} // namespace torvel
