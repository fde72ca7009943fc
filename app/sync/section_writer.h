#pragma once
// Writes one section of a catalog sync under its own pending generation:
// categories are registered (the first of an ext id wins) and written before
// the items that refer to them; items are buffered and written 2000 at a
// time, each batch one write of CatalogDao. One batch is written while the
// next is being read: add() hands a full buffer to the database and returns,
// and the batch before it is awaited first, so batches reach the file in
// order and a failure surfaces at the next add() or flush().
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
#include <optional>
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
    // Buffers the item; once the buffer holds kBatchSize items, waits for
    // the batch still being written and starts writing this one. An item of
    // another section fails with the state error "Unsupported catalog item".
    QCoro::Task<void> add(CatalogItem item);
    QCoro::Task<void> flushCategories();
    // Pending categories, then the buffered items; returns once every batch
    // is written.
    QCoro::Task<void> flush();

private:
    // Waits for the batch being written, writes the pending categories and
    // starts writing the buffer.
    QCoro::Task<void> writeAhead();
    QCoro::Task<void> awaitWrite();

    CatalogSyncRun &run_;
    Section section_;
    qint64 generation_;
    QList<Category> registered_;
    QSet<QString> registeredIds_;
    CategoryIds categoryIds_;
    CategoryPositions positions_;
    QList<Category> pendingCategories_;
    std::vector<CatalogItem> buffer_;
    // The batch being written; it yields the channel positions after it.
    std::optional<QCoro::Task<CategoryPositions>> inFlight_;
};

// Begins the section's generation (recorded as pending in the run), registers
// `categories` in order and writes them.
QCoro::Task<std::unique_ptr<SectionWriter>> openSectionWriter(CatalogSyncRun &run, Section section,
                                                              QList<Category> categories);

} // namespace torvel
