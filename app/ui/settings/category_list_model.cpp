/*
 * Keeps the category rows in step with new lists while disturbing the view as little as possible.
 * setRows compares the ids shown with the new ones and tries, in turn, an in-place update, a
 * single move, removals with insertions, and finally a reset. In the first three cases the rows
 * end up in the new order before reportChanged compares their contents, so structure and content
 * are announced separately. The two free functions work on ids alone.
 */
#include "ui/settings/category_list_model.h"

#include <QSet>

namespace torvel {

// Skips the equal ids at both ends, then checks that what remains is shifted by one place. From
// 1,2,3,4 to 1,3,4,2 the differing part is places 1 to 3 and the result is (1, 3). A swap of two
// neighbours fits both directions and is reported as down.
std::optional<std::pair<int, int>> singleCategoryMove(const QList<qint64> &shown, const QList<qint64> &next)
{
    if (shown.size() != next.size())
        return std::nullopt;
    qsizetype first = 0;
    while (first < shown.size() && shown[first] == next[first])
        ++first;
    if (first == shown.size())
        return std::nullopt;
    qsizetype last = shown.size() - 1;
    while (last > first && shown[last] == next[last])
        --last;
    // Down: the row at `first` now stands at `last`, the others one up.
    bool down = next[last] == shown[first];
    for (qsizetype i = first; down && i < last; ++i)
        down = next[i] == shown[i + 1];
    if (down)
        return std::pair<int, int>(int(first), int(last));
    // Up is the mirror case: the row at `last` now stands at `first` and the others one down. From
    // 1,2,3,4 to 1,4,2,3 this gives (3, 1).
    bool up = next[first] == shown[last];
    for (qsizetype i = first + 1; up && i <= last; ++i)
        up = next[i] == shown[i - 1];
    if (up)
        return std::pair<int, int>(int(last), int(first));
    return std::nullopt;
}

// With 3,1,9 shown and 1,2,3 stored the result is 3,1,2: 9 is gone and 2 joins at the end. An id
// repeated in either list is placed once.
QList<qint64> keepShownCategoryOrder(const QList<qint64> &shown, const QList<qint64> &stored)
{
    const QSet<qint64> storedSet(stored.begin(), stored.end());
    QSet<qint64> placed;
    placed.reserve(stored.size());
    QList<qint64> out;
    out.reserve(stored.size());
    for (qint64 id : shown)
        if (storedSet.contains(id) && !placed.contains(id)) {
            placed.insert(id);
            out << id;
        }
    for (qint64 id : stored)
        if (!placed.contains(id)) {
            placed.insert(id);
            out << id;
        }
    return out;
}

QVariant CategoryListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const CategoryListEntry &r = rows_[size_t(index.row())];
    switch (role) {
    case CategoryIdRole: return r.id;
    case NameRole: return r.name;
    case ExtIdRole: return r.extId;
    case ItemCountRole: return r.itemCount;
    case HiddenRole: return r.hidden;
    case LockStateRole: return r.lockState;
    case MovingRole: return r.moving;
    }
    return {};
}

QHash<int, QByteArray> CategoryListModel::roleNames() const
{
    return {{CategoryIdRole, "categoryId"}, {NameRole, "name"},         {ExtIdRole, "extId"},
            {ItemCountRole, "itemCount"},   {HiddenRole, "hiddenFlag"}, {LockStateRole, "lockState"},
            {MovingRole, "moving"}};
}

QList<qint64> CategoryListModel::ids() const
{
    QList<qint64> out;
    out.reserve(qsizetype(rows_.size()));
    for (const CategoryListEntry &r : rows_)
        out << r.id;
    return out;
}

int CategoryListModel::indexOf(qint64 id) const
{
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].id == id)
            return int(i);
    return -1;
}

// Needs `before` to be as long as rows_ and in the same id order. One signal spans the first to
// the last changed row, so changes in rows 2 and 5 also announce 3 and 4.
void CategoryListModel::reportChanged(const std::vector<CategoryListEntry> &before)
{
    int first = -1;
    int last = -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!(rows_[i] == before[i])) {
            if (first < 0)
                first = int(i);
            last = int(i);
        }
    if (first >= 0)
        emit dataChanged(index(first), index(last));
}

