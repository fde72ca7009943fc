#pragma once
// Small checks the screen tests of the UI share: the probe as JSON text for
// failure messages, the UiServices singleton of a harness, and pixels of a
// grabbed frame.

#include "ui/kit/ui_services.h"

#include "support/ui_harness.h"
#include "support/ui_probe.h"

#include <QColor>
#include <QImage>
#include <QJsonDocument>
#include <QPointF>
#include <QQmlApplicationEngine>

#include <cmath>
#include <cstdlib>

namespace torvel::test {

inline QString dump(const UiProbe &probe) { return QString::fromUtf8(QJsonDocument(probe.toJson()).toJson()); }

inline UiServices *servicesOf(UiHarness &ui)
{
    return ui.engine().singletonInstance<UiServices *>(qmlTypeId("Torvel", 1, 0, "UiServices"));
}

// The colour at a point in window coordinates.
inline QColor pixelAt(const QImage &frame, QPointF point)
{
    const qreal ratio = frame.devicePixelRatio();
    return frame.pixelColor(QPoint(int(std::floor(point.x() * ratio)), int(std::floor(point.y() * ratio))));
}

// The sum of the channels' differences.
inline int colorDistance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

} // namespace torvel::test
