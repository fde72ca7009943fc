#include "frame/device_profile.h"
#include "frame/provider_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace torvel {
namespace {

struct Counter {
    int value;
};

TEST(ProviderContainer, CreatesOnceLazilyAndOverridesWin)
{
    int created = 0;
    static Provider<Counter> counter("counter", [&created](ProviderRef &) {
        ++created;
        return std::make_shared<Counter>(Counter{7});
    });
    {
        ProviderContainer c;
        EXPECT_EQ(created, 0);
        EXPECT_EQ(c.read(counter)->value, 7);
        EXPECT_EQ(c.read(counter).get(), c.read(counter).get());
        EXPECT_EQ(created, 1);
    }
    ProviderContainer overridden({counter.overrideWithValue(std::make_shared<Counter>(Counter{42}))});
    EXPECT_EQ(overridden.read(counter)->value, 42);
    EXPECT_EQ(created, 1);
}

TEST(ProviderContainer, PlaceholdersFailWithTheirMessageUntilOverridden)
{
    ProviderContainer c;
    try {
        c.read(deviceProfileProvider());
        FAIL();
    } catch (const StateError &e) {
        EXPECT_STREQ(e.what(), "overridden in bootstrap with loaded device info");
    }
    // A failed read caches nothing; a dependent fails the same way.
    EXPECT_THROW(c.read(formFactorProvider()), StateError);

    ProviderContainer withProfile(
        {deviceProfileProvider().overrideWithValue(std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()))});
    EXPECT_EQ(*withProfile.read(formFactorProvider()), FormFactor::desktop);
    EXPECT_TRUE(*withProfile.read(filePickerAvailableProvider()));
}

TEST(ProviderContainer, InvalidationDropsDependentsAndDisposalRunsNewestFirst)
{
    std::vector<std::string> events;
    static Provider<Counter> base("base", [&events](ProviderRef &ref) {
        events.push_back("create base");
        ref.onDispose([&events] { events.push_back("dispose base"); });
        return std::make_shared<Counter>(Counter{1});
    });
    static Provider<Counter> derived("derived", [&events](ProviderRef &ref) {
        events.push_back("create derived");
        ref.onDispose([&events] { events.push_back("dispose derived"); });
        return std::make_shared<Counter>(Counter{ref.read(base)->value + 1});
    });
    static Provider<Counter> other("other", [&events](ProviderRef &ref) {
        ref.onDispose([&events] { events.push_back("dispose other"); });
        return std::make_shared<Counter>(Counter{0});
    });
    {
        ProviderContainer c;
        EXPECT_EQ(c.read(derived)->value, 2);
        c.read(other);
        c.invalidate(base);
        EXPECT_FALSE(c.exists(derived));
        EXPECT_TRUE(c.exists(other));
        EXPECT_EQ(c.read(derived)->value, 2);
        events.push_back("end");
    }
    const std::vector<std::string> expected = {
        "create derived", "create base", "dispose derived", "dispose base", "create derived",
        "create base",    "end",         "dispose derived", "dispose base", "dispose other",
    };
    EXPECT_EQ(events, expected);
}

TEST(ProviderContainer, FamiliesKeepOneInstancePerArgument)
{
    static ProviderFamily<Counter, int> doubled(
        "doubled", [](ProviderRef &, const int &arg) { return std::make_shared<Counter>(Counter{arg * 2}); });
    ProviderContainer c;
    EXPECT_EQ(c.read(doubled(3))->value, 6);
    EXPECT_EQ(c.read(doubled(4))->value, 8);
    EXPECT_EQ(c.read(doubled(3)).get(), c.read(doubled(3)).get());
    EXPECT_EQ(&doubled(3), &doubled(3));
}

} // namespace
} // namespace torvel
