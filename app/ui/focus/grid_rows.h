#pragma once
// A grid drawn as a list of rows (FocusGrid with reusedRows): GridRows gives
// the rows view its model, one row per `columns` items of the source; each
// row shows its items through a GridRowSlice. The rows view pools and
// reuses whole rows, and a reused row keeps its cells: its slice moves to
// the new row's items and tells the cells as a change of their data. Qt
// 6.4's GridView destroys every item that leaves the view, even with
// reuseItems set, so a held Down built every tile of every row anew.
//
// QML makes the GridRows and GridRowSlice objects and binds their models
// (`rows`, `cells`) to its views; qmllint in Qt 6.4 resolves no type made in
// QML whose base is a Qt item model, so the models are inner objects.
//
// A source is a list model or a count. A slice gives its cells the
// source's roles and "index", the item's place in the whole grid (a count's
// items: "modelData" too).

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace torvel {

// The source of a grid: a list model or a count, and the signals that say
// its items changed.
class GridSource : public QObject {
    Q_OBJECT
public:
    explicit GridSource(QObject *parent = nullptr);
    // True when it changed.
    bool set(const QVariant &v);
    QVariant value() const;
    int count() const;
    QAbstractItemModel *model() const { return model_; }

signals:
    // The count may differ; items from `first` on show other data.
    void itemsChanged(int first);
    // Items first to last (inclusive) show other data.
    void dataChanged(int first, int last);
    // Anything may differ.
    void reset();

private:
    QPointer<QAbstractItemModel> model_;
    int count_ = 0;
};

// A list model over a grid's source: its rows (`rows_`) as the views know
// them, rebuilt when another source is set.
class GridSourceModel : public QAbstractListModel {
    Q_OBJECT
public:
    QVariant source() const { return source_.value(); }
    void setSource(const QVariant &v);
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : rows_; }

signals:
    void sourceChanged();

protected:
    explicit GridSourceModel(QObject *parent) : QAbstractListModel(parent) {}
    virtual void sourceReplaced() = 0;

    GridSource source_;
    int rows_ = 0;
};

// One row per `columns` items of the source; no roles.
class GridRowsModel : public GridSourceModel {
    Q_OBJECT
public:
    explicit GridRowsModel(QObject *parent = nullptr);

    int columns() const { return columns_; }
    void setColumns(int v);
    int cellCount() const { return cells_; }

    QVariant data(const QModelIndex &index, int role) const override;

signals:
    void columnsChanged();
    void cellCountChanged();

private:
    void sourceReplaced() override { reset(); }
    void reset();
    void resize();

    int columns_ = 1;
    int cells_ = 0;
};

// The items of one row: `size` items from `first`. A slice of a pooled row
// holds still; made active again it shows the items it stands for now.
class GridSliceModel : public GridSourceModel {
    Q_OBJECT
public:
    explicit GridSliceModel(QObject *parent = nullptr);

    int first() const { return first_; }
    void setFirst(int v);
    int size() const { return size_; }
    void setSize(int v);
    bool active() const { return active_; }
    void setActive(bool v);

    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roles_; }

signals:
    void firstChanged();
    void sizeChanged();
    void activeChanged();

private:
    int wanted() const;
    void sourceReplaced() override { rebuild(); }
    void rebuild();
    // The shown cells follow first and the source; `from` and `to` are the
    // source items whose data changed (all when to < 0).
    void refresh(int from = 0, int to = -1);

    int first_ = 0;
    int size_ = 1;
    bool active_ = true;
    int shownFirst_ = 0; // the item the views know the first cell as
    int indexRole_ = Qt::UserRole;
    int modelDataRole_ = -1;
    QHash<int, QByteArray> roles_;
};

class GridRows : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
    // The source's item count.
    Q_PROPERTY(int cellCount READ cellCount NOTIFY cellCountChanged)
    Q_PROPERTY(QObject *rows READ rows CONSTANT)
public:
    explicit GridRows(QObject *parent = nullptr);
    QVariant source() const { return rows_.source(); }
    void setSource(const QVariant &v) { rows_.setSource(v); }
    int columns() const { return rows_.columns(); }
    void setColumns(int v) { rows_.setColumns(v); }
    int cellCount() const { return rows_.cellCount(); }
    QObject *rows() { return &rows_; }

signals:
    void sourceChanged();
    void columnsChanged();
    void cellCountChanged();

private:
    GridRowsModel rows_;
};

class GridRowSlice : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)
    // The row's first item and its width in items.
    Q_PROPERTY(int first READ first WRITE setFirst NOTIFY firstChanged)
    Q_PROPERTY(int size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QObject *cells READ cells CONSTANT)
public:
    explicit GridRowSlice(QObject *parent = nullptr);
    QVariant source() const { return cells_.source(); }
    void setSource(const QVariant &v) { cells_.setSource(v); }
    int first() const { return cells_.first(); }
    void setFirst(int v) { cells_.setFirst(v); }
    int size() const { return cells_.size(); }
    void setSize(int v) { cells_.setSize(v); }
    bool active() const { return cells_.active(); }
    void setActive(bool v) { cells_.setActive(v); }
    QObject *cells() { return &cells_; }

signals:
    void sourceChanged();
    void firstChanged();
    void sizeChanged();
    void activeChanged();

private:
    GridSliceModel cells_;
};

} // namespace torvel
