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

#include <string>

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

// A window test's way in by keys: a form factor and a language (English, or
// Arabic mirrored), and whether the page is opened by keys or by a click.
struct KeysCase {
    FormFactor formFactor;
    const char *language;
    bool byKeys = true;

    bool tv() const { return formFactor == FormFactor::tv; }
    bool rtl() const { return std::string(language) == "ar"; }
    // The arrows toward the content and toward the rail.
    QString toContent() const { return rtl() ? QStringLiteral("Left") : QStringLiteral("Right"); }
    QString toRail() const { return rtl() ? QStringLiteral("Right") : QStringLiteral("Left"); }
    std::string trace() const { return std::string(language) + (tv() ? " tv" : " desktop") + (byKeys ? "" : " click"); }
};

// By keys on a desktop and a television, in English and Arabic.
inline constexpr KeysCase kKeysCases[] = {
    {FormFactor::desktop, "en"}, {FormFactor::desktop, "ar"}, {FormFactor::tv, "en"}, {FormFactor::tv, "ar"}};
// The same and, on a desktop, a click.
inline constexpr KeysCase kOpeningCases[] = {{FormFactor::desktop, "en"},
                                             {FormFactor::desktop, "ar"},
                                             {FormFactor::tv, "en"},
                                             {FormFactor::tv, "ar"},
                                             {FormFactor::desktop, "en", false}};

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
