/*
 * Presents one of the router's page stacks, the root's or a branch's, as a list model. The
 * constructor takes the first snapshot; after that each locationChanged runs sync, which compares
 * the router's stack with the stored rows by page id. Only the differences are announced as row
 * removals and insertions, so a view can keep the delegates of pages that stay.
 */
#include "ui/kit/route_stack_model.h"

#include "ui/kit/screen_catalog.h"

#include <algorithm>

namespace torvel {

RouteStackModel::RouteStackModel(AppRouter *router, int branch, QObject *parent)
    : QAbstractListModel(parent), router_(router), branch_(branch)
{
    // A negative branch selects the root stack. The router is used at once, so it must not be null
    // here.
    pages_ = branch_ < 0 ? router->rootStack() : router->branchStack(branch_);
    connect(router, &AppRouter::locationChanged, this, &RouteStackModel::sync);
}

int RouteStackModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant RouteStackModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const RoutePage &page = pages_[size_t(index.row())];
    switch (role) {
    case PageIdRole: return QVariant::fromValue(page.id);
    case LocationRole: return page.location;
    case ScreenRole: return page.match.screen;
    case SourceRole: return screens::sourceFor(page.match.screen);
    default: return {};
    }
}

QHash<int, QByteArray> RouteStackModel::roleNames() const
{
    return {{PageIdRole, "pageId"}, {LocationRole, "location"}, {ScreenRole, "screen"}, {SourceRole, "source"}};
}

void RouteStackModel::sync()
{
    if (!router_)
        return;
    const std::vector<RoutePage> next = branch_ < 0 ? router_->rootStack() : router_->branchStack(branch_);
    const int before = count();
    const auto holds = [](const std::vector<RoutePage> &pages, quint64 id) {
        return std::any_of(pages.begin(), pages.end(), [id](const RoutePage &p) { return p.id == id; });
    };
    // Pages keep their order within a stack, so removing the rows whose
    // page went and then inserting the new pages where they stand turns the
    // old rows into the new ones.
    for (int row = count() - 1; row >= 0; --row) {
        // Going from the last row to the first keeps the indices still to be visited valid after
        // an erase.
        if (holds(next, pages_[size_t(row)].id))
            continue;
        beginRemoveRows({}, row, row);
        pages_.erase(pages_.begin() + row);
        endRemoveRows();
    }
    // Old ids 1, 2, 3 and new ids 1, 4, 3: the loop above leaves 1, 3, and this one inserts 4 at
    // row 1. A row whose id matches is not rewritten, so a page's data must stay the same for its
    // id.
    for (size_t row = 0; row < next.size(); ++row) {
        if (row < pages_.size() && pages_[row].id == next[row].id)
            continue;
        beginInsertRows({}, int(row), int(row));
        pages_.insert(pages_.begin() + qsizetype(row), next[row]);
        endInsertRows();
    }
    // Replacing one page by another leaves the count alone and emits only the row signals.
    if (count() != before)
        emit countChanged();
}

} // namespace torvel
