/*
 * Drives the real update controller through checks, its schedule, the snooze, the refusal of older
 * documents and the start-up cleanup. The server, the store, both clocks and the prompt are
 * replaced by ones the tests hold, and releases and policies are envelopes signed with keys made
 * for the test. Everything reaches the controller through `deps`, so a test changes those before
 * the first call of controller(), which builds it. A second controller over the same store plays a
 * restart of the application. Time has two sources, the monotonic timer clock and the `wall`
 * number, which can be moved together or apart.
 */
#include "update/checking_update_controller.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "ui/routes/router_provider.h"
#include "update/support/update_documents.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

namespace checking_update_controller_tests {

using torvel::CheckingUpdateController;
using torvel::Json;
using torvel::UpdateApiError;
using torvel::UpdateCheckOutcome;
using torvel::VersionReply;
using torvel::VersionResult;
using torvel::test::envelope;
using torvel::test::runTask;
using torvel::test::TestKey;
using namespace std::chrono_literals;

// A server that answers as scripted and counts its requests; `hold` keeps
// the answer back until `release()`.
class ScriptedServer final : public torvel::UpdateServer {
public:
    // What the next fetch returns. The default reply holds neither a release nor a policy.
    VersionResult answer = VersionReply{};
    int requests = 0;
    bool hold = false;

    // Counts the request before any holding, so a held one already shows in `requests`. The answer
    // is read after the gate: one set while the request is held is the one returned.
    QCoro::Task<VersionResult> fetchVersion(QString) override
    {
        ++requests;
        if (hold) {
            // An awaiter that always suspends and leaves the coroutine's handle with the server,
            // so the fetch goes on only when release() resumes it.
            struct Gate {
                ScriptedServer *server;
                bool await_ready() const noexcept { return false; }
                void await_suspend(std::coroutine_handle<> h) { server->held_ = h; }
                void await_resume() const noexcept {}
            };
            Gate gate{this};
            co_await gate;
        }
        co_return VersionResult(answer); // a copy: g++ 12 moves from a member named in co_return
    }
    // Clears `hold` first, so that a fetch started by the resumed code is answered at once, and
    // empties the handle before using it, so that no handle is resumed twice. resume() runs the
    // waiting check on within this call, up to its next suspension or its end. With nothing held
    // it only clears the flag.
    void release()
    {
        hold = false;
        if (auto h = std::exchange(held_, {}))
            h.resume();
    }

private:
    // Room for one suspended fetch, so no more than one may be held at a time.
    std::coroutine_handle<> held_;
};

// A complete file entry for the x64 installer. The checksum only needs the right form, 64 hex
// digits, as these tests never download the file.
Json windowsFile()
{
    return {{"arch", "x64"},
            {"kind", "installer"},
            {"url", "https://updates.example/setup.exe"},
            {"size", 10},
            {"sha256", std::string(64, 'a')}};
}

// Shared set-up: a Windows build 120 that trusts one release key and one policy key. Most tests
// publish build 130 and so offer something newer than what is running.
class Controller : public ::testing::Test {
protected:
    Controller()
    {
        deps.config.platform = QStringLiteral("windows");
        deps.config.build = 120;
        // The ids "r1" and "p1" have to match the "kid" that release() and policy() write, as the
        // controller picks the key by them. Each kind of document has its own key list.
        deps.config.releaseKeys.entries = {{QStringLiteral("r1"), releaseKey.publicKey()}};
        deps.config.policyKeys.entries = {{QStringLiteral("p1"), policyKey.publicKey()}};
        deps.enabled = true;
        deps.server = server;
        deps.store = store;
        deps.timers = clock;
        // Reads the member at each call, so a test can move the wall clock forwards or back at any
        // time without touching the timers.
        deps.wallClock = [this] { return wall; };
        deps.log = [this](const QString &line) { lines.append(line); };
        // Stands for the dialog: tests count how often the controller would have asked the user.
        deps.prompt = [this](const torvel::UpdateStatus &) { ++prompts; };
    }
    // Built on first use, so that a test can still change the platform, the downloader or the
    // enabled flag in `deps`. Later calls return the same controller with its state.
    CheckingUpdateController &controller()
    {
        if (!controller_)
            controller_ = std::make_unique<CheckingUpdateController>(deps);
        return *controller_;
    }
    // Signs a release for this platform and channel. The version text follows the build, 130
    // giving "1.0.130", but the tests compare builds.
    QString release(int build, Json files = Json::array({windowsFile()}))
    {
        return envelope(QStringLiteral("TQR1"),
                        Json{{"v", 1},
                             {"kid", "r1"},
                             {"platform", "windows"},
                             {"channel", "stable"},
                             {"version", "1.0." + std::to_string(build % 1000)},
                             {"build", build},
                             {"published", "2026-12-01"},
                             {"files", std::move(files)}},
                        releaseKey);
    }
    // Signs a policy. `minBuild` is the lowest build still allowed, and `iat` the issue time by
    // which a policy counts as older or newer than an accepted one.
    QString policy(int minBuild, qint64 iat = 1000)
    {
        return envelope(QStringLiteral("TQP1"),
                        Json{{"v", 1},
                             {"kid", "p1"},
                             {"min_build", minBuild},
                             {"iat", iat},
                             {"platform", "windows"},
                             {"channel", "stable"}},
                        policyKey);
    }
    UpdateCheckOutcome check(bool manual = false, bool prompt = true)
    {
        return runTask(controller().check(manual, prompt));
    }
    // Moves the wall clock before the timers fire, so a callback already reads the later wall
    // time. The two amounts are separate, which lets a test make the clocks disagree.
    void advance(std::chrono::milliseconds by, std::chrono::milliseconds wallBy)
    {
        wall += wallBy.count();
        clock->advance(by);
    }

