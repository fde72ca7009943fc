/*
 * Lays a flat list of items, given as an item model or as a plain count, out as a grid: a list of
 * rows, each row a small model of its own cells. GridSource boils the model's signals down to
 * items changed from a position, data changed, or reset; GridRowsModel turns them into a number of
 * rows, GridSliceModel into the cells of one stretch of items. Both grow and shrink at their end,
 * and a slice then announces the remaining cells as changed, so views keep their delegates unless
 * a reset comes.
 */
#include "ui/focus/grid_rows.h"

#include <algorithm>

namespace torvel {

GridSource::GridSource(QObject *parent) : QObject(parent) {}

bool GridSource::set(const QVariant &v)
{
    // A value that holds no item model is read as a count, negative ones as 0; with a model the
    // count stays 0.
    auto *model = qobject_cast<QAbstractItemModel *>(v.value<QObject *>());
    const int count = model ? 0 : std::max(0, v.toInt());
    if (model == model_ && count == count_)
        return false;
    // Without this the replaced model would go on driving the rows.
    if (model_)
        disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    count_ = count;
    if (model_) {
        const auto top = [this](const QModelIndex &parent, int first) {
            if (!parent.isValid())
                emit itemsChanged(first);
        };
        connect(model_, &QAbstractItemModel::rowsInserted, this,
                [top](const QModelIndex &parent, int first, int) { top(parent, first); });
        connect(model_, &QAbstractItemModel::rowsRemoved, this,
                [top](const QModelIndex &parent, int first, int) { top(parent, first); });
        // A move or a new layout can touch any position, so everything from item 0 on counts as
        // changed.
        connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { emit itemsChanged(0); });
        connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { emit itemsChanged(0); });
        connect(model_, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                    if (!topLeft.parent().isValid())
                        emit dataChanged(topLeft.row(), bottomRight.row());
                });
        connect(model_, &QAbstractItemModel::modelReset, this, &GridSource::reset);
        // count_ is 0 while a model is set, so listeners that count again on this reset find an
        // empty source.
        connect(model_, &QObject::destroyed, this, [this] {
            model_ = nullptr;
            emit reset();
        });
    }
    return true;
}

QVariant GridSource::value() const
{
    if (model_)
        return QVariant::fromValue<QObject *>(model_.data());
    return count_;
}

int GridSource::count() const { return model_ ? model_->rowCount() : count_; }

// ---- rows ----

void GridSourceModel::setSource(const QVariant &v)
{
    if (!source_.set(v))
        return;
    sourceReplaced();
    emit sourceChanged();
}

GridRowsModel::GridRowsModel(QObject *parent) : GridSourceModel(parent)
{
    connect(&source_, &GridSource::itemsChanged, this, &GridRowsModel::resize);
    connect(&source_, &GridSource::reset, this, &GridRowsModel::reset);
}

void GridRowsModel::setColumns(int v)
{
    // At least one column, as the row counts divide by this.
    v = std::max(1, v);
    if (v == columns_)
        return;
    columns_ = v;
    reset();
    emit columnsChanged();
}

// Rows carry no data of their own; only their number matters.
QVariant GridRowsModel::data(const QModelIndex &, int) const { return {}; }

void GridRowsModel::reset()
{
    const int before = cells_;
    beginResetModel();
    cells_ = source_.count();
    // Rounds up, so a partly filled last row counts: 10 cells in 4 columns give (10 + 3) / 4 = 3
    // rows.
    rows_ = (cells_ + columns_ - 1) / columns_;
    endResetModel();
    if (before != cells_)
        emit cellCountChanged();
}

// Wherever items came or went, only the tail of the row list changes. In 4 columns, going from 10
// to 13 cells inserts row 3; going from 10 to 12 keeps 3 rows and only the cell count is
// announced.
void GridRowsModel::resize()
{
    const int before = cells_;
    const int cells = source_.count();
    const int rows = (cells + columns_ - 1) / columns_;
    if (rows > rows_) {
        beginInsertRows({}, rows_, rows - 1);
        cells_ = cells;
        rows_ = rows;
        endInsertRows();
    } else if (rows < rows_) {
        beginRemoveRows({}, rows, rows_ - 1);
        cells_ = cells;
        rows_ = rows;
        endRemoveRows();
    }
    cells_ = cells;
    if (before != cells_)
        emit cellCountChanged();
}

// ---- one row's cells ----

