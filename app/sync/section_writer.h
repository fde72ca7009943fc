#pragma once
// Writes one section of a catalog sync under its own pending generation:
// categories are registered (the first of an ext id wins) and written before
// the items that refer to them; items are buffered and written 2000 at a
// time, each batch one transaction of CatalogDao.
//
//   auto writer = co_await openSectionWriter(run, Section::movie, categories);
//   for (...) co_await writer->add(movie);
//   co_await writer->flush();
//   co_await run.commitSection(*writer, requests);
//
// Every cancellation check raises SyncCancelled and leaves the buffer; the
// abandoned generation is discarded by the run.

#include "sync/catalog_sync_run.h"

#include <memory>
#include <variant>

namespace torvel {

using CatalogItem = std::variant<Channel, Movie, Series>;

class SectionWriter {
public:
    static constexpr qsizetype kBatchSize = 2000;

    SectionWriter(CatalogSyncRun &run, Section section, qint64 generation)
        : run_(run), section_(section), generation_(generation)
    {}

    Section section() const { return section_; }
    qint64 generation() const { return generation_; }
    // Registered categories, in registration order.
    const QList<Category> &registeredCategories() const { return registered_; }
    const CategoryIds &categoryIds() const { return categoryIds_; }
    qsizetype buffered() const { return buffer_.size(); }

    // Registers the category unless its ext id is already registered.
    void addCategory(const Category &category);
    // Registers a category for the ext id when none exists: provider order
    // the number registered so far, named "Uncategorized" for
    // "__uncategorized__" and after the ext id itself otherwise.
    void ensureCategory(const QString &extId);
    // Buffers the item, writing the buffer once it holds kBatchSize items.
    // An item of another section fails with the state error
    // "Unsupported catalog item".
    QCoro::Task<void> add(CatalogItem item);
    QCoro::Task<void> flushCategories();
    // Pending categories, then the buffered items.
    QCoro::Task<void> flush();

private:
    QCoro::Task<void> writeBuffer();

    CatalogSyncRun &run_;
    Section section_;
    qint64 generation_;
    QList<Category> registered_;
    QSet<QString> registeredIds_;
    CategoryIds categoryIds_;
    CategoryPositions positions_;
    QList<Category> pendingCategories_;
    std::vector<CatalogItem> buffer_;
};

// Begins the section's generation (recorded as pending in the run), registers
// `categories` in order and writes them.
QCoro::Task<std::unique_ptr<SectionWriter>> openSectionWriter(CatalogSyncRun &run, Section section,
                                                              QList<Category> categories);

} // namespace torvel
