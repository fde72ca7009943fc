/*
 * Checks how settings reach callers through a ProviderContainer whose store provider is overridden
 * with the fixture's store. The tests write, reset or reload the store directly and then look at
 * what the container hands out: setting streams, the sync hold flag, and an app clock built from a
 * time source plus the stored skew. Streams move on writes and resets but not on reloads, so
 * several tests depend on whether a stream was created before or after the rows were loaded.
 */
#include "frame/app_clock.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"

#include "frame/support/settings_db_fixture.h"
#include "support/run_task.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;
using torvel::test::runTask;

// A fixed device time in microseconds since the epoch, so the clock test can compare exact sums
// instead of tolerances.
constexpr long long kDeviceMicros = 1'765'000'000'123'456LL;

// A container over the fixture's store, as start-up builds it.
class SettingsProvidersTest : public torvel::test::SettingsDbFixture {
protected:
    // The empty deleter makes this a borrowed pointer: the fixture base owns the store and
    // destroys it after these members, so a normal deleter would free it wrongly.
    std::shared_ptr<SettingsStore> shared{&store, [](SettingsStore *) {}};
    ProviderContainer container{{settingsStoreProvider().overrideWithValue(shared)}};
};

TEST_F(SettingsProvidersTest, EachSettingsStreamHoldsTheStoredValueAndFollowsEveryWrite)
{
    // The written and read values are kept apart because a setting may decode to something else
    // than was written: decoderMode takes performance but the stream then holds automatic.
    struct Case {
        const SettingDescriptor &descriptor;
        SettingValue written;
        SettingValue read; // what the stream holds afterwards
    };
    const Case cases[] = {
        {settings::epgRefreshHours, qint64(24), qint64(24)},
        {settings::catchupCorrectEpochs, true, true},
        {settings::catchupEndPadMin, qint64(15), qint64(15)},
        {settings::epgOverrideAll, true, true},
        {settings::clock24h, false, false},
        {settings::startScreen, StartScreen::favorites, StartScreen::favorites},
        {settings::audioOutput, AudioOutput::stereo, AudioOutput::stereo},
        {settings::aspectVod, AspectMode::fill, AspectMode::fill},
        {settings::aspectLive, AspectMode::stretch, AspectMode::stretch},
        {settings::resumeMode, ResumeMode::never, ResumeMode::never},
        {settings::autoplayNext, false, false},
        {settings::seekStepSec, qint64(30), qint64(30)},
        {settings::subBackground, SubBackground::solid, SubBackground::solid},
        {settings::subSize, SubSize::xlarge, SubSize::xlarge},
        {settings::subsDefaultOn, true, true},
        {settings::subLang, QStringLiteral("fr"), QStringLiteral("fr")},
        {settings::audioLang, QStringLiteral("ar"), QStringLiteral("ar")},
        {settings::decoderMode, DecoderMode::performance, DecoderMode::automatic},
        {settings::reduceMotion, true, true},
        {settings::continueWatchingOn, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.descriptor.key.toStdString());
        auto stream = container.read(settingStreamProvider(c.descriptor));
        EXPECT_EQ(container.read(settingStreamProvider(c.descriptor)).get(), stream.get()) << "one stream per setting";
        // Before the write, a fresh stream must already agree with the store. The signal is
        // connected only after this, so the count covers the write alone.
        EXPECT_EQ(stream->value(), store.read(c.descriptor));
        int emitted = 0;
        QObject::connect(stream.get(), &SettingWatch::valueChanged, [&] { ++emitted; });
        runTask(store.write(c.descriptor, c.written));
        EXPECT_EQ(emitted, 1);
        EXPECT_EQ(stream->value(), c.read);
        EXPECT_EQ(settingValueFor(container, c.descriptor), c.read);
    }
}

TEST_F(SettingsProvidersTest, SecondStreamsOfReduceMotionAndContinueWatchingAreTheirOwn)
{
    // All three objects are made before the writes, and the writes go to the store, so each one
    // has to be listening to the store by itself. Returning a shared stream would still pass the
    // value checks, which is why the pointers are compared too.
    auto root = container.read(reduceMotionStreamProvider());
    auto screen = container.read(settingStreamProvider(settings::reduceMotion));
    auto enabled = container.read(continueWatchingEnabled());
    EXPECT_NE(root.get(), screen.get());
    EXPECT_NE(enabled.get(), container.read(settingStreamProvider(settings::continueWatchingOn)).get());
    runTask(store.write(settings::reduceMotion, true));
    runTask(store.write(settings::continueWatchingOn, false));
    EXPECT_EQ(root->value(), SettingValue(true));
    EXPECT_EQ(screen->value(), SettingValue(true));
    EXPECT_EQ(enabled->value(), SettingValue(false));
}

