/*
 * Carries a playlist's section from one generation of rows to the next, steered by cur_gen and
 * max_gen in playlist_sections. A begin clears the rows on both sides of the current generation,
 * takes a new number and may drop indexes; the caller writes its rows under that number; the flip
 * restores the indexes, recounts and moves cur_gen; the rows below it can then be deleted. The
 * static forms do the work on a SqlConnection, and the coroutine forms run them as worker jobs,
 * splitting deletions and index builds so that other jobs get a turn in between.
 */
#include "data/sections_dao.h"

#include "data/section_indexes.h"

namespace torvel {

namespace {

// The table of a section's items, and the one its category counts come from.
struct SectionTables {
    QString items;
    // Its rows carry category_id and gen. A movie or series row names its category itself, so
    // there both fields are the same table.
    QString memberships;
};

// SQL cannot bind a table name, so these fixed literals are joined into the statements.
SectionTables sectionTablesOf(Section section)
{
    switch (section) {
    case Section::live: return {QStringLiteral("channels"), QStringLiteral("channel_categories")};
    case Section::movie: return {QStringLiteral("movies"), QStringLiteral("movies")};
    case Section::series: return {QStringLiteral("series"), QStringLiteral("series")};
    }
    return {QStringLiteral("channels"), QStringLiteral("channel_categories")};
}

// The placeholder takes the generation to compare with and is bound directly after playlist_id in
// each statement that uses this text.
QString conditionText(GenerationRows which)
{
    switch (which) {
    case GenerationRows::above: return QStringLiteral("gen > ?");
    case GenerationRows::below: return QStringLiteral("gen < ?");
    case GenerationRows::equal: return QStringLiteral("gen = ?");
    }
    return QStringLiteral("gen = ?");
}

// Without a row, cur and max stay 0. Generations are numbered from 1, so a cur of 0 means that the
// section was never flipped.
SectionState stateOf(qint64 playlistId, Section section, const std::optional<PlaylistSectionRow> &row)
{
    SectionState s{.playlistId = playlistId, .section = section};
    if (!row)
        return s;
    s.cur = row->curGen;
    s.max = row->maxGen;
    s.items = row->itemCount;
    if (row->lastSync)
        s.lastSync = utcFromStoredMicros(*row->lastSync);
    return s;
}

qint64 countOf(SqlConnection &c, const QString &sql, const SqlArgs &args) { return c.scalar(sql, args).toInt(); }

// Binds the playlist and then the section's stored text; statements with further placeholders put
// those before these two.
const QString kWhereSection = QStringLiteral("playlist_id = ? AND section = ?");

} // namespace

QString SectionState::toString() const
{
    return QStringLiteral("SectionState(%1, %2, cur: %3, max: %4, items: %5)")
        .arg(playlistId)
        .arg(storedText(section))
        .arg(cur)
        .arg(max)
        .arg(items);
}

QString FlipResult::toString() const
{
    return QStringLiteral("FlipResult(%1 -> %2, items: %3, removed categories: %4)")
        .arg(from)
        .arg(to)
        .arg(items)
        .arg(removedCategories);
}

// ---- worker side -------------------------------------------------------------

void SectionsDao::ensureSections(SqlConnection &c, qint64 playlistId)
{
    // All three rows are offered whichever section is wanted; orIgnore leaves existing rows, and
    // the generation numbers in them, as they are.
    std::vector<PlaylistSectionsCompanion> rows;
    for (Section s : {Section::live, Section::movie, Section::series})
        rows.push_back(PlaylistSectionsCompanion::insert({playlistId, storedText(s)}));
    c.transaction(
        [&](SqlConnection &t) { t.insertAll(std::span<const PlaylistSectionsCompanion>(rows), InsertMode::orIgnore); });
}

std::optional<PlaylistSectionRow> SectionsDao::selectSectionRow(SqlConnection &c, qint64 playlistId, Section section)
{
    return c.selectOne<PlaylistSectionRow>(QStringLiteral("SELECT * FROM playlist_sections WHERE ") + kWhereSection,
                                           {playlistId, storedText(section)});
}

SectionState SectionsDao::readSectionState(SqlConnection &c, qint64 playlistId, Section section)
{
    return stateOf(playlistId, section, selectSectionRow(c, playlistId, section));
}

namespace {

// In one transaction, from a fresh read: raises max_gen to max(cur, max) + 1
// and returns it, so that two begins never share a number.
qint64 takeNextGeneration(SqlConnection &c, qint64 playlistId, Section section)
{
    return c.transaction([&](SqlConnection &t) {
        const SectionState fresh = SectionsDao::readSectionState(t, playlistId, section);
        // With cur 3 and max 5, where 4 and 5 were begun but never flipped, the next number is 6.
        // A discard does not lower max_gen, so its number stays used up.
        const qint64 next = std::max(fresh.cur, fresh.max) + 1;
        // An UPDATE without a matching row changes nothing, and the number would then be returned
        // but not recorded. That is why both begins call ensureSections first.
        t.executeWrite(QStringLiteral("UPDATE playlist_sections SET max_gen = ? WHERE ") + kWhereSection,
                       {next, playlistId, storedText(section)});
        return next;
    });
}

} // namespace

// Both deletions spare cur, so the visible rows stay. They must come before
// dropSectionIndexesWhenEmpty: rows left over from an abandoned first sync would make the tables
// count as filled and keep their indexes.
qint64 SectionsDao::beginGeneration(SqlConnection &c, qint64 playlistId, Section section)
{
    ensureSections(c, playlistId);
    const qint64 cur = readSectionState(c, playlistId, section).cur;
    deleteGenerationRows(c, playlistId, section, GenerationRows::above, cur);
    deleteGenerationRows(c, playlistId, section, GenerationRows::below, cur);
    const qint64 gen = takeNextGeneration(c, playlistId, section);
    dropSectionIndexesWhenEmpty(c, section);
    return gen;
}

FlipResult SectionsDao::flipSection(SqlConnection &c, qint64 playlistId, Section section, qint64 gen,
                                    UtcMicros lastSync)
{
    // Everything up to the new cur_gen is one transaction, so a reader sees the old generation
    // with its counts or the new one with its own. An exception also takes back the indexes
    // restored here.
    return c.transaction([&](SqlConnection &t) {
        const SectionState state = readSectionState(t, playlistId, section);
        // The indexes a write alone in the section's tables went without.
        restoreSectionIndexes(t, section);
        // With cur 3 and max 5 only generation 5 passes: 4 was overtaken by a later begin, and 3
        // is already visible. Flipping 5 a second time fails as well, since cur is 5 by then.
        if (!(state.cur < gen && gen == state.max))
            throw DatabaseError(DatabaseErrorKind::state,
                                QStringLiteral("flipSection: generation %1 is not the pending one for playlist %2 "
                                               "%3 (cur %4, max %5)")
                                    .arg(gen)
                                    .arg(playlistId)
                                    .arg(storedText(section))
                                    .arg(state.cur)
                                    .arg(state.max));
        const SectionTables tables = sectionTablesOf(section);
        const QString sectionText = storedText(section);
        const qint64 items = countOf(t,
                                     QStringLiteral("SELECT COUNT(*) AS n FROM ") + tables.items +
                                         QStringLiteral(" WHERE playlist_id = ? AND gen = ?"),
                                     {playlistId, gen});
        // A category keeps the span of generations it was seen in. With cur 3 and gen 5, a span of
        // 1 to 3 counts as removed; 2 to 5 lives on, 1 to 2 was gone before, and 4 to 4 was never
        // visible. This must be worked out from the old cur, before the update below replaces it.
        const qint64 removed = countOf(t,
                                       QStringLiteral("SELECT COUNT(*) AS n FROM categories WHERE playlist_id = ? "
                                                      "AND section = ? AND first_seen_gen <= ? AND last_seen_gen >= ? "
                                                      "AND last_seen_gen < ?"),
                                       {playlistId, sectionText, state.cur, state.cur, gen});
        // Counts only rows of the new generation, as those of the old one still lie in the same
        // table. Categories without any such row get 0.
        t.executeWrite(
            QStringLiteral("UPDATE categories SET item_count = (SELECT COUNT(*) FROM ") + tables.memberships +
                QStringLiteral(" x WHERE x.category_id = categories.id AND x.gen = ?) WHERE ") + kWhereSection,
            {gen, playlistId, sectionText});
        // Writing cur_gen is what makes the generation visible, so the counts are brought up to
        // date in the same transaction.
        t.executeWrite(
            QStringLiteral("UPDATE playlist_sections SET cur_gen = ?, last_sync = ?, item_count = ? WHERE ") +
                kWhereSection,
            {gen, storedMicros(lastSync), items, playlistId, sectionText});
        return FlipResult{.from = state.cur, .to = gen, .items = items, .removedCategories = state.cur ? removed : 0};
    });
}

qint64 SectionsDao::deleteOlderGenerations(SqlConnection &c, qint64 playlistId, Section section)
{
    // Only rows strictly below cur go, so a pending generation above it is left alone.
    const qint64 cur = readSectionState(c, playlistId, section).cur;
    return deleteGenerationRows(c, playlistId, section, GenerationRows::below, cur);
}

namespace {

// A discard may take only a generation above the visible one.
void checkDiscardable(const SectionState &state, qint64 gen)
{
    // With cur 3, generations 3 and 2 are refused and 4 may go.
    if (state.cur >= gen)
        throw DatabaseError(
            DatabaseErrorKind::state,
            QStringLiteral("discardGeneration: generation %1 is visible or older (cur %2)").arg(gen).arg(state.cur));
}

} // namespace

// The check comes before any deletion, so a refused call leaves the rows alone. The indexes are
// restored at the end because the begin of this generation may have dropped them, and no flip will
// follow to do it.
qint64 SectionsDao::discardGeneration(SqlConnection &c, qint64 playlistId, Section section, qint64 gen)
{
    checkDiscardable(readSectionState(c, playlistId, section), gen);
    const qint64 n = deleteGenerationRows(c, playlistId, section, GenerationRows::equal, gen);
    restoreSectionIndexes(c, section);
    return n;
}

// Works by id range: it finds the id that closes off passRows matching rows, then deletes up to
// it. With matching ids 2, 4, 7 and 9 and passRows 3, the first pass deletes ids 2 to 7 and sets
// from to 8; the second deletes 9, and its count of 1, below 3, tells the caller that nothing is
// left.
qint64 SectionsDao::deleteGenerationPass(SqlConnection &c, qint64 playlistId, Section section, GenerationRows which,
                                         qint64 value, qint64 &from, qint64 passRows)
{
    const QString items = sectionTablesOf(section).items;
    const QString condition = conditionText(which);
    return c.transaction([&](SqlConnection &t) -> qint64 {
        // Zero means that the lowest id has not been looked up yet, so a caller starts with 0 and
        // hands the same variable to every pass.
        if (from <= 0) {
            // The lowest matching id, found once through the generation
            // index; later passes go on from where the last one stopped.
            const SqlValue lowest = t.scalar(QStringLiteral("SELECT MIN(id) FROM ") + items +
                                                 QStringLiteral(" WHERE playlist_id = ? AND ") + condition,
                                             {playlistId, value});
            // MIN and MAX over no rows give null rather than no row, so null is the sign that
            // nothing matches.
            if (lowest.isNull())
                return 0;
            from = lowest.toInt();
        }
        // The pass's rows are the lowest passRows matching ids from
        // `from` on, read in id order from the table itself: the generation
        // index would sort every remaining row of the generations again on
        // each pass.
        const SqlValue highest = t.scalar(QStringLiteral("SELECT MAX(id) FROM (SELECT id FROM ") + items +
                                              QStringLiteral(" NOT INDEXED WHERE id >= ? AND playlist_id = ? AND ") +
                                              condition + QStringLiteral(" ORDER BY id LIMIT ?)"),
                                          {from, playlistId, value, passRows});
        if (highest.isNull())
            return 0;
        // Both deletes below share these arguments, so their placeholders must keep this order.
        const SqlArgs args{from, highest.toInt(), playlistId, value};
        // The playlist and generation conditions are repeated because ids between the two bounds
        // may belong to other playlists or to generations that must stay.
        const QString range =
            QStringLiteral(" NOT INDEXED WHERE id BETWEEN ? AND ? AND playlist_id = ? AND ") + condition;
        // Memberships go first because they are found through their channels; once the channels
        // were deleted, the subquery would find none.
        if (section == Section::live)
            t.executeWrite(
                QStringLiteral("DELETE FROM channel_categories WHERE channel_id IN (SELECT id FROM channels") + range +
                    QLatin1Char(')'),
                args);
        const qint64 n = t.executeWrite(QStringLiteral("DELETE FROM ") + items + range, args);
        // Ids up to highest are done with, so the next pass does not read over them again.
        from = highest.toInt() + 1;
        return n;
    });
}

qint64 SectionsDao::deleteGenerationRows(SqlConnection &c, qint64 playlistId, Section section, GenerationRows which,
                                         qint64 value, QList<qint64> *passes)
{
    // Each pass commits by itself unless the caller holds a transaction, so a failure keeps the
    // passes already done.
    qint64 total = 0;
    qint64 from = 0;
    for (;;) {
        const qint64 n = deleteGenerationPass(c, playlistId, section, which, value, from);
        total += n;
        if (passes)
            passes->append(n);
        // A pass that is not full is the last one. 12,000 rows take passes of 5,000, 5,000 and
        // 2,000; exactly 10,000 rows need a third pass that deletes 0.
        if (n < kDeletePassRows)
            return total;
    }
}

// ---- asynchronous forms ------------------------------------------------------

QCoro::Task<void> SectionsDao::ensureSections(qint64 playlistId)
{
    // The lambda holds its own copy of the id, since it runs as a job of the worker and not in
    // this coroutine.
    auto task = db_.run([playlistId](SqlConnection &c) { ensureSections(c, playlistId); });
    co_await std::move(task);
}

QCoro::Task<std::optional<PlaylistSectionRow>> SectionsDao::selectSectionRow(qint64 playlistId, Section section)
{
    auto task = db_.run([=](SqlConnection &c) { return selectSectionRow(c, playlistId, section); });
    co_return co_await std::move(task);
}

QCoro::Task<SectionState> SectionsDao::readSectionState(qint64 playlistId, Section section)
{
    auto task = db_.run([=](SqlConnection &c) { return readSectionState(c, playlistId, section); });
    co_return co_await std::move(task);
}

QCoro::Task<qint64> SectionsDao::beginGeneration(qint64 playlistId, Section section)
{
    auto ensure = ensureSections(playlistId);
    co_await std::move(ensure);
    auto read = readSectionState(playlistId, section);
    const SectionState state = co_await std::move(read);
    // As in the worker-side form, the rows on both sides of cur go before the indexes are
    // considered, but here each pass is a job of its own and other work may run in between.
    auto leftovers = deleteGenerationRows(playlistId, section, GenerationRows::above, state.cur);
    co_await std::move(leftovers);
    auto older = deleteGenerationRows(playlistId, section, GenerationRows::below, state.cur);
    co_await std::move(older);
    auto task = db_.run(
        [=](SqlConnection &c) {
            // The generation is taken from a fresh read and not from the state read above, which
            // other jobs may have changed during the deletions.
            const qint64 gen = takeNextGeneration(c, playlistId, section);
            // Done in the same job, so the indexes are gone before the caller gets the number
            // under which it writes its rows.
            dropSectionIndexesWhenEmpty(c, section);
            return gen;
        },
        sectionGroup(JobGroupRole::open, playlistId, section));
    co_return co_await std::move(task);
}

QCoro::Task<FlipResult> SectionsDao::flipSection(qint64 playlistId, Section section, qint64 gen, UtcMicros lastSync)
{
    // Building the indexes beforehand, in jobs of their own, keeps the flip's transaction short.
    // flipSection still restores any that are missing by then, and does nothing for the rest.
    auto build = buildMissingIndexes(section);
    co_await std::move(build);
    auto task = db_.run([=](SqlConnection &c) { return flipSection(c, playlistId, section, gen, lastSync); },
                        sectionGroup(JobGroupRole::seal, playlistId, section));
    co_return co_await std::move(task);
}

QCoro::Task<void> SectionsDao::buildMissingIndexes(Section section)
{
    // The list may be out of date by the time a build starts; createSchemaIndex looks again and
    // passes over an index that exists by then.
    auto missing = db_.run([=](SqlConnection &c) { return missingSectionIndexes(c, section); }, kYieldingJob);
    const QStringList names = co_await std::move(missing);
    for (const QString &name : names) {
        // A screen's job that comes meanwhile cuts the build off and goes
        // first; after that the build runs to its end, so that a stream of
        // screen writes cannot hold it back for ever.
        for (int cuts = 0;; ++cuts) {
            // With kIndexBuildCuts at 1, the first try (cuts 0) is interruptible. If it is cut
            // off, createSchemaIndex returns false, cuts becomes 1 and the second try runs as a
            // yielding job. Errors other than an interrupt are thrown and end the loop.
            auto create = db_.run([name](SqlConnection &c) { return createSchemaIndex(c, name); },
                                  cuts < kIndexBuildCuts ? kInterruptibleJob : kYieldingJob);
            if (co_await std::move(create))
                break;
        }
    }
}

QCoro::Task<qint64> SectionsDao::deleteOlderGenerations(qint64 playlistId, Section section)
{
    auto read = readSectionState(playlistId, section);
    const SectionState state = co_await std::move(read);
    auto task = deleteGenerationRows(playlistId, section, GenerationRows::below, state.cur);
    co_return co_await std::move(task);
}

QCoro::Task<void> SectionsDao::deleteOlderGenerationsInBackground(qint64 playlistId, Section section)
{
    auto read = readSectionState(playlistId, section);
    const SectionState state = co_await std::move(read);
    // The position is shared with the posted function, which goes on running part after part when
    // this coroutine and its locals are gone.
    auto from = std::make_shared<qint64>(0);
    // The value of cur is fixed here. A flip made meanwhile only raises cur_gen, so the rows below
    // this value are still out of use. The function returns whether its part was full, which means
    // that more rows may remain.
    db_.worker()->postBackground([=, cur = state.cur](SqlConnection &c) {
        return deleteGenerationPass(c, playlistId, section, GenerationRows::below, cur, *from, kBackgroundPassRows) >=
               kBackgroundPassRows;
    });
}

QCoro::Task<qint64> SectionsDao::discardGeneration(qint64 playlistId, Section section, qint64 gen)
{
    auto read = readSectionState(playlistId, section);
    const SectionState state = co_await std::move(read);
    // Throws before the first deletion job is started, so a visible generation loses no rows.
    checkDiscardable(state, gen);
    auto task = deleteGenerationRows(playlistId, section, GenerationRows::equal, gen);
    const qint64 n = co_await std::move(task);
    // The builds come after the deletion, so they need not index the discarded rows.
    auto build = buildMissingIndexes(section);
    co_await std::move(build);
    co_return n;
}

QCoro::Task<qint64> SectionsDao::deleteGenerationRows(qint64 playlistId, Section section, GenerationRows which,
                                                      qint64 value, QList<qint64> *passes)
{
    qint64 total = 0;
    // Each job's lambda copies what it captures, so a plain number would start at 0 again on every
    // pass; through the pointer, each pass goes on where the last one stopped.
    auto from = std::make_shared<qint64>(0);
    for (;;) {
        auto task =
            db_.run([=](SqlConnection &c) { return deleteGenerationPass(c, playlistId, section, which, value, *from); },
                    kYieldingJob);
        const qint64 n = co_await std::move(task);
        total += n;
        if (passes)
            passes->append(n);
        // The same end rule as in the worker-side form: a pass that is not full has taken the last
        // matching rows.
        if (n < kDeletePassRows)
            co_return total;
    }
}

} // namespace torvel
