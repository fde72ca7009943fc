/*
 * Changes the order and visibility of a section's categories through CatalogDao. Each coroutine
 * first waits for gate_ and holds its pass until it ends, so a read and the write that depends on
 * it form one step. Without that, two quick moves could start from the same order and the later
 * write would undo the earlier one.
 */
#include "data/category_preferences.h"

#include "data/catalog_dao.h"
#include "frame/app_clock.h"

#include <QSet>

#include <algorithm>

namespace torvel {

namespace {

// The ids in their order, each once (a set of those seen keeps it linear).
QList<qint64> distinctCategoryIds(const QList<qint64> &ids)
{
    QList<qint64> out;
    out.reserve(ids.size());
    QSet<qint64> seen;
    seen.reserve(ids.size());
    for (qint64 v : ids)
        if (!seen.contains(v)) {
            seen.insert(v);
            out << v;
        }
    return out;
}

} // namespace

// Works on positions in the list without duplicates: for {5, 3, 5, 8} with 8 moved up, the list
// becomes {5, 3, 8}, p is 2, t is 1 and the result is {5, 8, 3}.
QList<qint64> applyCategoryMove(const QList<qint64> &ids, qint64 id, CategoryMove move)
{
    QList<qint64> out = distinctCategoryIds(ids);
    const qsizetype p = out.indexOf(id);
    if (p < 0)
        return out;
    qsizetype t = p;
    switch (move) {
    case CategoryMove::up: t = p - 1; break;
    case CategoryMove::down: t = p + 1; break;
    case CategoryMove::top: t = 0; break;
    case CategoryMove::bottom: t = out.size() - 1; break;
    }
    // Up from the first place gives -1 and down from the last gives size(); both must stop here
    // because QList::move needs valid indexes.
    if (t < 0 || t >= out.size() || t == p)
        return out;
    out.move(p, t);
    return out;
}

QCoro::Task<bool> CategoryPreferences::moveCategory(qint64 playlistId, Section section, qint64 categoryId,
                                                    CategoryMove move)
{
    auto pass = co_await gate_.enter();
    CatalogDao dao(db_);
    auto read = dao.visibleCategories(playlistId, section);
    const auto rows = co_await std::move(read);
    QList<qint64> ids;
    for (const CategoryRow &r : rows)
        ids << r.id;
    const QList<qint64> moved = applyCategoryMove(ids, categoryId, move);
    // An unknown id or a move past an end leaves the list equal, so nothing is written.
    if (moved == ids)
        co_return false;
    auto write = dao.saveCategoryOrder(playlistId, section, moved);
    co_await std::move(write);
    co_return true;
}

// The category is taken by value because the coroutine suspends before using it, and a reference
// could dangle by then.
QCoro::Task<void> CategoryPreferences::setHidden(Category category, bool hidden)
{
    auto pass = co_await gate_.enter();
    auto write = CatalogDao(db_).setCategoryHidden(category->id, hidden);
    co_await std::move(write);
    // Reached only once the flag is stored; if that write throws, the guide is not marked.
    if (!hidden && category->section == Section::live) {
        auto stale = markEpgStaleNow(settings_);
        co_await std::move(stale);
    }
}

QCoro::Task<void> CategoryPreferences::resetToProviderOrder(qint64 playlistId, Section section)
{
    auto pass = co_await gate_.enter();
    CatalogDao dao(db_);
    auto read = dao.visibleCategories(playlistId, section);
    std::vector<CategoryRow> rows = co_await std::move(read);
    QSet<qint64> seen;
    std::vector<CategoryRow> distinct;
    distinct.reserve(rows.size());
    for (CategoryRow &r : rows)
        if (!seen.contains(r.id)) {
            // The id is recorded before the row is moved from.
            seen.insert(r.id);
            distinct.push_back(std::move(r));
        }
    // The id settles equal provider orders: ids 9 and 4 with order 2 and id 7 with order 1 come
    // out as 7, 4, 9.
    std::stable_sort(distinct.begin(), distinct.end(), [](const CategoryRow &a, const CategoryRow &b) {
        return a.providerOrder != b.providerOrder ? a.providerOrder < b.providerOrder : a.id < b.id;
    });
    QList<qint64> ids;
    ids.reserve(qsizetype(distinct.size()));
    for (const CategoryRow &r : distinct)
        ids << r.id;
    auto write = dao.saveCategoryOrder(playlistId, section, ids);
    co_await std::move(write);
}

QCoro::Task<void> CategoryPreferences::saveOrder(qint64 playlistId, Section section, QList<qint64> ids)
{
    auto pass = co_await gate_.enter();
    auto write = CatalogDao(db_).saveCategoryOrder(playlistId, section, std::move(ids));
    co_await std::move(write);
}

} // namespace torvel