    // The stranger's public key is never given to the controller, so whatever it signs must fail.
    TestKey releaseKey, policyKey, strangerKey;
    std::shared_ptr<ScriptedServer> server = std::make_shared<ScriptedServer>();
    std::shared_ptr<torvel::MemoryUpdateStore> store = std::make_shared<torvel::MemoryUpdateStore>();
    std::shared_ptr<torvel::test::ManualTimerClock> clock = std::make_shared<torvel::test::ManualTimerClock>();
    // Milliseconds since the epoch, with an arbitrary start; the tests depend on how far it moves.
    qint64 wall = 1765000000000;
    torvel::UpdateControllerDeps deps;
    QStringList lines;
    int prompts = 0;

private:
    std::unique_ptr<CheckingUpdateController> controller_;
};

TEST_F(Controller, TwoChecksShareOneRequestAndItsOutcome)
{
    server->answer = VersionReply{release(130), std::nullopt};
    server->hold = true;
    // Both checks start while the server holds its answer, so the second finds the first under
    // way. They differ in the prompt flag to show whose flags count: the first asked for no prompt
    // and none comes.
    auto first = controller().check(false, false);
    auto second = controller().check(false, true);
    EXPECT_EQ(controller().status().phase, torvel::UpdatePhase::checking);
    server->release();
    // The release above has already run the shared check on; here each caller collects its own
    // copy of the outcome.
    EXPECT_EQ(runTask(std::move(first)), UpdateCheckOutcome::optional);
    EXPECT_EQ(runTask(std::move(second)), UpdateCheckOutcome::optional);
    EXPECT_EQ(server->requests, 1);
    EXPECT_EQ(prompts, 0) << "the second caller's flags are not used";
    EXPECT_EQ(controller().status().phase, torvel::UpdatePhase::idle);
    EXPECT_EQ(controller().status().release->build, 130);
}

TEST_F(Controller, OutcomesOfACheck)
{
    // One answer of the server with what a single check must make of it, including how long the
    // controller then waits before the next.
    struct Case {
        const char *name;
        VersionResult answer;
        UpdateCheckOutcome outcome;
        bool required;
        qint64 interval;
    };
    // An update is forced when the minimum lies above the running build and the offered release
    // reaches it. With 120 running and 130 offered, 125 forces; 120 does not, since the running
    // build meets it; 131 does not, since installing 130 would not satisfy it. Failures shorten
    // the interval from a day to an hour.
    const Case cases[] = {
        {"the running build", VersionReply{release(120), std::nullopt}, UpdateCheckOutcome::upToDate, false,
         CheckingUpdateController::dayMs},
        {"nothing sent", VersionReply{}, UpdateCheckOutcome::upToDate, false, CheckingUpdateController::dayMs},
        {"an Android file in a Windows release",
         VersionReply{release(130, Json::array({Json{{"abi", "universal"}}})), std::nullopt},
         UpdateCheckOutcome::failed, false, CheckingUpdateController::hourMs},
        {"a bad signature",
         VersionReply{envelope(QStringLiteral("TQR1"), Json{{"v", 1}, {"kid", "r1"}}, strangerKey), std::nullopt},
         UpdateCheckOutcome::failed, false, CheckingUpdateController::hourMs},
        {"a server error", UpdateApiError::server, UpdateCheckOutcome::failed, false, CheckingUpdateController::hourMs},
        {"120, 125, 130", VersionReply{release(130), policy(125)}, UpdateCheckOutcome::forced, true,
         CheckingUpdateController::dayMs},
        {"minBuild 131", VersionReply{release(130), policy(131)}, UpdateCheckOutcome::optional, false,
         CheckingUpdateController::dayMs},
        {"minBuild 120", VersionReply{release(130), policy(120)}, UpdateCheckOutcome::optional, false,
         CheckingUpdateController::dayMs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->answer = c.answer;
        // A new controller for each row, but the store is shared, so documents accepted in one row
        // bind the next. The rows work because the builds never go down (120, then 130) and the
        // policies all carry the same issue time.
        CheckingUpdateController controller(deps);
        EXPECT_EQ(runTask(controller.check(false, false)), c.outcome);
        EXPECT_EQ(controller.updateRequired(), c.required);
        EXPECT_EQ(controller.checkInterval(), c.interval);
        // True after a failure too: it tells that a check was made, not that it succeeded.
        EXPECT_TRUE(controller.status().checked);
    }
}

TEST_F(Controller, ANewerBuildWithoutAFileIsUpToDateAndLogged)
{
    deps.config.platform = QStringLiteral("android");
    // The device reports x86_64 while the release carries only an arm64-v8a file, so nothing in it
    // fits.
    deps.abi = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("x86_64"); };
    server->answer = VersionReply{envelope(QStringLiteral("TQR1"),
                                           Json{{"v", 1},
                                                {"kid", "r1"},
                                                {"platform", "android"},
                                                {"channel", "stable"},
                                                {"version", "1.3.0"},
                                                {"build", 130},
                                                {"published", "2026-12-01"},
                                                {"files", Json::array({Json{{"abi", "arm64-v8a"},
                                                                            {"url", "https://updates.example/a.apk"},
                                                                            {"size", 10},
                                                                            {"sha256", std::string(64, 'a')}}})}},
                                           releaseKey),
                                  std::nullopt};
    // Build 130 is newer than 120, but an update that cannot be installed here is not offered: the
    // outcome is as if nothing were new, and only the log tells the difference.
    EXPECT_EQ(check(), UpdateCheckOutcome::upToDate);
    EXPECT_FALSE(controller().status().release);
    EXPECT_TRUE(lines.contains(QStringLiteral("update check: build 130 has no file for this device")));
}

TEST_F(Controller, LaterHidesThePromptForThatBuildOnly)
{
    server->answer = VersionReply{release(130), std::nullopt};
    EXPECT_EQ(check(), UpdateCheckOutcome::optional);
    EXPECT_EQ(prompts, 1);
    runTask(controller().snooze());
    // The snooze leaves the outcome alone: the release is still found and reported, and only the
    // prompt is held back.
    EXPECT_EQ(check(), UpdateCheckOutcome::optional) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompts, 1) << "snoozed";
    EXPECT_EQ(check(true, true), UpdateCheckOutcome::optional);
    EXPECT_EQ(prompts, 2) << "a manual check still prompts";
    // One millisecond past the end of the snooze. Only the wall clock moves, so it is the one that
    // measures the snooze.
    wall += CheckingUpdateController::snoozeMs + 1;
    check();
    EXPECT_EQ(prompts, 3) << "72 hours later";
    runTask(controller().snooze());
    // The snooze for 130 was renewed just before, so this prompt can only come from the build
    // being another one.
    server->answer = VersionReply{release(131), std::nullopt};
    check();
    EXPECT_EQ(prompts, 4) << "a newer build prompts";

