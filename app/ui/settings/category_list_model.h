#pragma once
// The rows of the categories screen: one per category, keyed by its id, in
// the order shown. A new list with the same ids in the same order reports
// the rows that changed; a list in which one row moved reports that move
// (the moving row keeps its delegate and its focus); one whose remaining
// rows keep their order reports the rows gone and the rows come; anything
// else resets.

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <utility>
#include <vector>

namespace torvel {

struct CategoryListEntry {
    qint64 id = 0;
    QString extId;
    QString name;
    qint64 itemCount = 0;
    bool hidden = false;
    int lockState = 0; // CategoryLockState
    bool moving = false;
    bool operator==(const CategoryListEntry &) const = default;
};

// When `next` is `shown` with exactly one id taken out and put back
// elsewhere: its place before and after; none otherwise. Linear.
std::optional<std::pair<int, int>> singleCategoryMove(const QList<qint64> &shown, const QList<qint64> &next);

// The order to show while the shown one is held (a move in progress or
// being saved): the shown ids still stored, in the shown order, then the
// stored ids not shown yet, in the stored order.
QList<qint64> keepShownCategoryOrder(const QList<qint64> &shown, const QList<qint64> &stored);

class CategoryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the categories screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        CategoryIdRole = Qt::UserRole,
        NameRole,
        ExtIdRole,
        ItemCountRole,
        HiddenRole,
        LockStateRole,
        MovingRole
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(rows_.size()); }
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(rows_.size()); }
    const std::vector<CategoryListEntry> &rows() const { return rows_; }
    QList<qint64> ids() const;
    // -1 when not listed.
    int indexOf(qint64 id) const;
    void setRows(std::vector<CategoryListEntry> rows);

    // Changes applied so far by kind (the tests and the benchmark read them).
    int moves() const { return moves_; }
    int resets() const { return resets_; }

signals:
    void countChanged();

private:
    void reportChanged(const std::vector<CategoryListEntry> &before);
    bool applyRemovalsAndInsertions(std::vector<CategoryListEntry> &next, const QList<qint64> &nextIds,
                                    const QList<qint64> &shownIds);

    std::vector<CategoryListEntry> rows_;
    int moves_ = 0;
    int resets_ = 0;
};

} // namespace torvel
