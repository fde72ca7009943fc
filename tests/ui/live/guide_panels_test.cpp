// The panels the guide screens share: the minute clock on a hand-moved
// clock, the replay notice's 3.5 s, the on-now panel's minutes left and the
// texts with their plural forms and isolated times.
#include "ui/live/guide_panels.h"
#include "ui/live/guide_texts.h"
#include "ui/live/minute_clock.h"
#include "ui/live/replay_notice.h"

#include "frame/l10n/l10n.h"
#include "support/manual_timer_clock.h"
#include "support/scoped_time_zone.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

// 2026-03-29 12:00:00 UTC.
constexpr qint64 kNoonMs = 1'774'785'600'000;

// The timer clock starts at 12:00:42.500, so the first whole minute is 17.5 s away. The fixture's
// minute clock reads the time from that same hand-moved clock plus the skew, and nothing moves
// until a test calls advance. timers and skewMs must stay declared above minute, because its time
// function reads both and members are built in order of declaration.
struct MinuteFixture : ::testing::Test {
    std::shared_ptr<ManualTimerClock> timers = std::make_shared<ManualTimerClock>(kNoonMs + 42'500);
    // The corrected clock may stand behind the timers' (a skew).
    qint64 skewMs = 0;
    MinuteClock minute{[this] { return utcFromMicros((timers->nowMs() + skewMs) * 1000); }, timers};
    std::vector<qint64> seen; // milliseconds since the epoch
    // The returned handle is the subscription: the listener stays while the handle lives, and a
    // test removes it with reset(). A caller that drops the result stops listening at once. Every
    // listener made here writes to the same seen list.
    std::shared_ptr<void> listen()
    {
        return minute.listen([this](UtcTime t) { seen.push_back(microsSinceEpoch(t) / 1000); });
    }
};

TEST_F(MinuteFixture, ListenersGetTheTimeNowAndEachWholeMinute)
{
    EXPECT_FALSE(minute.isWaiting()) << "no timer without listeners";
    auto one = listen();
    EXPECT_EQ(seen, (std::vector<qint64>{kNoonMs + 42'500}));
    EXPECT_TRUE(minute.isWaiting());
    // 42.5 s + 17.499 s = 59.999 s, one millisecond before the minute.
    timers->advance(17'499ms);
    EXPECT_EQ(seen.size(), 1u);
    timers->advance(1ms);
    EXPECT_EQ(seen, (std::vector<qint64>{kNoonMs + 42'500, kNoonMs + 60'000}));
    timers->advance(60s);
    EXPECT_EQ(seen.back(), kNoonMs + 120'000);
    auto two = listen();
    EXPECT_EQ(seen.back(), kNoonMs + 120'000) << "the new listener gets the time at once";
    EXPECT_EQ(timers->activeTimers(), 1) << "one timer for every listener";
    one.reset();
    EXPECT_TRUE(minute.isWaiting());
    two.reset();
    EXPECT_FALSE(minute.isWaiting()) << "none left after the last listener";
    // Counted once both handles are gone: five whole minutes then pass, and none of them may be
    // added.
    const size_t count = seen.size();
    timers->advance(5min);
    EXPECT_EQ(seen.size(), count);
}

TEST_F(MinuteFixture, AnEarlyFireWaitsAgainForTheSameMinute)
{
    auto one = listen();
    const qint64 first = seen.back();
    // The corrected clock falls 10 ms behind: the timer ends at 12:00:59.990.
    skewMs = -10;
    timers->advance(17'500ms);
    EXPECT_EQ(seen.size(), 1u) << "nothing before the minute";
    EXPECT_TRUE(minute.isWaiting());
    // Now the corrected clock too reads 12:01:00.000. The early fire must have set a new timer for
    // the 10 ms still missing, and the listener gets the minute itself, once.
    timers->advance(10ms);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen.back(), kNoonMs + 60'000);
    EXPECT_LT(first, kNoonMs + 60'000);
}

TEST(MinuteBoundaries, RoundDownAlsoBefore1970)
{
    // The boundary is strictly later than the time given: a time already on a minute, such as 0,
    // gives the next one.
    EXPECT_EQ(nextMinuteBoundary(utcFromMicros(0)), utcFromMicros(60'000'000));
    EXPECT_EQ(nextMinuteBoundary(utcFromMicros(59'999'999)), utcFromMicros(60'000'000));
    // Before 1970 the division must round down. Plain C++ division cuts towards zero, so -1 /
    // 60'000'000 is 0, and adding one minute would give 60'000'000 where 0 is right.
    EXPECT_EQ(nextMinuteBoundary(utcFromMicros(-1)), utcFromMicros(0));
    EXPECT_EQ(nextMinuteBoundary(utcFromMicros(-60'000'000)), utcFromMicros(0));
    // Rounded down, this is minute -2, and the next boundary is minute -1. Cutting towards zero
    // would give minute -1 and skip that boundary.
    EXPECT_EQ(nextMinuteBoundary(utcFromMicros(-60'000'001)), utcFromMicros(-60'000'000));
}

TEST(ReplayNotice, ASecondNoticeReplacesTheFirstForItsOwnTimeAndCloseEndsIt)
{
    const auto timers = std::make_shared<ManualTimerClock>();
    ReplayNoticeController notice(timers);
    int changes = 0;
    QObject::connect(&notice, &ReplayNoticeController::changed, [&] { ++changes; });
    notice.show(ReplayIssue::notStarted, QStringLiteral("20:00"));
    EXPECT_TRUE(notice.shown());
    timers->advance(3s);
    // Shown at 3 s, this notice runs until 6.5 s. If the first notice's timer were still running,
    // it would close this one at 3.5 s.
    notice.show(ReplayIssue::unavailable, {});
    EXPECT_EQ(notice.issueName(), QStringLiteral("unavailable"));
    timers->advance(3499ms);
    EXPECT_TRUE(notice.shown()) << "3.5 s from the second call";
    timers->advance(1ms);
    EXPECT_FALSE(notice.shown());
    // One change each for the first notice, its replacement and the timed end. The show and clear
    // below make it five, and the second clear adds none.
    EXPECT_EQ(changes, 3);

    notice.show(ReplayIssue::noCatchup, {});
    notice.clear();
    EXPECT_FALSE(notice.shown());
    EXPECT_FALSE(notice.isTiming()) << "Close stops the timer";
    EXPECT_EQ(timers->activeTimers(), 0);
    notice.clear();
    EXPECT_EQ(changes, 5) << "clearing nothing notifies nothing";
}

TEST(OnNowPanel, ButtonsStandSideBySideAbove320OnlyWhenEachLabelFitsInHalf)
{
    struct Case {
        qreal width;
        qreal content;
        qreal widest;
        bool sideBySide;
    };
    // Two conditions count. At 320 the buttons are stacked even though a label of 50 would fit
    // easily. Above it, the widest label must fit in a half that is a little less than half the
    // content: 440 / 2 is 220, yet 216 fits and 217 does not.
    for (const Case &c : {Case{321, 281, 136, true}, Case{321, 281, 137, false}, Case{320, 280, 50, false},
                          Case{480, 440, 216, true}, Case{480, 440, 217, false}}) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.widest);
        EXPECT_EQ(OnNowPanelModel::buttonsSideBySide(c.width, c.content, c.widest), c.sideBySide);
    }
}

TEST(OnNowPanel, MinutesLeftAreTruncatedPlusOneNeverBelowZero)
{
    const UtcTime stop = utcFromMicros(kNoonMs * 1000);
    const Programme programme({.startUtc = stop - 1h, .stopUtc = stop, .title = QStringLiteral("News")});
    struct Case {
        std::chrono::microseconds beforeStop;
        qint64 minutes;
    };
    // The whole minutes are cut towards zero before one is added: 9 min 59 s gives 9 + 1 = 10, and
    // exactly 10 min gives 11. So 30 s past the end still counts as 0 + 1 = 1, one minute past
    // gives -1 + 1 = 0, and two minutes past would be -1 and is held at 0.
    for (const Case &c : {Case{9min + 59s, 10}, Case{10min, 11}, Case{59s, 1}, Case{0s, 1}, Case{-30s, 1},
                          Case{-1min, 0}, Case{-2min, 0}}) {
        SCOPED_TRACE(c.beforeStop.count());
        EXPECT_EQ(onNowMinutesLeft(programme, stop - c.beforeStop), c.minutes);
    }
}

TEST(GuideTexts, CatchupBadgePluralsAndIsolatedNumbers)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    const auto n = [](int v) { return isolateLtr(QString::number(v)); };
    struct Case {
        const AppLocalizations *l10n;
        qint64 days;
        QString text;
    };
    // The texts for 0 and 1, and for 2 in Arabic, carry no isolated number; the others wrap it in
    // direction marks. French uses the singular for 0 as well. Arabic goes by the last two digits:
    // 103 takes the same form as 7, 11 has a form of its own, and 100 has another.
    const Case cases[] = {
        {&en, 0, QStringLiteral("Catch-up: 0 days")},
        {&en, 1, QStringLiteral("Catch-up: 1 day")},
        {&en, 7, QStringLiteral("Catch-up: ") + n(7) + QStringLiteral(" days")},
        {&fr, 0, QStringLiteral("Replay : 0 jour")},
        {&fr, 1, QStringLiteral("Replay : 1 jour")},
        {&fr, 7, QStringLiteral("Replay : ") + n(7) + QStringLiteral(" jours")},
        {&ar, 0, QStringLiteral("إعادة المشاهدة: 0 يوم")},
        {&ar, 1, QStringLiteral("إعادة المشاهدة: يوم واحد")},
        {&ar, 2, QStringLiteral("إعادة المشاهدة: يومان")},
        {&ar, 7, QStringLiteral("إعادة المشاهدة: ") + n(7) + QStringLiteral(" أيام")},
        {&ar, 103, QStringLiteral("إعادة المشاهدة: ") + n(103) + QStringLiteral(" أيام")},
        {&ar, 11, QStringLiteral("إعادة المشاهدة: ") + n(11) + QStringLiteral(" يومًا")},
        {&ar, 100, QStringLiteral("إعادة المشاهدة: ") + n(100) + QStringLiteral(" يوم")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(catchupBadgeText(*c.l10n, c.days), c.text);
    }
}

TEST(GuideTexts, BadgeOnlyWithCatchupAndNoticeTextsCarryTheStartTime)
{
    // A badge needs both a catch-up mode and at least one day: 7 days without a mode give none,
    // nor does a mode with 0 days.
    EXPECT_EQ(catchupBadgeDaysOf(Channel({.catchupMode = CatchupMode::none, .catchupDays = 7})), std::nullopt);
    EXPECT_EQ(catchupBadgeDaysOf(Channel({.catchupMode = CatchupMode::defaultMode, .catchupDays = 0})), std::nullopt);
    EXPECT_EQ(catchupBadgeDaysOf(Channel({.catchupMode = CatchupMode::xc, .catchupDays = 3})), 3);

    const ScopedTimeZone paris("Europe/Paris");
    // 19:05 in Paris.
    const UtcTime start = utcFromMicros((kNoonMs + 5 * 3'600'000 + 5 * 60'000) * 1000);
    // The start is 17:05 UTC, and Paris is two hours ahead in summer time. The zone set above must
    // still be in force when the text is made. Arabic keeps the digits 0 to 9, inside the
    // isolating marks.
    const QString h24 = formatProgrammeTime(start, true, u"ar");
    EXPECT_EQ(h24, isolateLtr(QStringLiteral("19:05")));
    const QString h12 = formatProgrammeTime(start, false, u"en");
    // U+2066 and U+2069 open and close the left-to-right isolate. Only the parts of the 12-hour
    // text are checked, so the kind of space before PM is left open.
    EXPECT_TRUE(h12.startsWith(QChar(0x2066)) && h12.endsWith(QChar(0x2069))) << h12.toStdString();
    EXPECT_TRUE(h12.contains(QStringLiteral("7:05")) && h12.contains(QStringLiteral("PM"))) << h12.toStdString();
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    // The time goes into the sentence as formatted, with its marks, so it is not isolated a second
    // time.
    EXPECT_EQ(replayIssueMessage(ar, ReplayIssue::notStarted, h24),
              QStringLiteral("يبدأ هذا البرنامج الساعة ") + h24 + QStringLiteral(". عد حينها لمشاهدته."));
    EXPECT_EQ(replayIssueTitle(appLocalizationsFor(AppLanguage::en), ReplayIssue::noCatchup),
              QStringLiteral("No catch-up on this channel"));
    EXPECT_EQ(channelGuideHeaderLabel(appLocalizationsFor(AppLanguage::fr), QStringLiteral("Seven")),
              QStringLiteral("Guide de la chaîne: Seven"));
    // An empty name leaves the label with its colon and trailing space.
    EXPECT_EQ(channelGuideHeaderLabel(appLocalizationsFor(AppLanguage::en), {}), QStringLiteral("Channel guide: "));
}

} // namespace
