// The device information page in the real window: the login storage card
// for a store that fails, one with passwords in the fallback and one
// without; the first focus on a television; a version label that arrives
// after the page is shown; the grid's two tiles a row from 840 units wide;
// screenshots in English, French and Arabic and on a television.

#include "data/database_providers.h"
#include "frame/credential_store.h"
#include "frame/device_profile.h"
#include "frame/package_info.h"
#include "frame/state_error.h"

#include "support/fake_credentials.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/routes/app_router.h"
#include "ui/support/window_checks.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace torvel {
namespace device_info_window_test {
namespace {

using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

enum class Store { throwing, fallback, secure };

struct PageWorld {
    std::shared_ptr<test::FakeSecureStorage> secure = std::make_shared<test::FakeSecureStorage>();
    std::shared_ptr<PackageInfoFeed> package =
        std::make_shared<PackageInfoFeed>(PackageInfo{QStringLiteral("2.3.1"), QStringLiteral("45")});

    UiHarnessOptions options(const char *language, Store store, FormFactor formFactor = FormFactor::desktop)
    {
        UiHarnessOptions o;
        o.location = QStringLiteral("/home");
        o.formFactor = formFactor;
        o.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
        if (store == Store::fallback)
            o.settings[QStringLiteral("credentials.fallbackInUse")] = QStringLiteral("true");
        DeviceProfile profile = DeviceProfile::make(DevicePlatform::linux_, false, false, 16663539712LL, false, 0,
                                                    QStringLiteral("ThinkPad X1 Carbon"), QStringLiteral("LENOVO"),
                                                    1920, 1080, 3840, 2160, false);
        profile.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        o.overrides.push_back(deviceProfileProvider().overrideWithValue(std::make_shared<DeviceProfile>(profile)));
        o.overrides.push_back(packageInfoProvider().overrideWithValue(package));
        if (store == Store::throwing)
            o.overrides.push_back(credentialStoreProvider().overrideWith(
                [](ProviderRef &) -> std::shared_ptr<CredentialStore> { throw StateError("no keyring"); }));
        else
            o.overrides.push_back(test::fakeCredentialStore(secure));
        return o;
    }
};

void openDevicePage(UiHarness &ui)
{
    ui.router().go(QStringLiteral("/home"));
    ui.settle();
    ui.router().pushLocation(QStringLiteral("/help/device"));
    ui.settle();
}

bool pageShown(UiHarness &ui)
{
    const UiProbe probe(ui.window());
    return shown(probe, "device-info-login-status") && shown(probe, "device-info-version-value");
}

QString textOf(const UiProbe &probe, const char *key) { return must(probe, key).text.value_or(QString()); }

TEST(DeviceInfoPage, EachLoginStorageShowsItsCardInEveryLanguage)
{
    struct Case {
        const char *language;
        Store store;
        const char *shot;
        const char *status; // English only
    };
    const Case cases[] = {
        {"en", Store::secure, "device-info-840-en", "Protected by the system"},
        {"fr", Store::secure, "device-info-840-fr", nullptr},
        {"ar", Store::secure, "device-info-840-ar", nullptr},
        {"en", Store::fallback, "device-info-fallback-en", "Obfuscated, not encrypted"},
        {"fr", Store::fallback, "device-info-fallback-fr", nullptr},
        {"ar", Store::fallback, "device-info-fallback-ar", nullptr},
        {"en", Store::throwing, "device-info-unchecked-en", "Storage could not be checked"},
        {"fr", Store::throwing, "device-info-unchecked-fr", nullptr},
        {"ar", Store::throwing, "device-info-unchecked-ar", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        PageWorld world;
        UiHarness ui(world.options(c.language, c.store));
        ui.window()->resize(904, 1100);
        openDevicePage(ui);
        ASSERT_TRUE(test::waitUntil([&] { return pageShown(ui); }));
        const UiProbe probe(ui.window());
        if (c.status) {
            EXPECT_TRUE(textOf(probe, "device-info-login-status").contains(QString::fromLatin1(c.status)));
        }
        EXPECT_EQ(shown(probe, "device-info-login-pill"), c.store == Store::fallback);
        EXPECT_NE(probe.focusKey(), QStringLiteral("device-info-bar-back")) << "nothing focused first with a mouse";
        const bool rtl = QLatin1String(c.language) == QLatin1String("ar");
        EXPECT_EQ(must(probe, "device-info-device").mirrored, rtl);
        if (QLatin1String(c.language) == QLatin1String("en")) {
            EXPECT_TRUE(
                textOf(probe, "device-info-device-value").contains(QStringLiteral("LENOVO ThinkPad X1 Carbon")));
            EXPECT_TRUE(textOf(probe, "device-info-system-value").contains(QStringLiteral("Debian GNU/Linux 12")));
            EXPECT_TRUE(textOf(probe, "device-info-memory-value").contains(QStringLiteral("16")));
            EXPECT_TRUE(textOf(probe, "device-info-version-value").contains(QStringLiteral("2.3.1+45")));
            EXPECT_TRUE(shown(probe, "device-info-display-badge"));
        }
        test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));
    }
}

TEST(DeviceInfoPage, TwoTilesARowFrom840UnitsOfGrid)
{
    for (const int windowWidth : {903, 904}) {
        SCOPED_TRACE(windowWidth);
        PageWorld world;
        UiHarness ui(world.options("en", Store::secure));
        ui.window()->resize(windowWidth, 1100);
        openDevicePage(ui);
        ASSERT_TRUE(test::waitUntil([&] { return pageShown(ui); }));
        const UiProbe probe(ui.window());
        const QRectF grid = must(probe, "device-info-grid").rect;
        const QRectF first = must(probe, "device-info-device").rect;
        const QRectF second = must(probe, "device-info-system").rect;
        // The grid is the window less the two side paddings of 32.
        EXPECT_DOUBLE_EQ(grid.width(), windowWidth - 64);
        if (grid.width() >= 840) {
            EXPECT_DOUBLE_EQ(first.width(), (grid.width() - 16) / 2);
            EXPECT_DOUBLE_EQ(second.top(), first.top()) << "side by side";
            EXPECT_DOUBLE_EQ(second.left() - first.right(), 16);
        } else {
            EXPECT_DOUBLE_EQ(first.width(), grid.width());
            EXPECT_DOUBLE_EQ(second.top() - first.bottom(), 16) << "one under the other";
        }
        test::saveScreenshot(ui.window(), grid.width() >= 840 ? QStringLiteral("device-info-840")
                                                              : QStringLiteral("device-info-839"));
    }
}

TEST(DeviceInfoPage, OnATelevisionBackIsFocusedAndALateVersionKeepsIt)
{
    PageWorld world;
    world.package = std::make_shared<PackageInfoFeed>(); // still being read
    UiHarness ui(world.options("en", Store::secure, FormFactor::tv));
    ui.window()->resize(1280, 900);
    openDevicePage(ui);
    ASSERT_TRUE(test::waitUntil([&] { return pageShown(ui); }));
    ASSERT_TRUE(test::waitUntil([&] {
        return UiProbe(ui.window()).focusKey() == QStringLiteral("device-info-bar-back");
    })) << UiProbe(ui.window()).focusKey().toStdString();
    EXPECT_EQ(textOf(UiProbe(ui.window()), "device-info-version-value"), QStringLiteral("Unknown"));
    EXPECT_TRUE(textOf(UiProbe(ui.window()), "device-info-type-value").contains(QStringLiteral("TV")));
    world.package->settle(PackageInfo{QStringLiteral("2.3.1"), QStringLiteral("45")});
    ASSERT_TRUE(test::waitUntil([&] {
        return textOf(UiProbe(ui.window()), "device-info-version-value").contains(QStringLiteral("2.3.1+45"));
    }));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("device-info-bar-back"));
    test::saveScreenshot(ui.window(), QStringLiteral("device-info-tv-en"));
}

} // namespace
} // namespace device_info_window_test
} // namespace torvel
