#include "frame/startup_loader.h"

#include "frame/async/async_completer.h"
#include "frame/log.h"
#include "support/fake_startup_sources.h"
#include "support/manual_timer_clock.h"
#include "support/run_task.h"

#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;
using namespace std::chrono_literals;
using test::FakeStartupSources;
using test::Net;
using test::networkOf;

bool waitIdle(StartupLoader &loader)
{
    return QTest::qWaitFor([&] { return !loader.pending(); }, 30000);
}

struct LoaderCase {
    const char *name;
    QList<StartupPlaylist> playlists;
    std::map<qint64, qint64> generations;
    Net net;
    StartupResult result;
    StartupDecision decision;
};

TEST(StartupLoader, RunsThePhasesAndItsResultDecidesWhereToGo)
{
    const LoaderCase cases[] = {
        {"no playlists, online", {}, {}, Net::online, {0, std::nullopt, false, true}, StartupDecision::welcome},
        {"no playlists, offline", {}, {}, Net::offline, {0, std::nullopt, false, false}, StartupDecision::welcome},
        {"none active, online",
         {{1, false}, {2, false}},
         {{1, 3}},
         Net::online,
         {2, std::nullopt, false, true},
         StartupDecision::startTab},
        {"active never synced, online",
         {{4, false}, {7, true}},
         {{4, 2}},
         Net::online,
         {2, 7, false, true},
         StartupDecision::firstSync},
        {"first active wins",
         {{3, false}, {5, true}, {6, true}},
         {{5, 1}, {6, 0}},
         Net::online,
         {3, 5, true, true},
         StartupDecision::startTab},
        {"live catalog, no non-loopback address",
         {{7, true}},
         {{7, 2}},
         Net::offline,
         {1, 7, true, false},
         StartupDecision::offlineWithCache},
        {"never synced, offline", {{7, true}}, {}, Net::offline, {1, 7, false, false}, StartupDecision::offlineNoCache},
        {"none active, offline",
         {{7, false}},
         {{7, 4}},
         Net::offline,
         {1, std::nullopt, false, false},
         StartupDecision::offlineNoCache},
        {"listing throws counts as online",
         {{7, true}},
         {{7, 2}},
         Net::throws,
         {1, 7, true, true},
         StartupDecision::startTab},
        {"check past the limit counts as online",
         {{7, true}},
         {},
         Net::hangs,
         {1, 7, false, true},
         StartupDecision::firstSync},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto sources = std::make_shared<FakeStartupSources>();
        sources->playlists = c.playlists;
        sources->generations = c.generations;
        // The limit passes only when the test moves the clock on.
        auto clock = std::make_shared<test::ManualTimerClock>();
        test::HeldNetwork held;
        StartupLoader loader(sources, networkOf(c.net, &held), 100ms, clock);
        QList<StartupStep> phases;
        QObject::connect(&loader, &StartupLoader::changed, [&] {
            if (phases.isEmpty() || phases.last() != loader.phase())
                phases << loader.phase();
        });
        loader.start();
        if (c.net == Net::hangs) {
            ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() > 0; })) << "the check's limit runs";
            clock->advance(99ms);
            QCoreApplication::processEvents();
            EXPECT_TRUE(loader.pending()) << "not before the limit";
            clock->advance(1ms);
        }
        ASSERT_TRUE(waitIdle(loader));
        EXPECT_EQ(phases, (QList<StartupStep>{StartupStep::library, StartupStep::playlists, StartupStep::connection}));
        ASSERT_TRUE(loader.result());
        EXPECT_EQ(*loader.result(), c.result);
        EXPECT_FALSE(loader.error());
        EXPECT_EQ(decideStartup(*loader.result()), c.decision);
        EXPECT_TRUE(sources->syncRequests.isEmpty()) << "the loader itself never asks for a sync";
        // A check answering after the limit changes nothing.
        held.release->complete();
        EXPECT_TRUE(waitUntil([&] { return *held.waiting == 0; }));
        EXPECT_EQ(*loader.result(), c.result);
    }
}

TEST(StartupLoader, AReadFailureEndsTheRunWithAnErrorAndTheNextRunClearsIt)
{
    for (const bool sectionFails : {false, true}) {
        SCOPED_TRACE(sectionFails ? "section state" : "playlists");
        auto sources = std::make_shared<FakeStartupSources>();
        sources->playlists = {{2, true}};
        sources->failList = !sectionFails;
        sources->failSection = sectionFails;
        StartupLoader loader(sources, networkOf(Net::online), 100ms);
        ScopedLogCapture log;
        loader.start();
        ASSERT_TRUE(waitIdle(loader));
        EXPECT_FALSE(loader.result());
        ASSERT_TRUE(loader.error());
        EXPECT_EQ(log.lines().filter(QStringLiteral("Start-up failed: ")).size(), 1);

        sources->failList = sources->failSection = false;
        sources->generations = {{2, 1}};
        loader.start();
        EXPECT_FALSE(loader.error()) << "a new run clears the last error at once";
        ASSERT_TRUE(waitIdle(loader));
        ASSERT_TRUE(loader.result());
        EXPECT_TRUE(loader.result()->hasLiveCatalog);
    }
}

TEST(StartupLoader, ASecondStartWhileRunningIsIgnoredAndDisposalSilencesALateResult)
{
    auto sources = std::make_shared<FakeStartupSources>();
    sources->playlists = {{1, true}};
    sources->holdList = makeCompleter();
    StartupLoader loader(sources, networkOf(Net::online), 100ms);
    int notices = 0;
    QObject::connect(&loader, &StartupLoader::changed, [&] { ++notices; });
    loader.start();
    EXPECT_TRUE(loader.pending());
    EXPECT_EQ(loader.phase(), StartupStep::library);
    loader.start();
    EXPECT_EQ(sources->listCalls, 1);
    sources->holdList->complete();
    ASSERT_TRUE(waitIdle(loader));
    EXPECT_EQ(sources->listCalls, 1);
    ASSERT_TRUE(loader.result());

    // A run left pending when the screen goes changes nothing once it ends.
    sources->holdList = makeCompleter();
    loader.start();
    const int before = notices;
    loader.dispose();
    const int answers = sources->listAnswers;
    sources->holdList->complete();
    // The loader resumes with the listing's answer; then nothing may follow.
    ASSERT_TRUE(waitUntil([&] { return sources->listAnswers == answers + 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(notices, before);
    EXPECT_FALSE(loader.result());
    loader.start();
    EXPECT_EQ(sources->listCalls, 2) << "a disposed loader starts nothing";
}

TEST(NetworkCheck, OnlyANonLoopbackAddressCountsAndAListingFailureIsRaised)
{
    const struct {
        const char *name;
        QList<QHostAddress> addresses;
        bool online;
    } cases[] = {
        {"none", {}, false},
        {"loopback only", {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)}, false},
        {"a private address",
         {QHostAddress(QHostAddress::LocalHost), QHostAddress(QStringLiteral("192.168.1.20"))},
         true},
        {"an IPv6 link address", {QHostAddress(QStringLiteral("fe80::1"))}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runTask(hasNetworkConnection([a = c.addresses] { return a; })), c.online);
    }
    EXPECT_THROW(runTask(hasNetworkConnection([]() -> QList<QHostAddress> { throw std::runtime_error("no listing"); })),
                 std::runtime_error);
}

} // namespace
} // namespace torvel
