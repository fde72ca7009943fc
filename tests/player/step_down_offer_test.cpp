// The step-down offer: 8 s after an open (on the engine's clock) time runs but
// no picture has appeared. These tests play real clips without a video
// surface, so a clip with video never shows a first frame, and move the
// engine's clock on by hand.
#include "player/support/engine_harness.h"
#include "support/manual_timer_clock.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;

namespace {

using namespace std::chrono_literals;

const EngineNotice offer{EngineNotice::Type::stepDownOffered, DecoderMode::automatic, DecoderMode::software};

bool playedPast(EngineHarness &h, Duration p)
{
    return waitUntil([&] { return h.engine->snapshot().position >= p; }, 30s);
}

TEST(StepDownOfferTest, OfferedOnlyOnceEightSecondsHavePassedWithoutAPicture)
{
    const auto &clips = SharedClips::get();
    auto clock = std::make_shared<ManualTimerClock>();
    EngineHarness h({}, clock);
    runTask(h.engine->open(h.media(clips.twoTracks5s)));
    ASSERT_TRUE(playedPast(h, 2500ms)) << h.engine->snapshot().toString().toStdString();
    ASSERT_EQ(h.engine->snapshot().hasVideo, true);
    clock->advance(7999ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(h.engine->notice(), std::nullopt);
    clock->advance(1ms);
    EXPECT_EQ(h.engine->notice(), offer);
    // Offered once per attempt; the setting is the user's to change.
    ASSERT_TRUE(playedPast(h, 3500ms));
    EXPECT_EQ(h.notices.size(), 1u);
    EXPECT_EQ(h.settings.mode, DecoderMode::automatic);
}

TEST(StepDownOfferTest, OfferedAtTheFirstProgressAfterTheCheckWhenTimeRunsLate)
{
    const auto &clips = SharedClips::get();
    auto clock = std::make_shared<ManualTimerClock>();
    EngineHarness h({}, clock);
    runTask(h.engine->open(h.media(clips.twoTracks5s)));
    // The start check comes due before the clip has played 2 s.
    ASSERT_TRUE(waitUntil([&] { return clock->activeTimers() > 0; }));
    clock->advance(8s);
    EXPECT_LT(h.engine->snapshot().position, 2s);
    EXPECT_EQ(h.engine->notice(), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return h.engine->notice().has_value(); }, 30s));
    EXPECT_EQ(h.engine->notice(), offer);
    EXPECT_GE(h.engine->snapshot().position, 2s);
}

TEST(StepDownOfferTest, NoOfferWithoutVideoForRadioOrBelowSoftware)
{
    const auto &clips = SharedClips::get();
    struct Case {
        const char *name;
        QString clip;
        bool radio;
        DecoderMode mode;
    };
    const Case cases[] = {
        {"audio only", clips.audio10s, false, DecoderMode::automatic},
        {"radio item", clips.twoTracks5s, true, DecoderMode::automatic},
        {"already software", clips.twoTracks5s, false, DecoderMode::software},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualTimerClock>();
        EngineHarness h({}, clock);
        h.settings.mode = c.mode;
        auto d = h.media(c.clip).data();
        d.isRadio = c.radio;
        const PlayableMedia m(d);
        runTask(h.engine->open(m));
        ASSERT_TRUE(playedPast(h, 2500ms));
        clock->advance(8s);
        ASSERT_TRUE(playedPast(h, 3000ms));
        EXPECT_EQ(h.engine->notice(), std::nullopt);
        EXPECT_TRUE(h.notices.empty());
    }
}

} // namespace
