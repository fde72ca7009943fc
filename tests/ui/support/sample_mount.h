#pragma once
// Samples from tests/ui/<folder> laid into the top page's screen in place of
// its content, so that they are what the page shows and where arrows move;
// the screen owns them. And harness options in a language.

#include "support/ui_harness.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>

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

} // namespace torvel::test
