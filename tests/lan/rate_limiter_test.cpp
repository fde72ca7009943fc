/*
 * Checks that a limiter allows a set number of events per key within a sliding window, and that
 * the real clock starts at wall time and does not run back. The limiter tests share a hand-moved
 * clock with the limiter, so each advance() decides which recorded events still count. They also
 * pin down how keys are forgotten, since the key table has a fixed limit.
 */
#include "lan/lan_clock.h"
#include "lan/rate_limiter.h"
#include "support/manual_timer_clock.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace torvel {
namespace {

using test::ManualTimerClock;

TEST(RateLimiter, SlidingWindowRefusesTheSeventhAndFreesAtTheWindowEnd)
{
    auto clock = std::make_shared<ManualTimerClock>();
    RateLimiter limiter(6, 60s, clock);
    const QString phone = QStringLiteral("192.168.1.20");
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(limiter.tryAcquire(phone)) << i;
    EXPECT_EQ(limiter.retryAfter(phone), 60s);
    clock->advance(10s);
    EXPECT_FALSE(limiter.tryAcquire(phone));
    // The oldest event decides the wait: made at 0 s, it leaves the 60 s window 50 s from now.
    EXPECT_EQ(limiter.retryAfter(phone), 50s);
    EXPECT_EQ(limiter.count(phone), 6) << "a refused event is not counted";
    // At exactly 60 s the first six events no longer count. They were made at the same moment, so
    // they leave together and the next count is 1.
    clock->advance(50s);
    EXPECT_EQ(limiter.retryAfter(phone), 0s);
    EXPECT_TRUE(limiter.tryAcquire(phone));
    EXPECT_EQ(limiter.count(phone), 1);
    // Other keys are counted apart.
    EXPECT_TRUE(limiter.tryAcquire(QStringLiteral("192.168.1.21")));
}

TEST(RateLimiter, CountRecordsNothingAndForgetsEmptyKeys)
{
    auto clock = std::make_shared<ManualTimerClock>();
    RateLimiter limiter(3, 600s, clock);
    EXPECT_EQ(limiter.count(QStringLiteral("a")), 0);
    // Asking about an unknown key must not create an entry, or mere queries could fill the table.
    EXPECT_EQ(limiter.keyCount(), 0);
    ASSERT_TRUE(limiter.tryAcquire(QStringLiteral("a")));
    EXPECT_EQ(limiter.count(QStringLiteral("a")), 1);
    EXPECT_EQ(limiter.count(QStringLiteral("a")), 1);
    clock->advance(600s);
    EXPECT_EQ(limiter.count(QStringLiteral("a")), 0);
    // The count above found no event left in the window and dropped the key with it.
    EXPECT_EQ(limiter.keyCount(), 0);
}

TEST(RateLimiter, FullKeyTableRefusesNewKeysAndKeepsServingOldOnes)
{
    auto clock = std::make_shared<ManualTimerClock>();
    RateLimiter limiter(2, 60s, clock);
    for (int i = 0; i < RateLimiter::kMaxKeys; ++i)
        ASSERT_TRUE(limiter.tryAcquire(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256)));
    clock->advance(30s);
    EXPECT_FALSE(limiter.tryAcquire(QStringLiteral("172.16.0.1")));
    // A full table does not hinder a known key: this is its second event of the two allowed.
    EXPECT_TRUE(limiter.tryAcquire(QStringLiteral("10.0.0.0")));
    EXPECT_FALSE(limiter.tryAcquire(QStringLiteral("10.0.0.0"))) << "its own limit still holds";
    EXPECT_EQ(limiter.keyCount(), RateLimiter::kMaxKeys);
    // Once the old events left the window, the sweep makes room.
    clock->advance(31s);
    EXPECT_TRUE(limiter.tryAcquire(QStringLiteral("172.16.0.1")));
    EXPECT_LE(limiter.keyCount(), 2);
}

TEST(RateLimiter, ArgumentsOutOfRangeNameThemselves)
{
    auto clock = std::make_shared<ManualTimerClock>();
    struct Case {
        int limit;
        std::chrono::milliseconds window;
        const char *name;
        const char *message;
    };
    for (const Case &c : {Case{0, 60s, "limit", "must be >= 1"}, Case{-3, 60s, "limit", "must be >= 1"},
                          Case{1, 0s, "window", "must be positive"}, Case{1, -1s, "window", "must be positive"}}) {
        try {
            RateLimiter limiter(c.limit, c.window, clock);
            // Reached only when the constructor accepts the bad value instead of throwing.
            ADD_FAILURE() << c.name;
        } catch (const LanArgumentError &error) {
            EXPECT_EQ(error.name(), QLatin1String(c.name));
            EXPECT_EQ(error.message(), QLatin1String(c.message));
        }
    }
}

TEST(MonotonicClock, StartsAtTheWallClockAndNeverGoesBack)
{
    // Read before the clock is made, so the clock's first value cannot be smaller.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    auto clock = monotonicTimerClock();
    const qint64 first = clock->nowMs();
    EXPECT_GE(first, before);
    EXPECT_GE(clock->nowMs(), first);
}

} // namespace
} // namespace torvel
