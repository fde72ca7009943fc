/*
 * Drives the firewall gate and its dialog model directly, with no window: a fake firewall, an
 * in-memory settings store and a host that holds the current dialog. A test starts the gate,
 * answers the status reads by index in the order they were made, and calls the model's methods
 * where a user would press buttons. The stored explanation flag decides whether a start waits for
 * the dialog or goes on at once. Work resumes through the event loop, so a test waits for a
 * condition, or settles before claiming that nothing happened.
 */
#include "ui/lan/firewall_dialog.h"

#include "frame/async/async_completer.h"
#include "frame/l10n/app_localizations.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"
#include "ui/support/fake_firewall.h"

#include <gtest/gtest.h>

#include <map>

namespace firewall_dialog_tests {

using namespace torvel;
using torvel::test::runTask;
using torvel::test::waitUntil;
using namespace torvel::test::firewall;

struct GateFixture : ::testing::Test {
    // Builds the gate's context by hand from the fixture's own members, so starts within one test
    // share the settings and the host. Without a firewall that field stays empty, which is the
    // case where there is nothing to check. The returned run is filled in once the gate ends.
    std::shared_ptr<GateRun> start(bool withFirewall = true)
    {
        FirewallGateContext context;
        if (withFirewall)
            context.firewall = firewall.actions();
        context.settings = &settings;
        context.host = &host;
        context.confirm = firewall.confirm();
        context.l10n = &appLocalizationsFor(AppLanguage::en);
        context.mounted = [this] { return mounted; };
        context.onCurrentRoute = [] { return true; };
        auto state = std::make_shared<GateRun>();
        followFirewallGate(explainFirewallOnce(std::move(context)), state);
        return state;
    }
    bool explained() const { return settings.read(settings::lanFirewallExplained); }
    // Used where there is no condition to wait for, mainly before checking that something did not
    // happen. Without it such a check would pass merely because the queued work had not run yet.
    void settle()
    {
        // Lets the queued resumptions run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    FakeFirewall firewall;
    // Kept for the whole test, so what one start stores is what the next one reads.
    SettingsStore settings{std::make_shared<test::MemorySettingsTable>()};
    FirewallDialogHost host;
    bool mounted = true;
};

TEST_F(GateFixture, WithoutAFirewallTheGateAnswersTrueAtOnce)
{
    auto gate = start(false);
    ASSERT_TRUE(waitUntil([&] { return gate->done; }));
    EXPECT_TRUE(gate->result);
    EXPECT_EQ(host.current(), nullptr);
    // True alone would not be enough: the gate must also have opened no dialog and asked for no
    // status.
    EXPECT_TRUE(firewall.reads.empty());
}

TEST_F(GateFixture, TheFirstStartExplainsChecksAndStoresContinue)
{
    auto gate = start();
    settle();
    FirewallDialogModel *dialog = host.current();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(firewallDialogOpen());
    EXPECT_TRUE(dialog->firstTime());
    EXPECT_EQ(dialog->title(), QStringLiteral("Let your phone reach this PC"));
    EXPECT_TRUE(dialog->explainer().startsWith(QStringLiteral("Windows will ask whether Torvel Player may use")));
    EXPECT_TRUE(dialog->checking());
    ASSERT_EQ(firewall.reads.size(), 1u);

    firewall.answerRead(0, statusOf(kPrivateNoProblem));
    ASSERT_TRUE(waitUntil([&] { return !dialog->checking(); }));
    EXPECT_FALSE(dialog->showsPublicCard());
    EXPECT_FALSE(dialog->showsBlockedCard());
    // The finished check does not end a first start; the gate is still waiting for the choice made
    // below.
    EXPECT_FALSE(gate->done);

    dialog->chooseContinue();
    ASSERT_TRUE(waitUntil([&] { return gate->done; }));
    EXPECT_TRUE(gate->result);
    EXPECT_TRUE(explained());
    EXPECT_EQ(host.current(), nullptr);
    EXPECT_FALSE(firewallDialogOpen());
}

TEST_F(GateFixture, NotNowAndEscapeLeaveTheExplanationForTheNextStart)
{
    // The second pass depends on the first: it sees a first-time dialog again only because Not now
    // stored nothing.
    for (const bool escape : {false, true}) {
        auto gate = start();
        settle();
        ASSERT_NE(host.current(), nullptr);
        EXPECT_TRUE(host.current()->firstTime());
        if (escape)
            EXPECT_TRUE(host.current()->dismiss());
        else
            host.current()->chooseNotNow();
        ASSERT_TRUE(waitUntil([&] { return gate->done; }));
        EXPECT_FALSE(gate->result);
        EXPECT_FALSE(explained());
        // The check still running ends; the closed dialog takes nothing from it.
        firewall.answerRead(int(firewall.reads.size()) - 1, FirewallStatus::unknown());
        settle();
    }
}

TEST_F(GateFixture, ALaterStartGoesOnAndOpensOneDialogForAPublicNetwork)
{
    // Run to its end before the gate starts, since the gate picks its form by reading this
    // setting.
    runTask(settings.write(settings::lanFirewallExplained, true));
    auto gate = start();
    ASSERT_TRUE(waitUntil([&] { return gate->done; }));
    EXPECT_TRUE(gate->result);
    EXPECT_EQ(host.current(), nullptr);

    // Three starts make reads 0, 1 and 2. Each is answered after its gate has ended, which shows
    // that the gate did not wait for it.
    firewall.answerRead(0, statusOf(kPublicNoRule));
    ASSERT_TRUE(waitUntil([&] { return host.current() != nullptr; }));
    FirewallDialogModel *dialog = host.current();
    EXPECT_FALSE(dialog->firstTime());
    EXPECT_EQ(dialog->title(), QStringLiteral("Your phone may not reach this PC"));
    EXPECT_TRUE(dialog->explainer().isEmpty());
    EXPECT_FALSE(dialog->checking());
    EXPECT_TRUE(dialog->showsPublicCard());
    EXPECT_FALSE(dialog->showsBlockedCard());
    dialog->openNetworkSettings();
    settle();
    EXPECT_EQ(firewall.settingsOpened, 1);

    // Another start while it is open opens nothing more.
    auto second = start();
    ASSERT_TRUE(waitUntil([&] { return second->done; }));
    firewall.answerRead(1, statusOf(kPublicNoRule));
    settle();
    // The same model as before: the second public status neither replaced the open dialog nor
    // queued another.
    EXPECT_EQ(host.current(), dialog);

    // Only Continue closes it: there is no Not now.
    dialog->chooseNotNow();
    settle();
    EXPECT_EQ(host.current(), dialog);
    dialog->chooseContinue();
    ASSERT_TRUE(waitUntil([&] { return host.current() == nullptr; }));
    EXPECT_FALSE(firewallDialogOpen());

    // A later start with no problem shows nothing.
    auto third = start();
    ASSERT_TRUE(waitUntil([&] { return third->done; }));
    firewall.answerRead(2, statusOf(kPrivateNoProblem));
    settle();
    EXPECT_EQ(host.current(), nullptr);
}

// The repair flow inside one dialog over a blocked status.
struct RepairFixture : GateFixture {
    // Marks the explanation as seen, so the gate ends at once and the dialog comes from the status
    // alone. It answers read 0, so the fake must have no earlier reads, and the status must be one
    // that opens a dialog.
    FirewallDialogModel *openBlocked(const char *status)
    {
        runTask(settings.write(settings::lanFirewallExplained, true));
        gate = start();
        EXPECT_TRUE(waitUntil([&] { return gate->done; }));
        firewall.answerRead(0, statusOf(status));
        EXPECT_TRUE(waitUntil([&] { return host.current() != nullptr; }));
        return host.current();
    }
    std::shared_ptr<GateRun> gate;
};

TEST_F(RepairFixture, WhileTheRepairRunsNothingClosesTheDialog)
{
    FirewallDialogModel *dialog = openBlocked(kBlockedOnPrivate);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->showsBlockedCard());
    int focusRequests = 0;
    // Counts the requests over the whole test, including the refused confirmation, which must not
    // add one.
    QObject::connect(dialog, &FirewallDialogModel::continueFocusRequested, [&] { ++focusRequests; });

