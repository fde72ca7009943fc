// A grid drawn as reused rows: the row count for counts and columns and
// what an append, a removal and a reset tell the rows view; one row's
// slice: its items' roles and grid index, moving to another row as a change
// of data (its cells kept), a partly filled last row, holding still while
// pooled, and changes of the source's data. A real QStandardItemModel is
// the source.

#include "ui/focus/grid_rows.h"

#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Item data roles from Qt::UserRole upward are free for applications, so the title cannot collide
// with a built-in role such as Qt::DisplayRole.
constexpr int kTitleRole = Qt::UserRole + 1;

// The item has no owner when it is returned. The callers pass it straight to appendRow(), and the
// model then owns and deletes it.
QStandardItem *gridTitled(int i)
{
    auto *item = new QStandardItem;
    item->setData(QStringLiteral("item %1").arg(i), kTitleRole);
    return item;
}

// A list model of `n` items titled "item 0", "item 1"…
std::unique_ptr<QStandardItemModel> gridTitledItems(int n)
{
    auto model = std::make_unique<QStandardItemModel>();
    // The tests read values by role name, so without this entry roleNamed() would find no "title"
    // role and answer -1.
    model->setItemRoleNames({{kTitleRole, "title"}});
    for (int i = 0; i < n; ++i)
        model->appendRow(gridTitled(i));
    return model;
}

// The variant holds a plain QObject pointer and owns nothing: the model must be kept alive by the
// caller for as long as it is to be a source.
QVariant asSource(QAbstractItemModel *model) { return QVariant::fromValue<QObject *>(model); }

// roleNames() maps a role to its name, so key() searches it backwards. The -1 for an unknown name
// is what the last test checks for "modelData".
int roleNamed(const QAbstractItemModel &model, const char *name) { return model.roleNames().key(name, -1); }

QVariant sliceValue(const GridSliceModel &slice, int row, const char *role)
{
    return slice.data(slice.index(row), roleNamed(slice, role));
}

// Spies record from their construction on, so this is created after the set-up whose signals are
// not to count. In the recorded arguments at(1) and at(2) of an insertion or removal are the first
// and last row; at(0) and at(1) of a data change are its two corner indexes.
struct ModelSignals {
    explicit ModelSignals(QAbstractItemModel *m)
        : inserted(m, &QAbstractItemModel::rowsInserted), removed(m, &QAbstractItemModel::rowsRemoved),
          reset(m, &QAbstractItemModel::modelReset), changed(m, &QAbstractItemModel::dataChanged)
    {}
    QSignalSpy inserted, removed, reset, changed;
};

TEST(GridRowsModel, RowsForCountsAndColumns)
{
    // Rows are cells divided by columns, rounded up: 7 cells in 3 columns give two full rows and
    // one with a single cell, so 3. Zero columns count as one, so 5 cells give 5 rows.
    const struct {
        int cells, columns, rows;
    } cases[] = {{0, 3, 0}, {1, 3, 1}, {3, 3, 1}, {4, 3, 2}, {7, 3, 3}, {12, 6, 2}, {13, 6, 3}, {5, 0, 5}};
    for (const auto &c : cases) {
        GridRowsModel rows;
        rows.setColumns(c.columns);
        rows.setSource(c.cells);
        EXPECT_EQ(rows.rowCount(), c.rows) << c.cells << " in " << c.columns;
        EXPECT_EQ(rows.cellCount(), c.cells);
        // Declared after `rows`, the model is destroyed first at the end of each pass, while it is
        // still the source.
        auto model = gridTitledItems(c.cells);
        rows.setSource(asSource(model.get()));
        EXPECT_EQ(rows.rowCount(), c.rows) << "a model of " << c.cells << " in " << c.columns;
    }
}

TEST(GridRowsModel, AppendsAndRemovalsChangeOnlyTheRowsAtTheEnd)
{
    auto model = gridTitledItems(7);
    GridRowsModel rows;
    rows.setColumns(3);
    rows.setSource(asSource(model.get()));
    ModelSignals s(&rows);
    QSignalSpy count(&rows, &GridRowsModel::cellCountChanged);

    // Seven items fill rows 0 and 1 and put item 6 in row 2. Items 7 and 8 join that row, item 9
    // begins row 3 and item 12 row 4, so seven appends insert just two rows.
    for (int i = 7; i < 14; ++i)
        model->appendRow(gridTitled(i));
    EXPECT_EQ(rows.rowCount(), 5);
    EXPECT_EQ(rows.cellCount(), 14);
    EXPECT_EQ(s.reset.count(), 0) << "the rows shown are kept";
    ASSERT_EQ(s.inserted.count(), 2) << "item 7 filled the last row; items 9 and 12 began rows";
    EXPECT_EQ(s.inserted.first().at(1).toInt(), 3);
    EXPECT_EQ(s.inserted.last().at(2).toInt(), 4);
    // The cell count changes with each append, also where no row is added.
    EXPECT_EQ(count.count(), 7);

    // Six of the 14 items remain, which need two rows. Rows 2 to 4 go in one removal although the
    // items left from the middle.
    model->removeRows(1, 8);
    EXPECT_EQ(rows.rowCount(), 2);
    ASSERT_EQ(s.removed.count(), 1);
    EXPECT_EQ(s.removed.first().at(1).toInt(), 2) << "emptied rows went from the end";
    EXPECT_EQ(s.removed.first().at(2).toInt(), 4);
    EXPECT_EQ(s.reset.count(), 0);

    // Six cells need two rows in 4 columns as well as in 3, so the row count alone would not show
    // the rebuild.
    rows.setColumns(4);
    EXPECT_EQ(s.reset.count(), 1) << "new columns rebuild the rows";
    EXPECT_EQ(rows.rowCount(), 2);
    model->clear();
    EXPECT_EQ(s.reset.count(), 2);
    EXPECT_EQ(rows.rowCount(), 0);
    EXPECT_EQ(rows.cellCount(), 0);
}