// All checks come before the first edit: on false, rows_ and `next` are untouched and setRows can
// still reset with them. Repeated ids are refused, since a set can't tell such rows apart.
bool CategoryListModel::applyRemovalsAndInsertions(std::vector<CategoryListEntry> &next, const QList<qint64> &nextIds,
                                                   const QList<qint64> &shownIds)
{
    const QSet<qint64> nextSet(nextIds.begin(), nextIds.end());
    const QSet<qint64> shownSet(shownIds.begin(), shownIds.end());
    if (nextSet.size() != nextIds.size() || shownSet.size() != shownIds.size())
        return false;
    // The ids in both lists must keep their order: then rows go and come
    // without the others moving.
    qsizetype j = 0;
    qsizetype common = 0;
    // Walks both lists together, skipping ids found in only one. From 1,2,3 to 1,4,3 the common
    // ids 1 and 3 agree, so 2 goes and 4 comes; 3,4,1 would fail at once.
    for (qint64 id : shownIds) {
        if (!nextSet.contains(id))
            continue;
        while (j < nextIds.size() && !shownSet.contains(nextIds[j]))
            ++j;
        if (j == nextIds.size() || nextIds[j] != id)
            return false;
        ++j;
        ++common;
    }
    // A list with nothing in common (the first one) is shown afresh.
    if (common == 0)
        return false;
    // Going backwards keeps the indexes still to be visited valid after each erase.
    for (int i = int(rows_.size()) - 1; i >= 0; --i)
        if (!nextSet.contains(rows_[size_t(i)].id)) {
            beginRemoveRows({}, i, i);
            rows_.erase(rows_.begin() + i);
            endRemoveRows();
        }
    // Going forwards, the rows before i already match `next`, so each insertion lands at its final
    // place.
    for (int i = 0; i < int(next.size()); ++i)
        if (!shownSet.contains(next[size_t(i)].id)) {
            beginInsertRows({}, i, i);
            rows_.insert(rows_.begin() + i, next[size_t(i)]);
            endInsertRows();
        }
    // The ids now agree row by row, but surviving rows still hold their old contents; the exchange
    // brings in the new ones and reports the differences.
    std::vector<CategoryListEntry> before = std::exchange(rows_, std::move(next));
    reportChanged(before);
    emit countChanged();
    return true;
}

void CategoryListModel::setRows(std::vector<CategoryListEntry> next)
{
    QList<qint64> nextIds;
    nextIds.reserve(qsizetype(next.size()));
    for (const CategoryListEntry &r : next)
        nextIds << r.id;
    const QList<qint64> shownIds = ids();
    if (shownIds == nextIds) {
        std::vector<CategoryListEntry> before = std::exchange(rows_, std::move(next));
        reportChanged(before);
        return;
    }
    if (const auto move = singleCategoryMove(shownIds, nextIds)) {
        const auto [from, to] = *move;
        // Qt counts the destination before the move: one past it going down.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
        // With the row taken out first, `to` is the final index in both directions: moving b from
        // 1 to 3 in a,b,c,d leaves a,c,d, and inserting at 3 gives a,c,d,b.
        CategoryListEntry moved = std::move(rows_[size_t(from)]);
        rows_.erase(rows_.begin() + from);
        rows_.insert(rows_.begin() + to, std::move(moved));
        endMoveRows();
        ++moves_;
        // The moved row or others may have changed fields as well, and these are reported at their
        // new places.
        std::vector<CategoryListEntry> before = std::exchange(rows_, std::move(next));
        reportChanged(before);
        return;
    }
    if (applyRemovalsAndInsertions(next, nextIds, shownIds))
        return;
    // Has to be worked out before `next` is moved from.
    const bool countChanges = next.size() != rows_.size();
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    ++resets_;
    if (countChanges)
        emit countChanged();
}

} // namespace torvel
