#pragma once
// Small checks the screen tests of the UI share: the probe as JSON text for
// failure messages, the UiServices singleton of a harness, a sample laid
// into the top page, and pixels of a grabbed frame.

#include "ui/kit/dialog_service.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"

#include "support/run_task.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QPointF>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

namespace torvel::test {

// The keyed item, with a failure when it is missing.
inline const ProbedItem &must(const UiProbe &probe, const char *key)
{
    static const ProbedItem none;
    const ProbedItem *item = probe.find(QString::fromLatin1(key));
    EXPECT_TRUE(item) << key;
    return item ? *item : none;
}

// The keyed item is there and shown.
inline bool shown(const UiProbe &probe, const char *key)
{
    const ProbedItem *item = probe.find(QString::fromLatin1(key));
    return item && item->visible;
}

inline QString dump(const UiProbe &probe) { return QString::fromUtf8(QJsonDocument(probe.toJson()).toJson()); }

inline UiServices *servicesOf(UiHarness &ui)
{
    return ui.engine().singletonInstance<UiServices *>(qmlTypeId("Torvel", 1, 0, "UiServices"));
}

// The QML file laid into the top page's screen in place of its content,
// with `properties` set, at the screen's size; the key layer and the focus
// navigator treat it as the page.
inline QPointer<QQuickItem> mountInTopPage(UiHarness &ui, const QString &file, const QVariantMap &properties = {})
{
    auto *screen = qobject_cast<QQuickItem *>(servicesOf(ui)->pageScreen(ui.router().topPageId()));
    EXPECT_TRUE(screen);
    if (!screen)
        return {};
    for (QQuickItem *child : screen->childItems())
        child->setVisible(false);
    QQmlComponent component(&ui.engine(), QUrl::fromLocalFile(file));
    QPointer<QQuickItem> item(qobject_cast<QQuickItem *>(component.beginCreate(ui.engine().rootContext())));
    EXPECT_TRUE(item) << component.errorString().toStdString();
    if (!item)
        return {};
    item->setParentItem(screen);
    item->setParent(screen);
    component.completeCreate();
    for (auto it = properties.begin(); it != properties.end(); ++it)
        item->setProperty(it.key().toUtf8().constData(), it.value());
    item->setSize(screen->size());
    // The focus leaves the hidden content with it: the sample is what the
    // page shows now.
    for (QQuickItem *focused = ui.window()->activeFocusItem(); focused; focused = focused->parentItem()) {
        if (focused->parentItem() == screen) {
            if (!focused->isVisible())
                item->forceActiveFocus();
            break;
        }
    }
    ui.settle();
    return item;
}

// The surface that draws the window's focus: the focused FocusSurface, or
// the one around the focused item; nullptr when none draws it.
inline QQuickItem *focusedSurface(QQuickWindow *window)
{
    for (QQuickItem *i = window ? window->activeFocusItem() : nullptr; i; i = i->parentItem()) {
        if (i->property("showFocused").toBool() && i->property("drawsFocus").toBool())
            return i;
    }
    return nullptr;
}

// Where the ring of the focused surface is cut, once it has grown to its
// focused size: "<key>: …" lines, empty when the whole ring shows (or no
// surface draws the focus).
inline QStringList focusedRingClipping(UiHarness &ui)
{
    QPointer<QQuickItem> surface = focusedSurface(ui.window());
    if (!surface)
        return {};
    const qreal grown = focusFeedback(true, false, servicesOf(ui)->reduceMotion()).scale;
    // Grown, and no list around it still scrolling it into view.
    const auto scrolling = [&] {
        for (QQuickItem *i = surface ? surface->parentItem() : nullptr; i; i = i->parentItem()) {
            const QObject *collection = i->property("collection").value<QObject *>();
            if (collection && collection->property("scrolling").toBool())
                return true;
        }
        return false;
    };
    waitUntil([&] { return !surface || (std::abs(surface->scale() - grown) < 1e-9 && !scrolling()); });
    ui.settle();
    if (!surface)
        return {};
    QStringList out;
    for (const QString &line : clippedRing(surface))
        out << surface->objectName() + QStringLiteral(": ") + line;
    return out;
}

// The colour at a point in window coordinates.
inline bool dialogOpen(UiHarness &ui) { return servicesOf(ui)->dialogs()->isOpen(); }

// The dialog has finished appearing (its fade-in has ended at full opacity)
// and that frame is drawn: screenshots show the dialog itself, not a
// moment of its fade.
inline bool dialogShown(UiHarness &ui)
{
    QQuickItem *host = UiProbe(ui.window()).item(QStringLiteral("dialog-host"));
    QObject *popup = host ? host->findChild<QObject *>(QStringLiteral("dialog-popup")) : nullptr;
    EXPECT_TRUE(popup);
    if (!popup)
        return false;
    const bool open =
        waitUntil([&] { return popup->property("opened").toBool() && popup->property("opacity").toReal() == 1.0; });
    ui.settle();
    return open;
}

// A page of a gallery sample, laid out.
inline void showGalleryPage(UiHarness &ui, QQuickItem *gallery, const char *page)
{
    gallery->setProperty("page", QString::fromLatin1(page));
    ui.settle();
}

inline QColor pixelAt(const QImage &frame, QPointF point)
{
    const qreal ratio = frame.devicePixelRatio();
    return frame.pixelColor(QPoint(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio))));
}

// Distinct colours in a coarse grid over a window rectangle: a test pattern
// has many, a black or empty surface one.
inline int distinctColours(const QImage &frame, QRectF area)
{
    QSet<QRgb> colours;
    for (qreal y = area.top() + 4; y < area.bottom(); y += 8)
        for (qreal x = area.left() + 4; x < area.right(); x += 8)
            colours.insert(pixelAt(frame, {x, y}).rgb() & 0xF0F0F0);
    return int(colours.size());
}

// The sum of the channels' differences.
inline int colorDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace torvel::test