TEST(GridSliceModel, ARowShowsItsItemsWithTheirGridIndexAndMovesAsAChangeOfData)
{
    auto model = gridTitledItems(8);
    GridSliceModel slice;
    slice.setSize(3);
    slice.setFirst(3);
    slice.setSource(asSource(model.get()));
    ASSERT_EQ(slice.rowCount(), 3);
    EXPECT_EQ(sliceValue(slice, 0, "index").toInt(), 3) << "the place in the grid, not in the row";
    EXPECT_EQ(sliceValue(slice, 2, "title").toString(), QStringLiteral("item 5"));

    // Reused for the last row: two cells kept and told of their new data,
    // the third let go.
    ModelSignals s(&slice);
    // Of eight items only 6 and 7 lie at or after index 6.
    slice.setFirst(6);
    EXPECT_EQ(s.reset.count(), 0);
    EXPECT_EQ(s.inserted.count(), 0);
    ASSERT_EQ(s.removed.count(), 1);
    EXPECT_EQ(s.removed.first().at(1).toInt(), 2);
    ASSERT_EQ(s.changed.count(), 1);
    EXPECT_EQ(s.changed.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(s.changed.first().at(1).value<QModelIndex>().row(), 1);
    EXPECT_EQ(sliceValue(slice, 1, "index").toInt(), 7);
    EXPECT_EQ(sliceValue(slice, 1, "title").toString(), QStringLiteral("item 7"));

    // An append fills the partly filled row.
    model->appendRow(gridTitled(8));
    EXPECT_EQ(slice.rowCount(), 3);
    EXPECT_EQ(s.inserted.count(), 1);
    EXPECT_EQ(sliceValue(slice, 2, "title").toString(), QStringLiteral("item 8"));
}

TEST(GridSliceModel, APooledRowHoldsStillAndShowsItsNewItemsWhenActiveAgain)
{
    auto model = gridTitledItems(9);
    GridSliceModel slice;
    slice.setSize(3);
    slice.setSource(asSource(model.get()));
    ModelSignals s(&slice);

    slice.setActive(false);
    slice.setFirst(6);
    // Item 7 belongs to the row the pooled slice was given, not to the one it still shows.
    model->item(7)->setData(QStringLiteral("renamed"), kTitleRole);
    EXPECT_EQ(s.changed.count(), 0) << "a pooled row tells its cells nothing";
    EXPECT_EQ(sliceValue(slice, 1, "index").toInt(), 1) << "and still shows what its cells know";

    slice.setActive(true);
    // The move and the rename arrive together as a single change.
    ASSERT_EQ(s.changed.count(), 1);
    EXPECT_EQ(sliceValue(slice, 1, "index").toInt(), 7);
    EXPECT_EQ(sliceValue(slice, 1, "title").toString(), QStringLiteral("renamed"));

    // Data changes reach only the rows that show them.
    model->item(2)->setData(QStringLiteral("elsewhere"), kTitleRole);
    EXPECT_EQ(s.changed.count(), 1);
    model->item(8)->setData(QStringLiteral("here"), kTitleRole);
    ASSERT_EQ(s.changed.count(), 2);
    EXPECT_EQ(s.changed.last().at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(s.changed.last().at(1).value<QModelIndex>().row(), 2);
}

TEST(GridSliceModel, ACountsItemsAreTheirIndexAndAGoneModelLeavesNone)
{
    GridSliceModel slice;
    slice.setSize(4);
    slice.setFirst(8);
    slice.setSource(10);
    // Ten cells starting at 8 leave 8 and 9, so the row is half filled.
    ASSERT_EQ(slice.rowCount(), 2);
    EXPECT_EQ(sliceValue(slice, 1, "index").toInt(), 9);
    EXPECT_EQ(sliceValue(slice, 1, "modelData").toInt(), 9);

    auto model = gridTitledItems(12);
    slice.setSource(asSource(model.get()));
    EXPECT_EQ(slice.rowCount(), 4);
    EXPECT_EQ(roleNamed(slice, "modelData"), -1);
    // Destroying the source empties the slice without any call to setSource().
    model.reset();
    EXPECT_EQ(slice.rowCount(), 0);
}

} // namespace
} // namespace torvel