    // The minimum 135 lies above the running 120 and within the offered 140, which makes this
    // release forced.
    server->answer = VersionReply{release(140), policy(135)};
    EXPECT_EQ(check(), UpdateCheckOutcome::forced);
    runTask(controller().snooze());
    // A missing entry reads as an empty string, so the test holds whether an earlier snooze is
    // still stored or nothing is; what matters is that 140 was not written.
    EXPECT_EQ(runTask(store->read(QStringLiteral("upd:later"))).value_or(QString()).contains(QStringLiteral("140")),
              false)
        << "a forced release cannot be snoozed";
}

TEST_F(Controller, TheScheduleCountsSleepByTheWallClockButNotAClockMovedBack)
{
    server->answer = VersionReply{release(130), std::nullopt};
    controller().start();
    // One second short of the first check, with only the timers moving.
    clock->advance(14s);
    EXPECT_EQ(server->requests, 0);
    advance(1s, 1s);
    EXPECT_EQ(server->requests, 1) << "the first check at 15 s";
    // An hour of ticks on both clocks, far from the day that a successful check sets.
    for (int i = 0; i < 4; ++i)
        advance(15min, 15min);
    EXPECT_EQ(server->requests, 1) << "within the day the ticks skip";

    // A failure shortens the interval to an hour; a 10-hour sleep (wall
    // clock only) then counts at the next tick.
    server->answer = UpdateApiError::network;
    // A manual check ignores the interval, and its failure restarts the count with the shorter
    // one.
    runTask(controller().check(true, false));
    EXPECT_EQ(server->requests, 2);
    wall += 10 * CheckingUpdateController::hourMs;
    // At this tick less than 15 minutes have passed on the monotonic clock, but the wall clock
    // shows over 10 hours, more than the hour needed.
    advance(15min, 15min);
    EXPECT_EQ(server->requests, 3);

    // The wall clock moved back a day: the monotonic time counts.
    wall -= CheckingUpdateController::dayMs;
    // Counting starts again at the third request, which was itself made at a tick. Two ticks later
    // 30 minutes have passed and four ticks later exactly an hour, while the wall clock still
    // reads earlier than at that request.
    advance(15min, 15min);
    advance(15min, 15min);
    EXPECT_EQ(server->requests, 3) << "30 minutes of an hour";
    advance(15min, 15min);
    advance(15min, 15min);
    EXPECT_EQ(server->requests, 4) << "an hour by the monotonic clock";
}