TEST_F(SettingsProvidersTest, SettingValueForPrefersWhatTheStreamHoldsAndNeverMakesIt)
{
    loadRows({{settings::subLang.key(), QStringLiteral("\"fr\"")}});
    // No stream yet: the store's read, and still no stream afterwards.
    EXPECT_EQ(settingValueFor(container, settings::subLang), SettingValue(QStringLiteral("fr")));
    EXPECT_FALSE(container.exists(settingStreamProvider(settings::subLang)));

    // From here on a stream exists and holds fr. After the reload the store reads ar while the
    // stream keeps fr, and that split shows which of the two settingValueFor answers from.
    auto stream = container.read(settingStreamProvider(settings::subLang));
    // A reload (a restore) announces nothing: the stream keeps what it held.
    loadRows({{settings::subLang.key(), QStringLiteral("\"ar\"")}});
    EXPECT_EQ(store.read(settings::subLang), QStringLiteral("ar"));
    EXPECT_EQ(settingValueFor(container, settings::subLang), SettingValue(QStringLiteral("fr")));
}

TEST_F(SettingsProvidersTest, SyncHoldFlagStartsFalseAndAnnouncesOnlyChanges)
{
    auto flag = container.read(syncHoldFlag());
    EXPECT_EQ(container.read(syncHoldFlag()).get(), flag.get());
    EXPECT_FALSE(flag->value());
    // Three calls to set give two entries: the second true equals the held value and emits
    // nothing.
    std::vector<bool> seen;
    QObject::connect(flag.get(), &BoolState::changed, [&](bool v) { seen.push_back(v); });
    flag->set(true);
    flag->set(true);
    flag->set(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(SettingsProvidersTest, AppClockFollowsTheSkewSettingThroughTheContainer)
{
    // The stored skew lies beyond the allowed range, so it is read clamped to kMaxSkewMs, and the
    // clock then shows exactly kMaxTimeMicros.
    loadRows({{settings::clockSkewMs.key(), QStringLiteral("9000000000000000")}});
    // A second container is needed because the fixture's one leaves the time source at the device
    // clock.
    ProviderContainer c({settingsStoreProvider().overrideWithValue(shared),
                         nowSourceProvider().overrideWithValue(
                             std::make_shared<TimeSource>([] { return utcFromMicros(kDeviceMicros); }))});
    auto clock = c.read(appClockProvider());
    EXPECT_EQ(c.read(appClockProvider()).get(), clock.get());
    EXPECT_EQ(c.read(clockSkewMsProvider())->ms(), kMaxSkewMs) << "clamped";
    EXPECT_EQ(microsSinceEpoch(clock->now()), kMaxTimeMicros);
    // Unlike the reduceMotion pair above, the skew stream is the same object as the generic stream
    // for that setting.
    EXPECT_EQ(c.read(clockSkewStreamProvider()).get(), c.read(settingStreamProvider(settings::clockSkewMs)).get());

    int rebuilt = 0;
    QObject::connect(clock.get(), &AppClockSource::clockChanged, [&] { ++rebuilt; });
    // One hour of skew is 3'600'000 ms, which shifts the clock by 3'600'000'000 microseconds. The
    // clock object obtained earlier must follow, with one clockChanged for the write.
    runTask(store.write(settings::clockSkewMs, 3'600'000));
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(c.read(clockSkewMsProvider())->ms(), 3'600'000);
    EXPECT_EQ(microsSinceEpoch(clock->now()), kDeviceMicros + 3'600'000'000LL);
    runTask(store.reset(settings::clockSkewMs));
    EXPECT_EQ(microsSinceEpoch(clock->now()), kDeviceMicros);
}

TEST_F(SettingsProvidersTest, NowSourceIsTheDeviceClockByDefault)
{
    // Taken before the provider's time, so the difference cannot be negative while the system
    // clock runs forward. The five seconds leave room for a slow run.
    const UtcTime before = systemUtcNow();
    const UtcTime now = (*container.read(nowSourceProvider()))();
    EXPECT_LE(before, now);
    EXPECT_LE(now - before, std::chrono::seconds(5));
    const long long offset = microsSinceEpoch(container.read(appClockProvider())->now()) - microsSinceEpoch(now);
    EXPECT_LT(std::abs(offset), 5'000'000LL) << "no skew stored: the device time";
}

} // namespace
