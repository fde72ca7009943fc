#pragma once
// The generations of a playlist's catalog sections. Each section (live, movie,
// series) has a row in playlist_sections holding the visible generation
// (cur_gen) and the highest one ever begun (max_gen). A refresh writes a
// whole section under a new generation, makes it visible in one transaction
// (the flip), then deletes the older rows; an abandoned generation is
// discarded. Numbers are never handed out twice.
//
//   const qint64 gen = co_await sections.beginGeneration(id, Section::live);
//   ... write categories and channels under gen ...
//   const FlipResult flip = co_await sections.flipSection(id, Section::live, gen, now);
//   co_await sections.deleteOlderGenerations(id, Section::live);
//
// Every operation also has a worker-side form over the SqlConnection, for use
// inside another transaction (it then nests as a savepoint).

#include "data/catalog_database.h"
#include "data/value_support.h"

#include <QCoroTask>

#include <optional>

namespace torvel {

// What playlist_sections says of one section; a missing row reads as never synced.
struct SectionState {
    qint64 playlistId = 0;
    Section section = Section::live;
    qint64 cur = 0;
    qint64 max = 0;
    std::optional<UtcMicros> lastSync;
    qint64 items = 0;

    bool operator==(const SectionState &) const = default;
    // "SectionState(7, live, cur: 3, max: 4, items: 1520)"; no sync time.
    QString toString() const;
};

struct FlipResult {
    qint64 from = 0;
    qint64 to = 0;
    qint64 items = 0;
    // Categories visible before the flip that the new generation lacks (0 on a first flip).
    qint64 removedCategories = 0;

    bool operator==(const FlipResult &) const = default;
    // "FlipResult(3 -> 4, items: 120, removed categories: 2)".
    QString toString() const;
};

// The worker's group of a section's writes: its batches may share one
// transaction (DatabaseWorker::setBatchGrouping), its flip seals them and
// its begin opens them afresh.
inline JobGroup sectionGroup(JobGroupRole role, qint64 playlistId, Section section)
{
    return JobGroup{role, playlistId * 4 + qint64(section) + 1};
}

// Which generations a batched deletion takes, compared with its value.
enum class GenerationRows { above, below, equal };

class SectionsDao {
public:
    // Rows deleted per pass of a batched deletion.
    static constexpr qint64 kDeletePassRows = 5000;

    explicit SectionsDao(CatalogDatabase &db) : db_(db) {}

    // Creates the playlist's missing section rows (live, movie, series).
    QCoro::Task<void> ensureSections(qint64 playlistId);
    QCoro::Task<SectionState> readSectionState(qint64 playlistId, Section section);
    QCoro::Task<std::optional<PlaylistSectionRow>> selectSectionRow(qint64 playlistId, Section section);
    // Removes the rows of generations begun and never flipped and what is
    // left of older ones, then returns the new pending generation
    // max(cur, max) + 1.
    QCoro::Task<qint64> beginGeneration(qint64 playlistId, Section section);
    // Makes the pending generation `gen` current in one transaction and
    // recounts the section's items and categories. A generation that is not
    // the pending one fails with a state error and changes nothing. Indexes
    // that the section's write went without are built first, one job each.
    QCoro::Task<FlipResult> flipSection(qint64 playlistId, Section section, qint64 gen, UtcMicros lastSync);
    // Rows deleted per part of a deletion done in the background: a part
    // touches every index of the section's tables, so a job that comes
    // meanwhile waits for a small one only.
    static constexpr qint64 kBackgroundPassRows = 250;

    // Deletes the rows of generations below the current one; returns the rows deleted.
    QCoro::Task<qint64> deleteOlderGenerations(qint64 playlistId, Section section);
    // Hands the deletion of the rows below the current generation to the
    // worker's background work (DatabaseWorker::postBackground), in parts of
    // kBackgroundPassRows rows that yield to every job; returns at once.
    // Nothing reads those rows; what a stop leaves, the next begin removes.
    QCoro::Task<void> deleteOlderGenerationsInBackground(qint64 playlistId, Section section);
    // Deletes the rows of a generation that is not visible; the current or an
    // older one fails with a state error.
    QCoro::Task<qint64> discardGeneration(qint64 playlistId, Section section, qint64 gen);
    // The item rows of the generations that `which` selects against `value`,
    // lowest ids first, in passes of kDeletePassRows rows, each pass its own
    // job and transaction (watchers and other work run between passes); for
    // live the channels' memberships go first in the same pass. Returns the
    // rows deleted; `passes`, when given, receives each pass's count.
    QCoro::Task<qint64> deleteGenerationRows(qint64 playlistId, Section section, GenerationRows which, qint64 value,
                                             QList<qint64> *passes = nullptr);

    // Worker side.
    static void ensureSections(SqlConnection &c, qint64 playlistId);
    static SectionState readSectionState(SqlConnection &c, qint64 playlistId, Section section);
    static std::optional<PlaylistSectionRow> selectSectionRow(SqlConnection &c, qint64 playlistId, Section section);
    static qint64 beginGeneration(SqlConnection &c, qint64 playlistId, Section section);
    static FlipResult flipSection(SqlConnection &c, qint64 playlistId, Section section, qint64 gen, UtcMicros lastSync);
    static qint64 deleteOlderGenerations(SqlConnection &c, qint64 playlistId, Section section);
    static qint64 discardGeneration(SqlConnection &c, qint64 playlistId, Section section, qint64 gen);
    static qint64 deleteGenerationRows(SqlConnection &c, qint64 playlistId, Section section, GenerationRows which,
                                       qint64 value, QList<qint64> *passes = nullptr);
    // One pass of the batched deletion, in a transaction of its own; returns
    // its count. `from` is the lowest id still to look at (0 at the first
    // pass) and is moved past the pass's rows.
    static qint64 deleteGenerationPass(SqlConnection &c, qint64 playlistId, Section section, GenerationRows which,
                                       qint64 value, qint64 &from, qint64 passRows = kDeletePassRows);

    // Times a screen's job may cut off one index build. Once: a cut throws
    // away what the build had done, and where screen writes come one after
    // another each further cut is work lost while the build still makes one
    // of them wait in the end.
    static constexpr int kIndexBuildCuts = 1;

private:
    // Builds the section's indexes that the file lacks, one interruptible job each.
    QCoro::Task<void> buildMissingIndexes(Section section);

    CatalogDatabase &db_;
};

} // namespace torvel
