/*
 * Feeds a view one row per strip, with the whole strip handed out under a single role. New content
 * comes in through setStrips, which keeps the rows in place when it can and resets the model when
 * it can't.
 */
#include "ui/search/search_screen.h"

#include <algorithm>

namespace torvel {

int SearchStripsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(strips_.size()); }

QVariant SearchStripsModel::data(const QModelIndex &index, int role) const
{
    if (role != stripRole || !index.isValid() || index.row() >= int(strips_.size()))
        return {};
    return QVariant::fromValue(strips_[size_t(index.row())]);
}

QHash<int, QByteArray> SearchStripsModel::roleNames() const { return {{stripRole, "results"}}; }

// Rows survive only when both lists have equal length and the same sections in the same order.
void SearchStripsModel::setStrips(std::vector<SearchStripView> strips)
{
    const bool sameSections =
        std::equal(strips.begin(), strips.end(), strips_.begin(), strips_.end(),
                   [](const SearchStripView &a, const SearchStripView &b) { return a.section == b.section; });
    if (!sameSections) {
        beginResetModel();
        strips_ = std::move(strips);
        endResetModel();
        return;
    }
    // The rows line up here, so an unchanged strip emits nothing.
    for (size_t i = 0; i < strips.size(); ++i) {
        if (strips[i] == strips_[i])
            continue;
        strips_[i] = std::move(strips[i]);
        emit dataChanged(index(int(i)), index(int(i)), {stripRole});
    }
}

} // namespace torvel
