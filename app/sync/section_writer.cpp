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
    return std::nullopt;
}

template <typename T>
QList<T> itemsOf(const std::vector<CatalogItem> &buffer)
{
    QList<T> out;
    out.reserve(qsizetype(buffer.size()));
    for (const CatalogItem &item : buffer)
        out << std::get<T>(item);
    return out;
}

} // namespace

void SectionWriter::addCategory(const Category &category)
{
    if (registeredIds_.contains(category->extId))
        return;
    registeredIds_.insert(category->extId);
    registered_ << category;
    pendingCategories_ << category;
}

void SectionWriter::ensureCategory(const QString &extId)
{
    if (registeredIds_.contains(extId))
        return;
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
        co_await flush();
}

QCoro::Task<void> SectionWriter::flushCategories()
{
    run_.throwIfCancelled();
    if (pendingCategories_.isEmpty())
        co_return;
    CatalogDao dao(run_.database());
    const CategoryIds ids =
        co_await guardDatabaseCall(dao.writeCategories(run_.playlistId(), section_, generation_, pendingCategories_));
    categoryIds_.insert(ids);
    pendingCategories_.clear();
    run_.throwIfCancelled();
}

QCoro::Task<void> SectionWriter::writeBuffer()
{
    CatalogDao dao(run_.database());
    const qint64 playlistId = run_.playlistId();
    switch (section_) {
    case Section::live: {
        const ChannelWrite w = co_await guardDatabaseCall(dao.writeChannels(
            playlistId, generation_, categoryIds_, positions_, itemsOf<Channel>(buffer_), run_.streamLogin()));
        positions_ = w.positions;
        break;
    }
    case Section::movie:
        co_await guardDatabaseCall(
            dao.writeMovies(playlistId, generation_, categoryIds_, itemsOf<Movie>(buffer_), run_.streamLogin()));
        break;
    case Section::series:
        co_await guardDatabaseCall(dao.writeSeries(playlistId, generation_, categoryIds_, itemsOf<Series>(buffer_)));
        break;
    }
}

QCoro::Task<void> SectionWriter::flush()
{
    run_.throwIfCancelled();
    co_await flushCategories();
    if (buffer_.empty())
        co_return;
    co_await writeBuffer();
    buffer_.clear();
    run_.throwIfCancelled();
}

QCoro::Task<std::unique_ptr<SectionWriter>> openSectionWriter(CatalogSyncRun &run, Section section,
                                                              QList<Category> categories)
{
    run.throwIfCancelled();
    SectionsDao sections(run.database());
    const qint64 gen = co_await guardDatabaseCall(sections.beginGeneration(run.playlistId(), section));
    run.pendingGenerations()[section] = gen;
    run.throwIfCancelled();
    auto writer = std::make_unique<SectionWriter>(run, section, gen);
    for (const Category &c : categories)
        writer->addCategory(c);
    co_await writer->flushCategories();
    co_return writer;
}

} // namespace torvel
