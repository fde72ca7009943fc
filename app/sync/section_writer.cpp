/*
 * Gathers one section's categories and items and writes them in batches under one generation. When
 * add() fills the buffer, writeAhead() waits for the batch before, writes the queued categories
 * and starts the new batch without waiting for it. A writer thus has at most one batch in flight,
 * whose failure surfaces at the next awaitWrite(). The caller must end with flush(), or the last
 * items stay unwritten.
 */
#include "sync/section_writer.h"

namespace torvel {

namespace {

// Whether the item belongs to the section and needs the uncategorised category.
std::optional<bool> needsUncategorized(const CatalogItem &item, Section section)
{
    if (const Channel *ch = std::get_if<Channel>(&item); ch && section == Section::live)
        return (*ch)->categoryExtIds.contains(kUncategorizedExtId);
    if (const Movie *m = std::get_if<Movie>(&item); m && section == Section::movie)
        return (*m)->categoryExtId == kUncategorizedExtId;
    if (const Series *s = std::get_if<Series>(&item); s && section == Section::series)
        return (*s)->categoryExtId == kUncategorizedExtId;
    // Reached by an item of the wrong type, such as a movie given to the live writer; add() turns
    // it into a DatabaseError.
    return std::nullopt;
}

template <typename T>
QList<T> itemsOf(const std::vector<CatalogItem> &buffer)
{
    QList<T> out;
    out.reserve(qsizetype(buffer.size()));
    // std::get throws on any other type, but add() has already refused items that do not fit the
    // section.
    for (const CatalogItem &item : buffer)
        out << std::get<T>(item);
    return out;
}

// One batch's write. It holds all it needs by value: when a sync stops early
// it may still run after its writer is gone (its rows then belong to a
// generation the run discards).
QCoro::Task<CategoryPositions> writeItems(CatalogDatabase &db, Section section, qint64 playlistId, qint64 gen,
                                          CategoryIds categoryIds, CategoryPositions positions,
                                          std::vector<CatalogItem> items, std::optional<StreamLogin> login)
{
    CatalogDao dao(db);
    switch (section) {
    case Section::live: {
        ChannelWrite w = co_await guardDatabaseCall(dao.writeChannels(
            playlistId, gen, std::move(categoryIds), std::move(positions), itemsOf<Channel>(items), std::move(login)));
        co_return std::move(w.positions);
    }
    case Section::movie:
        co_await guardDatabaseCall(
            dao.writeMovies(playlistId, gen, std::move(categoryIds), itemsOf<Movie>(items), std::move(login)));
        break;
    case Section::series:
        co_await guardDatabaseCall(dao.writeSeries(playlistId, gen, std::move(categoryIds), itemsOf<Series>(items)));
        break;
    }
    // Only channel writes change the positions; movies and series hand back the ones they were
    // given.
    co_return positions;
}

} // namespace

void SectionWriter::addCategory(const Category &category)
{
    if (registeredIds_.contains(category->extId))
        return;
    registeredIds_.insert(category->extId);
    // registered_ keeps every category, as its size gives the next order number, while
    // pendingCategories_ is emptied by each flush.
    registered_ << category;
    pendingCategories_ << category;
}

void SectionWriter::ensureCategory(const QString &extId)
{
    if (registeredIds_.contains(extId))
        return;
    // The order number is the count before adding, so the first category gets 0 and the third gets
    // 2.
    addCategory(Category({.playlistId = run_.playlistId(),
                          .section = section_,
                          .extId = extId,
                          .name = extId == kUncategorizedExtId ? QStringLiteral("Uncategorized") : extId,
                          .providerOrder = registered_.size()}));
}

QCoro::Task<void> SectionWriter::add(CatalogItem item)
{
    run_.throwIfCancelled();
    const std::optional<bool> uncategorized = needsUncategorized(item, section_);
    if (!uncategorized)
        throw DatabaseError(DatabaseErrorKind::state, QStringLiteral("Unsupported catalog item"));
    if (*uncategorized)
        ensureCategory(kUncategorizedExtId);
    buffer_.push_back(std::move(item));
    if (qsizetype(buffer_.size()) >= kBatchSize)
        co_await writeAhead();
}

QCoro::Task<void> SectionWriter::flushCategories()
{
    run_.throwIfCancelled();
    if (pendingCategories_.isEmpty())
        co_return;
    CatalogDao dao(run_.database());
    const CategoryIds ids =
        co_await guardDatabaseCall(dao.writeCategories(run_.playlistId(), section_, generation_, pendingCategories_));
    // Ids add up over the flushes, so a later batch can still use categories written earlier.
    categoryIds_.insert(ids);
    // Cleared only after the write has succeeded; a failure leaves the categories queued.
    pendingCategories_.clear();
    run_.throwIfCancelled();
}

QCoro::Task<void> SectionWriter::awaitWrite()
{
    if (!inFlight_)
        co_return;
    // Taken out of inFlight_ before the wait, so a write that throws is not awaited a second time.
    QCoro::Task<CategoryPositions> write = std::move(*inFlight_);
    inFlight_.reset();
    positions_ = co_await std::move(write);
}

QCoro::Task<void> SectionWriter::writeAhead()
{
    run_.throwIfCancelled();
    // The order matters: the finished batch supplies the positions for the next one, and the
    // categories need their ids before the items that use them.
    co_await awaitWrite();
    co_await flushCategories();
    if (buffer_.empty())
        co_return;
    // The ids and positions are copied and the buffer is swapped for an empty one, so add() can go
    // on filling it while this write runs.
    inFlight_ = writeItems(run_.database(), section_, run_.playlistId(), generation_, categoryIds_, positions_,
                           std::exchange(buffer_, {}), run_.streamLogin());
}

QCoro::Task<void> SectionWriter::flush()
{
    // The first call starts the last, partly filled batch and the second waits for it.
    co_await writeAhead();
    co_await awaitWrite();
    run_.throwIfCancelled();
}

QCoro::Task<std::unique_ptr<SectionWriter>> openSectionWriter(CatalogSyncRun &run, Section section,
                                                              QList<Category> categories)
{
    run.throwIfCancelled();
    SectionsDao sections(run.database());
    const qint64 gen = co_await guardDatabaseCall(sections.beginGeneration(run.playlistId(), section));
    // Recorded before the next step that can throw, so the run knows of the generation and can
    // discard it.
    run.pendingGenerations()[section] = gen;
    run.throwIfCancelled();
    auto writer = std::make_unique<SectionWriter>(run, section, gen);
    for (const Category &c : categories)
        writer->addCategory(c);
    co_await writer->flushCategories();
    co_return writer;
}

} // namespace torvel