GridSliceModel::GridSliceModel(QObject *parent) : GridSourceModel(parent)
{
    // Items shift from the changed position on, so a change past the slice's end leaves it alone:
    // with first 4 and size 4, one at 8 is skipped, one at 2 is not.
    connect(&source_, &GridSource::itemsChanged, this, [this](int first) {
        if (first < first_ + size_)
            refresh();
    });
    connect(&source_, &GridSource::dataChanged, this, [this](int from, int to) {
        if (to >= first_ && from < first_ + size_)
            refresh(from, to);
    });
    connect(&source_, &GridSource::reset, this, &GridSliceModel::rebuild);
    rebuild();
}

void GridSliceModel::setFirst(int v)
{
    v = std::max(0, v);
    if (v == first_)
        return;
    first_ = v;
    refresh();
    emit firstChanged();
}

void GridSliceModel::setSize(int v)
{
    v = std::max(1, v);
    if (v == size_)
        return;
    size_ = v;
    refresh();
    emit sizeChanged();
}

void GridSliceModel::setActive(bool v)
{
    if (v == active_)
        return;
    // Refreshes are dropped while inactive, so activation catches up with whatever changed
    // meanwhile.
    active_ = v;
    if (active_)
        refresh();
    emit activeChanged();
}

// The last row may be short: 10 items, first 8, size 4 give 2 cells; a first past the end gives 0.
int GridSliceModel::wanted() const { return std::clamp(source_.count() - first_, 0, size_); }

QVariant GridSliceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rows_)
        return {};
    // Counts from shownFirst_, not first_: an inactive slice whose first_ has moved keeps
    // answering for the items it already shows.
    const int item = shownFirst_ + index.row();
    if (role == indexRole_)
        return item;
    if (role == modelDataRole_)
        return item;
    QAbstractItemModel *model = source_.model();
    return model ? model->data(model->index(item, 0), role) : QVariant();
}

void GridSliceModel::rebuild()
{
    beginResetModel();
    roles_.clear();
    modelDataRole_ = -1;
    if (QAbstractItemModel *model = source_.model()) {
        roles_ = model->roleNames();
        int top = Qt::UserRole;
        for (auto it = roles_.constBegin(); it != roles_.constEnd(); ++it)
            top = std::max(top, it.key());
        // One above the highest role in use, so it cannot hide a role of the model.
        indexRole_ = top + 1;
    } else {
        indexRole_ = Qt::UserRole;
        modelDataRole_ = Qt::UserRole + 1;
        roles_.insert(modelDataRole_, "modelData");
    }
    // The item's place in the grid, in place of its place in the row.
    roles_.insert(indexRole_, "index");
    shownFirst_ = first_;
    rows_ = wanted();
    endResetModel();
}

// Brings the cells up to date without a reset: the length is adjusted at the end, then the cells
// are announced as changed.
void GridSliceModel::refresh(int from, int to)
{
    if (!active_)
        return;
    const int n = wanted();
    const bool moved = shownFirst_ != first_;
    // Set before rows are inserted, since views may ask for the new cells' data during the
    // insertion.
    shownFirst_ = first_;
    if (n > rows_) {
        beginInsertRows({}, rows_, n - 1);
        rows_ = n;
        endInsertRows();
    } else if (n < rows_) {
        beginRemoveRows({}, n, rows_ - 1);
        rows_ = n;
        endRemoveRows();
    }
    if (rows_ == 0)
        return;
    int low = 0;
    int high = rows_ - 1;
    // Narrows the announcement to the given items, counted from the slice's start: items 5 to 6
    // with first 4 are cells 1 to 2. After a move each cell stands for another item, so all are
    // announced.
    if (!moved && to >= 0) {
        low = std::max(0, from - first_);
        high = std::min(rows_ - 1, to - first_);
    }
    if (low <= high)
        emit dataChanged(index(low), index(high));
}

// ---- the objects QML makes ----

GridRows::GridRows(QObject *parent) : QObject(parent)
{
    // The wrapped model's changes are passed on as this object's own signals.
    connect(&rows_, &GridRowsModel::sourceChanged, this, &GridRows::sourceChanged);
    connect(&rows_, &GridRowsModel::columnsChanged, this, &GridRows::columnsChanged);
    connect(&rows_, &GridRowsModel::cellCountChanged, this, &GridRows::cellCountChanged);
}

GridRowSlice::GridRowSlice(QObject *parent) : QObject(parent)
{
    connect(&cells_, &GridSliceModel::sourceChanged, this, &GridRowSlice::sourceChanged);
    connect(&cells_, &GridSliceModel::firstChanged, this, &GridRowSlice::firstChanged);
    connect(&cells_, &GridSliceModel::sizeChanged, this, &GridRowSlice::sizeChanged);
    connect(&cells_, &GridSliceModel::activeChanged, this, &GridRowSlice::activeChanged);
}

} // namespace torvel
