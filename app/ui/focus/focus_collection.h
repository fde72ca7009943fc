#pragma once
// FocusCollection: the state and rules of one focusable list or grid
// (FocusList.qml, FocusGrid.qml, PosterGrid.qml). The collection moves the
// focus between its items with the arrow keys itself (collection_rules.h),
// keeps the focused item in view with a short ease-out scroll (a jump for
// key repeats and under reduce motion), remembers the last focused item (and
// under a position key in ListPositionMemory), restores it when the focus
// comes back, and leaves through the window's FocusNavigator when an arrow
// points out of it. Items are the FocusCell delegates of the view; they are
// skipped by traversal (only the collection itself, `owner`, is a
// candidate), register while built and report their focus. A focus request
// for an item that is not built scrolls towards it by computed offsets and
// focuses it after the frame in which it was built.

#include "ui/focus/collection_rules.h"

#include <QHash>
#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QPropertyAnimation;
class QAbstractItemModel;
class QEasingCurve;

namespace torvel {

// The ease-out of every scroll of a list or row: cubic (0, 0, 0.58, 1).
QEasingCurve scrollEaseOut();

class WatchListModelBase;

class FocusCollection : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Layout layout READ layout WRITE setLayout NOTIFY configChanged)
    Q_PROPERTY(bool vertical READ vertical WRITE setVertical NOTIFY configChanged)
    Q_PROPERTY(int itemCount READ itemCount WRITE setItemCount NOTIFY itemCountChanged)
    Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY configChanged)
    // Along the axis: a list's item extent (0: measured on its first built
    // item), a grid's row extent and the gap between rows.
    Q_PROPERTY(qreal itemExtent READ itemExtent WRITE setItemExtent NOTIFY configChanged)
    Q_PROPERTY(qreal rowExtent READ rowExtent WRITE setRowExtent NOTIFY configChanged)
    Q_PROPERTY(qreal rowSpacing READ rowSpacing WRITE setRowSpacing NOTIFY configChanged)
    Q_PROPERTY(QString positionKey READ positionKey WRITE setPositionKey NOTIFY configChanged)
    Q_PROPERTY(int initialIndex READ initialIndex WRITE setInitialIndex NOTIFY configChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY configChanged)
    Q_PROPERTY(bool rightToLeft READ rightToLeft WRITE setRightToLeft NOTIFY configChanged)
    // A vertical list whose cells hold controls of their own (a row's
    // buttons): Left and Right step from the cell through them in the
    // writing direction, and back to the cell, before leaving the list.
    Q_PROPERTY(bool cellControls READ cellControls WRITE setCellControls NOTIFY configChanged)
    // The collection's own focus node and its list or grid view.
    Q_PROPERTY(QQuickItem *owner READ owner WRITE setOwner NOTIFY configChanged)
    Q_PROPERTY(QQuickItem *view READ view WRITE setView NOTIFY configChanged)
    // The view's model: a WatchListModel learns the focused row and hands
    // it back after a reset. Any model a view takes may be bound (a count or
    // an array too); only an object model is kept.
    Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY configChanged)
    // Poster grids: () => bool, asked when an arrow points out of the first
    // column towards the row start; true means it took the key.
    Q_PROPERTY(QJSValue startEdge READ startEdge WRITE setStartEdge NOTIFY configChanged)
    Q_PROPERTY(int rememberedIndex READ rememberedIndex NOTIFY indicesChanged)
    Q_PROPERTY(int pendingIndex READ pendingIndex NOTIFY indicesChanged)
    Q_PROPERTY(int builtCount READ builtCount NOTIFY builtChanged)
    // A scroll animation runs.
    Q_PROPERTY(bool scrolling READ scrolling NOTIFY scrollingChanged)
