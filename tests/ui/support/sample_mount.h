#pragma once
// Samples from tests/ui/<folder> laid into the top page's screen in place of
// its content, so that they are what the page shows and where arrows move;
// the screen owns them. And harness options in a language.

#include "support/ui_harness.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace torvel::test {

inline UiHarnessOptions inLanguage(const char *language, UiHarnessOptions options = {})
{
    options.settings[QStringLiteral("locale")] = QStringLiteral("\"%1\"").arg(QString::fromLatin1(language));
    return options;
}

// The sample `file` of tests/ui/focus, with `properties` set after it is made.
inline QPointer<QQuickItem> mount(UiHarness &ui, const char *file, const QVariantMap &properties = {})
{
    auto *screen = qobject_cast<QQuickItem *>(servicesOf(ui)->pageScreen(ui.router().topPageId()));
    EXPECT_TRUE(screen);
    if (!screen)
        return {};
    for (QQuickItem *child : screen->childItems())
        child->setVisible(false);
    QQmlComponent component(&ui.engine(),
                            QUrl::fromLocalFile(QStringLiteral(TORVEL_TESTS_DIR "/ui/focus/") + QLatin1String(file)));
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
    ui.settle();
    return item;
}

} // namespace torvel::test
