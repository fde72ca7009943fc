/*
 * Checks the app's time, which is the device time plus a stored skew, and the code built on it.
 * Fixed time sources replace the device clock, so results are exact to the microsecond. AppClock
 * is tested with direct values; AppClockSource and markEpgStaleNow get their skew from a
 * SettingsStore over an in-memory table, which is loaded first wherever a stored value matters.
 * The last test covers the range of server times that are accepted.
 */
#include "frame/app_clock.h"

#include "frame/settings/settings_store.h"
#include "frame/support/memory_settings_table.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::MemorySettingsTable;
using torvel::test::runTask;

constexpr long long kDeviceMicros = 1'765'000'000'123'456LL; // a day in December 2025

// The value is captured by copy, so the source gives the same time at every call.
TimeSource fixedTime(long long micros)
{
    return [micros] { return utcFromMicros(micros); };
}

TEST(AppClock, AddsTheSkewAndClampsToTheRepresentableRange)
{
    struct Case {
        const char *name;
        long long deviceMicros;
        long long skewMicros;
        long long expected;
    };
    // The two "beyond" rows still fit in 64 bits, about 8.64e18 plus 1.8e15, and so test the limit
    // of the time range. The INT64 rows test that the addition itself cannot wrap around.
    const Case cases[] = {
        {"no skew", kDeviceMicros, 0, kDeviceMicros},
        {"one hour ahead", kDeviceMicros, 3'600'000'000LL, kDeviceMicros + 3'600'000'000LL},
        {"behind", kDeviceMicros, -86'400'000'000LL, kDeviceMicros - 86'400'000'000LL},
        {"beyond the end", kDeviceMicros, kMaxSkewMs * 1000, kMaxTimeMicros},
        {"beyond the start", -kDeviceMicros, -kMaxSkewMs * 1000, kMinTimeMicros},
        {"would overflow 64 bits", INT64_MAX, INT64_MAX, kMaxTimeMicros},
        {"would underflow 64 bits", INT64_MIN, INT64_MIN, kMinTimeMicros},
        {"exactly the end", kMaxTimeMicros, 0, kMaxTimeMicros},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const AppClock clock(fixedTime(c.deviceMicros), std::chrono::microseconds(c.skewMicros));
        EXPECT_EQ(microsSinceEpoch(clock.now()), c.expected);
    }
}

TEST(AppClock, SystemTimeIsUtcMicroseconds)
{
    const auto before = std::chrono::system_clock::now();
    const UtcTime now = systemUtcNow();
    const auto after = std::chrono::system_clock::now();
    // The system clock can be finer than a microsecond, so the truncated value may lie slightly
    // before the first reading. One microsecond covers that.
    EXPECT_LE(before, now + std::chrono::microseconds(1));
    EXPECT_GE(after, now);
}