public:
    enum Layout { ListLayout, GridLayout, PosterLayout };
    Q_ENUM(Layout)

    static constexpr int kScrollMs = 200;

    explicit FocusCollection(QObject *parent = nullptr);
    ~FocusCollection() override;

    Layout layout() const { return layout_; }
    void setLayout(Layout v);
    bool vertical() const { return vertical_; }
    void setVertical(bool v);
    int itemCount() const { return itemCount_; }
    void setItemCount(int n);
    int columns() const { return columns_; }
    void setColumns(int v);
    qreal itemExtent() const { return itemExtent_; }
    void setItemExtent(qreal v);
    qreal rowExtent() const { return rowExtent_; }
    void setRowExtent(qreal v);
    qreal rowSpacing() const { return rowSpacing_; }
    void setRowSpacing(qreal v);
    QString positionKey() const { return positionKey_; }
    void setPositionKey(const QString &v);
    int initialIndex() const { return initialIndex_; }
    void setInitialIndex(int v);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool v);
    bool rightToLeft() const { return rightToLeft_; }
    void setRightToLeft(bool v);
    bool cellControls() const { return cellControls_; }
    void setCellControls(bool v);
    QQuickItem *owner() const { return owner_; }
    void setOwner(QQuickItem *v);
    QQuickItem *view() const { return view_; }
    void setView(QQuickItem *v);
    QVariant model() const { return QVariant::fromValue(model_.data()); }
    void setModel(const QVariant &v);
    QJSValue startEdge() const { return startEdge_; }
    void setStartEdge(const QJSValue &v);
    int rememberedIndex() const { return remembered_; }
    int pendingIndex() const { return pending_; }
    int builtCount() const { return int(items_.size()); }
    bool scrolling() const;

    // Focuses item `index`, clamped (nothing without items); an item not
    // built yet is focused once it is.
    Q_INVOKABLE void focusListItem(int index);
    // The pending index, else the remembered one when built, else the
    // initial one.
    Q_INVOKABLE int focusedListIndex() const;
    // initialIndex, replaced by the position key's remembered index,
    // clamped; 0 without items.
    Q_INVOKABLE int initialListIndex() const;
    // Scrolls so that item `index` is in view.
    Q_INVOKABLE void scrollToIndex(int index, bool instant);
    // The window's focus is on item `index` or on a control inside it.
    Q_INVOKABLE bool itemHoldsFocus(int index) const;
    // Nothing has the focus, or the collection holds it.
    Q_INVOKABLE bool isListFocusActive() const;
    // An arrow key (down or repeat) that reached the collection: true when
    // it took it.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat);

    // From the cells and the owner.
    Q_INVOKABLE void registerItem(QQuickItem *item, int index);
    Q_INVOKABLE void unregisterItem(QQuickItem *item);
    Q_INVOKABLE void itemFocusChanged(int index, bool focused);
    Q_INVOKABLE void ownerFocusChanged(bool focused);
    // A tap, click or activation key on item `index`: focus it, then
    // `activated`.
    Q_INVOKABLE void activateAt(int index);

signals:
    void configChanged();
    void itemCountChanged();
    void indicesChanged();
    void builtChanged();
    void scrollingChanged();
    // An item gained the focus and differs from the remembered one.
    void itemFocused(int index);
    void activated(int index);

private:
    QQuickItem *builtItem(int index) const;
    QQuickItem *activeFocusItem() const;
    // The pending request still holds: the list has the focus, nothing
    // has it, or it is still where it was when the request was made.
    bool requestStands() const;
    void scheduleFocusAttempt();
    // The item at `index` lost the focus: when it fell to the list itself
    // (its row pooled), the item now at `index` takes it back.
    void focusFellFrom(int index);
    void focusAttempt();
    void focusBuilt(QQuickItem *item, int index);
    void scrollTowards(int index, bool instant);
    // `content`, when known, is the exact span the items cover; else the
    // view's own origin and size (which a list view estimates) are used.
    void ensureRowVisible(bool instant, qreal start, qreal end, std::optional<ScrollSpan> content = std::nullopt);
    void leave(NavDirection direction);
    // The index of the built cell that holds `item` (the cell itself or a
    // control inside it), or -1.
    int cellHolding(const QQuickItem *item) const;
    // Left or Right among the focused cell and its own controls: true when
    // the focus moved.
    bool stepInCell(NavDirection direction);
    qreal listExtent() const;
    void setIndices(int remembered, int pending);
    void modelRestored(int row);

    Layout layout_ = ListLayout;
    bool vertical_ = true;
    int itemCount_ = 0;
    int columns_ = 1;
    qreal itemExtent_ = 0;
    qreal rowExtent_ = 0;
    qreal rowSpacing_ = 0;
    QString positionKey_;
    int initialIndex_ = 0;
    bool reduceMotion_ = false;
    bool rightToLeft_ = false;
    bool cellControls_ = false;
    QPointer<QQuickItem> owner_;
    QPointer<QQuickItem> view_;
    QPointer<QObject> model_;
    QMetaObject::Connection modelConnection_;
    QJSValue startEdge_;

    QHash<int, QPointer<QQuickItem>> items_;
    QHash<const QQuickItem *, int> indexOf_;
    int remembered_ = -1;
    int pending_ = -1;
    // Where the focus was when the pending request was made: a request
    // from outside the list (a pick in a side pane) stands while the
    // focus stays there.
    QPointer<QQuickItem> focusAtRequest_;
    bool focusScheduled_ = false;
    int hiddenAttempts_ = 0;
    static constexpr int kHiddenAttempts = 10;
    QMetaObject::Connection frameConnection_;
    QPropertyAnimation *animation_ = nullptr;
};

} // namespace torvel