TEST_F(Controller, TheIntervalCountsByTheMonotonicClockUnlessTheComputerSlept)
{
    // The first check runs at 15 s; the 15-minute ticks then come at
    // 15 min, 30 min, ...; each row names the tick that checks again. (The
    // wall clock takes each step before the timers fire: at a tick it reads
    // 15 s more than the monotonic clock has run since the first check.)
    struct Case {
        const char *name;
        VersionResult answer;
        qint64 wallJump; // the wall clock's change just after the first check
        int tick;
    };
    const qint64 hour = CheckingUpdateController::hourMs;
    const qint64 day = CheckingUpdateController::dayMs;
    // Tick 96 comes 24 hours after the start but 15 s short of a day after the first check, so a
    // success checks again at 97; likewise a failure at 5 and not at 4. After a 10-hour sleep 14
    // hours remain, which is 56 ticks. A jump of 31 days is not taken for sleep, so that row ends
    // at 97 like the first.
    const Case cases[] = {
        {"a day after a success", VersionReply{release(130), std::nullopt}, 0, 97},
        {"a clock moved back a day, after a success", VersionReply{release(130), std::nullopt}, -day, 97},
        {"a clock moved back a day, after a failure", UpdateApiError::network, -day, 5},
        {"a 10-hour sleep after a success", VersionReply{release(130), std::nullopt}, 10 * hour, 56},
        {"a 10-hour sleep after a failure", UpdateApiError::network, 10 * hour, 1},
        {"a clock moved on 31 days", VersionReply{release(130), std::nullopt}, 31 * day, 97},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server->answer = c.answer;
        server->requests = 0;
        // Each row has its own controller, started afresh, while both clocks run on from the row
        // before; the ticks are therefore counted from this start.
        CheckingUpdateController controller(deps);
        controller.start();
        advance(15s, 15s);
        ASSERT_EQ(server->requests, 1);
        // Applied after the first check, so the time noted for that check lies before the jump.
        wall += c.wallJump;
        int tick = 0;
        // The limit ends the loop when the schedule never checks again; the row then fails with
        // 200 instead of hanging.
        while (server->requests == 1 && tick < 200) {
            ++tick;
            advance(15min, 15min);
        }
        EXPECT_EQ(tick, c.tick);
    }
}