TEST(AppClock, SourceFollowsTheStoredSkewWithoutARestartAndClampsIt)
{
    auto table = std::make_shared<MemorySettingsTable>();
    // Above the limit of 8.64e15 ms, so the source must clamp what it reads from the store.
    table->rows[settings::clockSkewMs.key()] = QStringLiteral("9000000000000000");
    SettingsStore store(table);
    runTask(store.load());

    AppClockSource source(store, fixedTime(kDeviceMicros));
    EXPECT_EQ(source.skewMs(), 8'640'000'000'000'000LL);
    EXPECT_EQ(microsSinceEpoch(source.now()), kMaxTimeMicros);

    int rebuilt = 0;
    QObject::connect(&source, &AppClockSource::clockChanged, [&] { ++rebuilt; });
    // The same source object has to pick up the new skew: one signal per write, and 3,600,000 ms
    // added as 3.6e9 microseconds.
    runTask(store.write(settings::clockSkewMs, 3'600'000));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(microsSinceEpoch(source.now()), kDeviceMicros + 3'600'000'000LL);

    runTask(store.write(settings::clockSkewMs, -9'000'000'000'000'000LL));
    EXPECT_EQ(source.skewMs(), -8'640'000'000'000'000LL);
    // A reset returns the skew to its default of 0, so the source shows plain device time again.
    runTask(store.reset(settings::clockSkewMs));
    EXPECT_EQ(source.skewMs(), 0);
    EXPECT_EQ(microsSinceEpoch(source.now()), kDeviceMicros);
}

TEST(AppClock, MarkEpgStaleNowWritesDeviceTimePlusClampedSkewNeverBelowZero)
{
    struct Case {
        const char *name;
        long long deviceMicros;
        const char *skewText;
        long long expected;
    };
    // Rounding goes down, also below zero: -1500 microseconds become -2 ms, the skew of -1 makes
    // -3, and the result is raised to 0. Only the skew is clamped at the top, so the largest case
    // gives INT64_MAX / 1000 + kMaxSkewMs, which is beyond the range AppClock allows.
    const Case cases[] = {
        {"no skew, rounded down to whole ms", kDeviceMicros, "0", kDeviceMicros / 1000},
        {"skew added", kDeviceMicros, "-60000", kDeviceMicros / 1000 - 60'000},
        {"before 1970 with a negative skew", -1'500, "-1", 0},
        {"just before 1970 rounds down, not to zero", -1, "0", 0},
        {"huge skew is clamped", kDeviceMicros, "9000000000000000", kDeviceMicros / 1000 + kMaxSkewMs},
        {"extreme device time and skew", INT64_MAX, "9223372036854775807", INT64_MAX / 1000 + kMaxSkewMs},
        {"extreme negative", INT64_MIN, "-9223372036854775807", 0},
        {"unreadable skew is the default 0", kDeviceMicros, "\"x\"", kDeviceMicros / 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<MemorySettingsTable>();
        // The skew is stored as text, so loading and parsing are tested as well, including a value
        // that is not a number.
        table->rows[settings::clockSkewMs.key()] = QString::fromLatin1(c.skewText);
        // markEpgStaleNow receives only the store, so the device time has to come from the store's
        // own time source.
        SettingsStore store(table, fixedTime(c.deviceMicros));
        runTask(store.load());
        runTask(markEpgStaleNow(store));
        EXPECT_EQ(store.read(settings::epgStaleAfterMs), c.expected);
        // The value must reach the table too, not just the copy that the store reads from.
        EXPECT_EQ(table->rows.at(settings::epgStaleAfterMs.key()), QString::number(c.expected));
    }
}

TEST(AppClock, MarkEpgStaleNowPassesWriteFailuresOn)
{
    auto table = std::make_shared<MemorySettingsTable>();
    SettingsStore store(table, fixedTime(kDeviceMicros));
    table->failWrites = true;
    EXPECT_THROW(runTask(markEpgStaleNow(store)), test::TableFailure);
}

TEST(AppClock, PlausibleServerTimeWindow)
{
    const auto at = [](int y, unsigned m, unsigned d, int hh, int mm, int ss) {
        using namespace std::chrono;
        return time_point_cast<microseconds>(sys_days(year(y) / month(m) / day(d)) + hours(hh) + minutes(mm) +
                                             seconds(ss));
    };
    // The start is included and the end is not: the first second of 2020 passes, the first of 2100
    // does not.
    EXPECT_FALSE(isPlausibleServerTime(at(2019, 12, 31, 23, 59, 59)));
    EXPECT_TRUE(isPlausibleServerTime(at(2020, 1, 1, 0, 0, 0)));
    EXPECT_TRUE(isPlausibleServerTime(at(2099, 12, 31, 23, 59, 59)));
    EXPECT_FALSE(isPlausibleServerTime(at(2100, 1, 1, 0, 0, 0)));
    EXPECT_EQ(kPlausibleServerTimeStart, at(2020, 1, 1, 0, 0, 0));
    EXPECT_EQ(kPlausibleServerTimeEnd, at(2100, 1, 1, 0, 0, 0));
}

} // namespace
