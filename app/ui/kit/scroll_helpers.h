#pragma once
// Scroll and measuring helpers of the shared controls.
//
// - WheelScrollScope marks a subtree whose horizontal rows scroll with a
//   plain mouse wheel; WheelScrollAdapter is that behaviour for one
//   horizontal Flickable (FocusList puts one on its view): a wheel turn that
//   is mostly vertical, without Shift, moves the row, unless the row is at
//   its end that way, when the event goes on to the page around it. Only
//   the innermost row under the pointer moves (it sees the event first).
// - HeightReporter sizes like its one child and reports its height after
//   the frame in which it changed (never an intermediate one).
// - RectReporter sizes like its one child and reports its rectangle in
//   global coordinates each frame it differs from the last one reported.

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace torvel {

class WheelScrollScope : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit WheelScrollScope(QQuickItem *parent = nullptr) : QQuickItem(parent) {}
    // Whether `item` lies inside a scope.
    static bool isWithinScope(const QQuickItem *item);
};

class WheelScrollAdapter : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // A horizontal Flickable (ListView, GridView, Flickable).
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
public:
    explicit WheelScrollAdapter(QObject *parent = nullptr) : QObject(parent) {}
    QQuickItem *target() const { return target_; }
    void setTarget(QQuickItem *target);

signals:
    void targetChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QQuickItem> target_;
};

// Sizes like its first child item.
class ChildSizedItem : public QQuickItem {
    Q_OBJECT
public:
    explicit ChildSizedItem(QQuickItem *parent = nullptr) : QQuickItem(parent) {}

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void followChild();
    QPointer<QQuickItem> child_;
};

class HeightReporter : public ChildSizedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit HeightReporter(QQuickItem *parent = nullptr);

signals:
    void reported(qreal height);

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void schedule(qreal height);
    std::optional<qreal> scheduled_;
};

class RectReporter : public ChildSizedItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit RectReporter(QQuickItem *parent = nullptr);

signals:
    void reported(const QRectF &rect);

protected:
    void itemChange(ItemChange change, const ItemChangeData &data) override;

private:
    void frame();
    QMetaObject::Connection frames_;
    std::optional<QRectF> last_;
};

} // namespace torvel
