#pragma once
// Two focus helpers that screens use with their own regions.
//
// RegionFocusMemory keeps the last item that had the focus inside `region`
// (the movie and series panes: a poster grid's start edge gives the focus
// back to the pane entry it came from):
//
//   RegionFocusMemory { id: paneFocus; region: pane }
//   PosterGrid { startEdge: () => paneFocus.restore() }
//
// SectionReveal (the home screen on a television): when the focus enters
// `region` from outside, the first of `sections` that holds it is scrolled
// into view after the frame, twice and without animation: kept visible at
// its end, then at its start, so a section taller than the view shows its
// start.

#include <QObject>
#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace torvel {

// Follows the active focus of the window its `region` is shown in.
class WindowFocusFollower : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem *region READ region WRITE setRegion NOTIFY regionChanged)
public:
    using QObject::QObject;
    QQuickItem *region() const { return region_; }
    void setRegion(QQuickItem *region);

signals:
    void regionChanged();

protected:
    // The focus moved from `previous` to `current` (either may be null).
    virtual void focusMoved(QQuickItem *previous, QQuickItem *current) = 0;
    bool inRegion(const QQuickItem *item) const;

private:
    void attach();

    QPointer<QQuickItem> region_;
    QPointer<QQuickWindow> window_;
    QPointer<QQuickItem> previous_;
    QMetaObject::Connection windowConnection_;
    QMetaObject::Connection focusConnection_;
};

// (The base is named with its namespace so that QML tools see what it inherits.)
class RegionFocusMemory : public torvel::WindowFocusFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *lastFocus READ lastFocus NOTIFY lastFocusChanged)
public:
    using WindowFocusFollower::WindowFocusFollower;
    QQuickItem *lastFocus() const { return last_; }
    // Focuses the kept item when it can still take the focus; true when it
    // did.
    Q_INVOKABLE bool restore();

signals:
    void lastFocusChanged();

protected:
    void focusMoved(QQuickItem *previous, QQuickItem *current) override;

private:
    QPointer<QQuickItem> last_;
};

class SectionReveal : public torvel::WindowFocusFollower {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQmlListProperty<QQuickItem> sections READ sections)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_CLASSINFO("DefaultProperty", "sections")
public:
    using WindowFocusFollower::WindowFocusFollower;
    QQmlListProperty<QQuickItem> sections() { return {this, &sections_}; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

signals:
    void enabledChanged();
    // A section was scrolled into view.
    void revealed(QQuickItem *section);

protected:
    void focusMoved(QQuickItem *previous, QQuickItem *current) override;

private:
    QList<QQuickItem *> sections_;
    bool enabled_ = true;
};

} // namespace torvel
