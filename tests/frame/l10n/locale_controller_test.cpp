#include "frame/l10n/l10n_bridge.h"
#include "frame/l10n/locale_controller.h"
#include "frame/platform_environment.h"
#include "frame/settings/settings_store.h"

#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::runTask;

TEST(LocaleResolution, WantedLanguageOrEnglish)
{
    struct Case {
        std::optional<QString> wanted;
        AppLanguage expected;
    };
    const Case cases[] = {
        {std::nullopt, AppLanguage::en},
        {QStringLiteral("ar"), AppLanguage::ar},
        {QStringLiteral("fr_CA.UTF-8"), AppLanguage::fr},
        {QStringLiteral("fr-BE"), AppLanguage::fr},
        {QStringLiteral("AR_EG"), AppLanguage::ar},
        {QStringLiteral("de"), AppLanguage::en},
        {QStringLiteral("C"), AppLanguage::en},
        {QStringLiteral(""), AppLanguage::en},
        {QStringLiteral("en_GB@euro"), AppLanguage::en},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wanted.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(resolveAppLocale(c.wanted), c.expected);
    }
    // Only the supported languages given count.
    const AppLanguage onlyFrench[] = {AppLanguage::fr};
    EXPECT_EQ(resolveAppLocale(QStringLiteral("ar"), onlyFrench), AppLanguage::en);
    EXPECT_EQ(localeFromSetting(QStringLiteral("system")), std::nullopt);
    EXPECT_EQ(localeFromSetting(QStringLiteral("ar")), QStringLiteral("ar"));
}

TEST(LocaleResolution, ThePlatformLanguageComesFromTheLocaleVariablesInTheirOrder)
{
    const QByteArray saved[] = {qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG")};
    const char *names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (const char *n : names)
        qunsetenv(n);
    PlatformEnvironment platform;
    EXPECT_EQ(platform.systemLocaleTag(), QStringLiteral("C"));
    qputenv("LANG", "fr_CA.UTF-8");
    EXPECT_EQ(resolveAppLocale(platform.systemLocaleTag()), AppLanguage::fr);
    qputenv("LC_MESSAGES", "ar_EG.UTF-8");
    EXPECT_EQ(resolveAppLocale(platform.systemLocaleTag()), AppLanguage::ar);
    qputenv("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(resolveAppLocale(platform.systemLocaleTag()), AppLanguage::en);
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

TEST(LocaleController, FollowsTheSettingAtOnceAndThePlatformForSystem)
{
    auto table = std::make_shared<test::MemorySettingsTable>();
    table->rows[settings::locale.key()] = QStringLiteral("\"ar\"");
    SettingsStore store(table);
    runTask(store.load());
    L10nBridge bridge;
    QString platform = QStringLiteral("fr_CA.UTF-8");
    std::shared_ptr<SettingWatch> stream(store.watch(settings::locale));
    LocaleController controller(stream, &bridge, [&platform] { return platform; });
    EXPECT_EQ(bridge.language(), AppLanguage::ar);
    EXPECT_EQ(bridge.layoutDirection(), Qt::RightToLeft);

    int changes = 0;
    QObject::connect(&bridge, &L10nBridge::languageChanged, [&] { ++changes; });
    runTask(store.write(settings::locale, QStringLiteral("system")));
    EXPECT_EQ(bridge.language(), AppLanguage::fr);
    EXPECT_EQ(changes, 1);
    platform = QStringLiteral("de_DE.UTF-8");
    runTask(store.write(settings::locale, QStringLiteral("system")));
    EXPECT_EQ(bridge.language(), AppLanguage::en);
    runTask(store.write(settings::locale, QStringLiteral("en")));
    EXPECT_EQ(changes, 2) << "English again changes nothing";
    runTask(store.reset(settings::locale));
    EXPECT_EQ(controller.language(), AppLanguage::en);
}

} // namespace
