#pragma once
// One page stack of the router as a list model: the pages above the shell
// (the root stack) or the stack of one shell branch, bottom first. Rows
// follow the router by page id: pushed pages are inserted, popped or removed
// ones removed, and the rows of pages that stay are never touched, so their
// QML items survive.

#include "ui/routes/app_router.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace torvel {

class RouteStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by UiServices")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int branch READ branch CONSTANT)
public:
    enum Role { PageIdRole = Qt::UserRole + 1, LocationRole, ScreenRole, SourceRole };

    // `branch` -1 follows the root stack, 0..7 that branch's stack.
    RouteStackModel(AppRouter *router, int branch, QObject *parent = nullptr);

    int count() const { return int(pages_.size()); }
    int branch() const { return branch_; }
    const std::vector<RoutePage> &pages() const { return pages_; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void sync();

    QPointer<AppRouter> router_;
    int branch_;
    std::vector<RoutePage> pages_;
};

} // namespace torvel