    firewall.confirmAnswer = false;
    dialog->fix();
    settle();
    EXPECT_EQ(firewall.fixes, 0);
    EXPECT_FALSE(dialog->busy());
    ASSERT_EQ(firewall.confirmations.size(), 1u);
    // The fake records a confirmation as one line: its key, the title, the cancel key, the confirm
    // key and the confirm label.
    EXPECT_EQ(firewall.confirmations[0],
              QStringLiteral("firewall-fix-confirm|Fix the firewall?|firewall-fix-cancel|firewall-fix-now|Fix now"));

    firewall.confirmAnswer = true;
    firewall.fixResult = FirewallFixResult::cancelled;
    dialog->fix();
    ASSERT_TRUE(waitUntil([&] { return dialog->busy(); }));
    // False tells the caller that the dialog refused to close. The same call returns true once the
    // repair is over.
    EXPECT_FALSE(dialog->dismiss());
    dialog->chooseContinue();
    dialog->fix();
    settle();
    EXPECT_EQ(host.current(), dialog);
    // Neither Continue nor a second fix() got through while busy, so the dialog is unchanged and
    // the repair was called once.
    EXPECT_EQ(firewall.fixes, 1);

    firewall.fix->complete();
    // Read 0 opened the dialog, and the second is made after the repair. The dialog stays busy
    // until that one is answered.
    ASSERT_TRUE(waitUntil([&] { return firewall.reads.size() == 2; }));
    firewall.answerRead(1, FirewallStatus::unknown());
    ASSERT_TRUE(waitUntil([&] { return !dialog->busy(); }));
    EXPECT_EQ(dialog->outcomeKey(), QStringLiteral("firewall-fix-cancelled"));
    EXPECT_EQ(dialog->outcomeText(), QStringLiteral("Windows did not get permission. Nothing was changed."));
    // The unknown status read afterwards keeps the one shown.
    EXPECT_TRUE(dialog->showsBlockedCard());
    EXPECT_EQ(focusRequests, 1);
    EXPECT_TRUE(dialog->dismiss());
    ASSERT_TRUE(waitUntil([&] { return host.current() == nullptr; }));
}

TEST_F(RepairFixture, EachRepairResultGivesItsOutcome)
{
    for (const RepairCase &c : kRepairCases) {
        SCOPED_TRACE(c.name);
        // A fresh fake puts the read index back to 0 and clears the old completer; openBlocked()
        // and the wait for the repair both need that. The settings and the host carry over.
        firewall = FakeFirewall{};
        FirewallDialogModel *dialog = openBlocked(c.before);
        ASSERT_NE(dialog, nullptr);
        firewall.fixResult = c.result;
        dialog->fix();
        ASSERT_TRUE(waitUntil([&] { return firewall.fix != nullptr; }));
        firewall.fix->complete();
        ASSERT_TRUE(waitUntil([&] { return firewall.reads.size() == 2; }));
        firewall.answerRead(1, statusOf(c.after));
        // A newly opened dialog has no outcome yet, so a key that is not empty means the repair
        // and the read after it have been dealt with.
        ASSERT_TRUE(waitUntil([&] { return !dialog->outcomeKey().isEmpty(); }));
        EXPECT_EQ(dialog->outcomeKey(), QLatin1String(c.outcomeKey));
        EXPECT_EQ(dialog->showsPublicCard(), c.publicCard);
        EXPECT_EQ(dialog->showsBlockedCard(), c.blockedCard);
        dialog->chooseContinue();
        // The dialog must be gone before the next case, as an open one would stop openBlocked()
        // from getting its own.
        ASSERT_TRUE(waitUntil([&] { return host.current() == nullptr; }));
    }
}

} // namespace firewall_dialog_tests
