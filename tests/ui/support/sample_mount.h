#pragma once
// Samples from tests/ui/<folder> laid into the top page's screen in place of
// its content, so that they are what the page shows and where arrows move;
// the screen owns them. And harness options in a language.

#include "support/key_script.h"
#include "support/ui_harness.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace torvel::test {

inline UiHarnessOptions inLanguage(const char *language, UiHarnessOptions options = {})
{
    options.settings[QStringLiteral("locale")] = QStringLiteral("\"%1\"").arg(QString::fromLatin1(language));
    return options;
}

// The sample `file` of tests/ui/focus, with `properties` set after it is made.
inline QPointer<QQuickItem> mount(UiHarness &ui, const char *file, const QVariantMap &properties = {})
{
    return mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/focus/") + QLatin1String(file), properties);
}

// Opens `location` on top of the top page as a user opens a details page
// from a tile: Return on a button that the page shows (`byKeys`), else a
// click on it. False when the button could not be laid in.
inline bool openFromTopPage(UiHarness &ui, const QString &location, bool byKeys)
{
    const QPointer<QQuickItem> sample = mount(ui, "PageOpenerSample.qml", {{QStringLiteral("location"), location}});
    QQuickItem *button = sample ? UiProbe(ui.window()).item(QStringLiteral("opener-open")) : nullptr;
    if (!button)
        return false;
    ui.settle();
    if (byKeys) {
        button->forceActiveFocus(Qt::OtherFocusReason);
        KeyScript(ui.window()).send(QStringLiteral("Return"));
    } else {
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                          button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    }
    ui.settle();
    return true;
}

} // namespace torvel::test