TEST_F(Controller, ReturningToTheApplicationChecksOnceTheIntervalHasPassed)
{
    server->answer = VersionReply{release(130), std::nullopt};
    controller().start();
    // Emitting the signal by hand leaves the real state of the application as it is, so the
    // controller has to go by the signal's argument. Here no inactive state came first.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(server->requests, 0) << "the window's first activation is no return";
    advance(15s, 15s);
    EXPECT_EQ(server->requests, 1);

    const auto leaveAndReturn = [] {
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
    };
    leaveAndReturn();
    EXPECT_EQ(server->requests, 1) << "within the day";
    // Only the wall clock moves, by 25 hours, so no timer fires: the second request can come from
    // the return alone.
    wall += CheckingUpdateController::dayMs + CheckingUpdateController::hourMs; // a night asleep
    leaveAndReturn();
    EXPECT_EQ(server->requests, 2) << "a return after a day checks before the next tick";
}

TEST_F(Controller, DisabledDoesNothing)
{
    // Set before the first use of controller(), which builds it from these values.
    deps.enabled = false;
    EXPECT_EQ(check(), UpdateCheckOutcome::disabled);
    controller().start();
    // Long enough for the first check at 15 s and four ticks, had the schedule been started.
    clock->advance(1h);
    EXPECT_EQ(server->requests, 0);
    EXPECT_FALSE(controller().isWorking());
}

TEST_F(Controller, AnOlderDocumentThanOneAcceptedIsRefused)
{
    // Sets the marks the later replies are measured against: release 130 and issue time 2000. The
    // minimum 100 lies below the running 120 and forces nothing.
    server->answer = VersionReply{release(130), policy(100, 2000)};
    EXPECT_EQ(check(false, false), UpdateCheckOutcome::optional);
    // The minimum 125 would force the update, but the issue time is one below the accepted 2000,
    // so the policy must not take effect.
    server->answer = VersionReply{release(130), policy(125, 1999)};
    EXPECT_EQ(check(false, false), UpdateCheckOutcome::refused) << "an older policy";
    EXPECT_FALSE(controller().updateRequired()) << "the accepted policy forces nothing";
    EXPECT_EQ(controller().checkInterval(), CheckingUpdateController::dayMs) << "as the accepted documents set it";
    EXPECT_TRUE(lines.contains(QStringLiteral("update check: the update policy is older than one accepted before")));
    // The same minimum with the issue time at the accepted 2000 does count, and since 125 lies
    // between 120 and 130 the update is forced.
    server->answer = VersionReply{release(130), policy(125, 2000)};
    EXPECT_EQ(check(false, false), UpdateCheckOutcome::forced) << "an equal issue time is accepted";
    server->answer = VersionReply{release(129), std::nullopt};
    EXPECT_EQ(check(false, false), UpdateCheckOutcome::refused) << "an older release than one accepted";
    ASSERT_TRUE(controller().status().release);
    EXPECT_EQ(controller().status().release->build, 130) << "the accepted release stays offered";
    // Raises both marks, to release 131 and issue time 2001, which the new controller below must
    // find in the store.
    server->answer = VersionReply{release(131), policy(125, 2001)};
    EXPECT_EQ(check(false, false), UpdateCheckOutcome::forced);

    // The stored values outlive the controller.
    CheckingUpdateController again(deps);
    // Build 130 was acceptable before 131 came. The new controller has seen no reply yet, so only
    // the stored mark can make it refuse.
    server->answer = VersionReply{release(130), std::nullopt};
    EXPECT_EQ(runTask(again.check(false, false)), UpdateCheckOutcome::refused);
}

