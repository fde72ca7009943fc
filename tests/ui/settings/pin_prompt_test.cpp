// The application's PIN prompt as the container built at start-up has it:
// the page pushed on the router, the answer taken from its pop, one page at
// a time; and the default of a container without a router.

#include "ui/settings/pin_prompt.h"

#include "frame/device_profile.h"
#include "parental/parental_providers.h"
#include "start/app_providers.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include "frame/support/settings_db_fixture.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

// Empty until the prompt answers, so a test can tell "not answered yet" from "refused".
struct PromptAnswer {
    std::optional<bool> value;
};

// Both parameters are taken by value: the coroutine is still waiting after its caller has
// returned, and references could dangle by then.
QCoro::Task<void> keepAnswer(QCoro::Task<bool> asked, std::shared_ptr<PromptAnswer> answer)
{
    const bool value = co_await std::move(asked);
    answer->value = value;
}

class AppPinPrompt : public test::SettingsDbFixture {
protected:
    // The container wants shared pointers, but the base fixture owns the database and the store.
    // The empty deleters lend them out without a second delete, so the container must be gone
    // before the fixture's objects are.
    std::shared_ptr<CatalogDatabase> shared{db.get(), [](CatalogDatabase *) {}};
    std::shared_ptr<SettingsStore> settings{&store, [](SettingsStore *) {}};
    std::unique_ptr<ProviderContainer> container;
    std::vector<QCoro::Task<void>> asks;

    void SetUp() override
    {
        runTask(store.load());
        container = buildProviderContainer(shared, settings,
                                           std::make_shared<DeviceProfile>(DeviceProfile::desktopDefault()), {});
    }
    void TearDown() override
    {
        // The waiting tasks are dropped before the container whose prompt they are asking.
        asks.clear();
        container.reset();
    }
    AppRouter &router() { return *container->read(appRouterProvider()); }
    // Starts a prompt and returns without waiting. The task is kept in asks while its page is
    // open, and the returned slot fills once that page is popped.
    std::shared_ptr<PromptAnswer> ask(PinPurpose purpose, std::optional<qint64> categoryId)
    {
        auto answer = std::make_shared<PromptAnswer>();
        auto prompt = container->read(pinPromptProvider());
        asks.push_back(keepAnswer((*prompt)(purpose, categoryId), answer));
        return answer;
    }
};

TEST_F(AppPinPrompt, ThePagesPopValueIsTheAnswerAndOnlyTrueAccepts)
{
    router().go(QStringLiteral("/home"));
    // Just a boolean true accepts. The text "true" and the number 1, which QVariant::toBool()
    // would turn into true, are refused, and so is an empty value.
    const struct {
        QVariant popped;
        bool accepted;
    } rows[] = {{true, true}, {false, false}, {QStringLiteral("true"), false}, {1, false}, {QVariant(), false}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.popped.toString().toStdString());
        auto answer = ask(PinPurpose::openCategory, 9);
        ASSERT_TRUE(waitUntil([&] { return router().location() != u"/home"; }));
        EXPECT_EQ(router().location(), QStringLiteral("/parental/unlock?purpose=openCategory&categoryId=9"));
        router().pop(row.popped);
        ASSERT_TRUE(waitUntil([&] { return answer->value.has_value(); }));
        EXPECT_EQ(*answer->value, row.accepted);
        EXPECT_EQ(router().location(), QStringLiteral("/home"));
    }
}

TEST_F(AppPinPrompt, AGuardedActionOfTheServiceAsksThroughTheRoute)
{
    router().go(QStringLiteral("/home"));
    auto parental = container->read(parentalControllerProvider());
    ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
    runTask(parental->setPin(QStringLiteral("1234")));
    auto answer = std::make_shared<PromptAnswer>();
    // The question comes from the service's own guard here and not from ask(), which proves that
    // the service uses the same prompt.
    asks.push_back(keepAnswer(parental->confirmPinIfActive(PinPurpose::restoreBackup), answer));
    ASSERT_TRUE(waitUntil([&] { return router().location() != u"/home"; }));
    EXPECT_EQ(router().location(), QStringLiteral("/parental/unlock?purpose=restoreBackup"));
    // The same request again shares the page; another purpose waits for it.
    auto same = ask(PinPurpose::restoreBackup, std::nullopt);
    auto other = ask(PinPurpose::changeLocks, std::nullopt);
    // Three requests are waiting, yet one page is on the stack.
    EXPECT_EQ(router().rootStack().size(), 1u);
    router().pop(true);
    ASSERT_TRUE(waitUntil([&] { return answer->value && same->value; }));
    EXPECT_TRUE(*answer->value);
    EXPECT_TRUE(*same->value);
    ASSERT_TRUE(waitUntil([&] { return router().location() == u"/parental/unlock?purpose=changeLocks"; }))
        << router().location().toStdString();
    // Tests the optional itself: the true that answered restoreBackup must not leak into a request
    // for another purpose, which is still open. The last line of this test reads the value inside
    // instead.
    EXPECT_FALSE(other->value);
    router().pop(false);
    ASSERT_TRUE(waitUntil([&] { return other->value.has_value(); }));
    EXPECT_FALSE(*other->value);
}

TEST(PinPromptDefault, AContainerWithoutTheRouterPromptAcceptsNothing)
{
    // No overrides, so this is the provider's default: it refuses without waiting for a page, and
    // a container set up without the router's prompt unlocks nothing.
    ProviderContainer container(std::vector<ProviderOverride>{});
    auto prompt = container.read(pinPromptProvider());
    EXPECT_FALSE(runTask((*prompt)(PinPurpose::openCategory, 3)));
}

TEST(PinPromptLocation, NamesThePurposeAndTheCategoryWhenThereIsOne)
{
    EXPECT_EQ(pinPromptLocation(PinPurpose::disableParental, std::nullopt),
              QStringLiteral("/parental/unlock?purpose=disableParental"));
    // The id does not fit in 32 bits, so this also shows that it is written in full.
    EXPECT_EQ(pinPromptLocation(PinPurpose::openCategory, 1234567890123),
              QStringLiteral("/parental/unlock?purpose=openCategory&categoryId=1234567890123"));
}

} // namespace
} // namespace torvel