TEST_F(Controller, AReplayedDocumentLeavesTheStateTheAcceptedOnesDecided)
{
    // Each step is one check; `restart` makes a new controller (and router)
    // over the same store first. After each check the user tries to leave
    // for the settings: a required update keeps them on "/update".
    struct Step {
        // A reply and what must hold after checking it.
        VersionReply reply;
        bool restart;
        UpdateCheckOutcome outcome;
        bool required;
        int releaseBuild; // of the published status; 0 for none
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    using O = UpdateCheckOutcome;
    // The common first step: 125 lies above the running 120 and within the offered 130, so the
    // update is forced, and the store then remembers build 130 and issue time 2000.
    const Step forced130{{release(130), policy(125, 2000)}, false, O::forced, true, 130};
    // A refused reply must leave the requirement as it was, also after a restart. When the release
    // itself is refused after a restart, the update stays required with no release to show, hence
    // the 0. An older policy leaves the release of its reply usable, hence 130. A minimum may
    // still go down: issued at 2001, the minimum 100 replaces 125 and frees the user, and serving
    // it again changes nothing.
    const Case cases[] = {
        {"a newer policy then an older one",
         {forced130, {{release(130), policy(100, 1999)}, false, O::refused, true, 130}}},
        {"the older policy after a restart",
         {forced130, {{release(130), policy(100, 1999)}, true, O::refused, true, 130}}},
        {"a newer release then an older one",
         {forced130, {{release(129), policy(125, 2000)}, false, O::refused, true, 130}}},
        {"the older release after a restart",
         {forced130, {{release(129), policy(125, 2000)}, true, O::refused, true, 0}}},
        {"an older release then a newer one",
         {{{release(128), policy(130, 2000)}, false, O::optional, false, 128},
          {{release(130), policy(130, 2000)}, false, O::forced, true, 130}}},
        {"a legitimate rollback served again",
         {forced130,
          {{release(130), policy(100, 2001)}, false, O::optional, false, 130},
          {{release(130), policy(100, 2001)}, false, O::optional, false, 130},
          {{release(130), policy(100, 2001)}, true, O::optional, false, 130}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh store for each row, as the marks left by one row would make the next refuse its
        // first reply.
        deps.store = std::make_shared<torvel::MemoryUpdateStore>();
        std::shared_ptr<CheckingUpdateController> controller;
        std::unique_ptr<torvel::ProviderContainer> container;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step &step = c.steps[i];
            // The first step always enters here, as there is no controller yet. A restart replaces
            // the controller and the container together, so that the router is made anew over the
            // new controller while the store stays.
            if (!controller || step.restart) {
                controller = std::make_shared<CheckingUpdateController>(deps);
                container = std::make_unique<torvel::ProviderContainer>(
                    std::vector<torvel::ProviderOverride>{torvel::updateControllerProvider().overrideWithValue(
                        std::static_pointer_cast<torvel::UpdateController>(controller))});
            }
            // Fetched again at each step because a restart replaces the container the router comes
            // from.
            torvel::AppRouter &router = *container->read(torvel::appRouterProvider());
            router.go(QStringLiteral("/settings"));
            server->answer = step.reply;
            // No prompt is asked for: the row looks at the outcome and at the redirect.
            EXPECT_EQ(runTask(controller->check(false, false)), step.outcome);
            EXPECT_EQ(controller->updateRequired(), step.required);
            EXPECT_EQ(controller->status().forced, step.required);
            EXPECT_EQ(controller->status().release ? controller->status().release->build : 0, step.releaseBuild);
            // Tried again after the check, as the decision may have changed since the first
            // attempt: a lifted requirement lets the user through, and a required update sends
            // them back.
            router.go(QStringLiteral("/settings"));
            EXPECT_EQ(router.location(), step.required ? QStringLiteral("/update") : QStringLiteral("/settings"));
        }
    }
}

TEST_F(Controller, StartupCleanupKeepsOnlyANewerResumableDownload)
{
    torvel::test::TempDir home;
    torvel::UpdateDownloaderSettings s;
    s.updatesFolder = [&home] { return home.file(QStringLiteral("updates")); };
    deps.downloader = std::make_shared<torvel::UpdateDownloader>(s);
    // Two download folders side by side; the stored record will point into the first, so the
    // second belongs to no known download.
    const QString newer = home.file(QStringLiteral("updates/aaaaaaaaaaaaaaaa"));
    const QString other = home.file(QStringLiteral("updates/bbbbbbbbbbbbbbbb"));
    QDir().mkpath(newer);
    QDir().mkpath(other);
    // The record of a partly loaded build 130 whose file lies in the first folder. Only the folder
    // is made on disk, and the test looks at folders alone.
    runTask(store->write(QStringLiteral("upd:part"), torvel::PartialDownload{130, QString(64, QLatin1Char('a')),
                                                                             newer + QStringLiteral("/x.part"), false}
                                                         .toJsonText()));
    // Running 120, the recorded 130 is still worth resuming: its folder stays and the one without
    // a record goes.
    runTask(controller().startupCleanup());
    EXPECT_TRUE(QFileInfo::exists(newer));
    EXPECT_FALSE(QFileInfo::exists(other));

    // Now the running build equals the recorded one, so the download has no more use. A new
    // controller is needed, as the one from controller() was built for 120.
    deps.config.build = 130; // now installed
    CheckingUpdateController installed(deps);
    runTask(installed.startupCleanup());
    EXPECT_FALSE(QFileInfo::exists(newer));
    // The record goes together with its folder, so no later start looks for a download that is
    // gone.
    EXPECT_FALSE(runTask(store->read(QStringLiteral("upd:part"))));
}

} // namespace checking_update_controller_tests
