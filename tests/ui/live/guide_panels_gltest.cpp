// The guide panels in a real window: the channel header wide (logo, name,
// catch-up badge, Full guide pill) and compact (no catch-up, initials, round
// Full guide), the on-now panel's minutes left, its buttons side by side
// above 320 wide when their labels fit in half, else stacked, "Watch live" alone at its own width,
// and the replay notice in its three forms, Close removing it. Screenshots
// in English, French and Arabic.

#include "ui/live/guide_panels.h"
#include "ui/live/guide_texts.h"
#include "ui/live/replay_notice.h"

#include "frame/l10n/l10n.h"
#include "support/manual_timer_clock.h"
#include "support/scoped_time_zone.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::guide_panels_test {
namespace {

using namespace std::chrono_literals;
using test::inLanguage;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiProbe;

// 2026-03-29 18:00 UTC (20:00 in Paris).
constexpr qint64 kStartMicros = 1'774'807'200'000'000;
const UtcTime kStart = utcFromMicros(kStartMicros);

// What one language is expected to show. The strings are written out here rather than taken from
// the translations, so a lost or changed translation fails the test.
struct GuideLanguage {
    const char *code;
    bool mirrored;
    const char *tenLeft;
    const char *badge;
    const char *watchLive;
    const char *noticeTitle;
};
// The numbers sit between U+2066 and U+2069, which isolate them as left-to-right text inside the
// sentence. textOf leaves these marks in place, so the expected strings must carry them too.
const GuideLanguage kGuideLanguages[] = {
    {"en", false, "\u206610\u2069 min left", "Catch-up: \u20667\u2069 days", "Watch live", "Not started yet"},
    {"fr", false, "Encore \u206610\u2069 min", "Replay : \u20667\u2069 jours", "Regarder en direct",
     "Pas encore commencé"},
    {"ar", true, "متبقٍ \u206610\u2069 د", "إعادة المشاهدة: \u20667\u2069 أيام", "شاهد مباشرة", "لم يبدأ بعد"},
};

// The mode and the number of days are set separately, so a channel can have days and still no
// catch-up.
Channel channel(CatchupMode mode, qint64 days, const char *name)
{
    return Channel({.playlistId = 1,
                    .key = parseItemKey(QStringLiteral("x:7")),
                    .name = QString::fromUtf8(name),
                    .url = QStringLiteral("http://127.0.0.1:9/live/7.ts"),
                    .catchupMode = mode,
                    .catchupDays = days});
}

// Each programme lasts exactly one hour from kStart; the tests choose the current time relative to
// that.
Programme programme(const char *title)
{
    return Programme({.sourceId = 1,
                      .xmlId = QStringLiteral("seven"),
                      .startUtc = kStart,
                      .stopUtc = kStart + 1h,
                      .title = QString::fromUtf8(title)});
}

// A text without the direction marks the kit puts in front.
QString textOf(const UiProbe &probe, const char *key)
{
    // Removes only U+200E and U+200F. The isolates stay, because the checks on the badge and the
    // times look for them.
    return must(probe, key).text.value_or(QString()).remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]")));
}

TEST(GuidePanels, HeaderPanelAndNoticeInEveryLanguage)
{
    // The panel and the notice show local times, so the zone is fixed to keep the machine's own
    // from changing the texts and the screenshots.
    const test::ScopedTimeZone paris("Europe/Paris");
    QStringList shots;
    for (const GuideLanguage &language : kGuideLanguages) {
        SCOPED_TRACE(language.code);
        // The models outlive the window that shows them.
        ChannelGuideHeaderModel header;
        header.setChannel(channel(CatchupMode::xc, 7, "Harbor Seven"));
        ChannelGuideHeaderModel bareHeader;
        // Seven days but no catch-up mode: the missing badge must come from the mode, not from a
        // count of zero.
        bareHeader.setChannel(channel(CatchupMode::none, 7, "Cinéma Nord"));
        int watched = 0;
        int startedOver = 0;
        OnNowPanelModel panel;
        // 9 min 59 s before the stop.
        panel.set(
            channel(CatchupMode::xc, 7, "Harbor Seven"), programme("Evening news"), kStart + 50min + 1s, true,
            [&]() -> QCoro::Task<void> {
                ++watched;
                co_return;
            },
            [&]() -> QCoro::Task<void> {
                ++startedOver;
                co_return;
            });
        OnNowPanelModel livePanel;
        // No catch-up and no second action, so the panel has only "Watch live". The title is made
        // of spaces, not empty, to check that such a title counts as blank.
        livePanel.set(channel(CatchupMode::none, 0, "Cinéma Nord"), programme("  "), kStart + 10min, true,
                      []() -> QCoro::Task<void> { co_return; });
        // Shared with the notice, so that the end of the loop can check that no timer is left
        // running.
        const auto timers = std::make_shared<test::ManualTimerClock>();
        ReplayNoticeController notice(timers);
        UiHarness ui(inLanguage(language.code));
        auto sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/live/GuidePanelsSample.qml"),
                                           {{QStringLiteral("header"), QVariant::fromValue(&header)},
                                            {QStringLiteral("bareHeader"), QVariant::fromValue(&bareHeader)},
                                            {QStringLiteral("panel"), QVariant::fromValue(&panel)},
                                            {QStringLiteral("livePanel"), QVariant::fromValue(&livePanel)},
                                            {QStringLiteral("notice"), QVariant::fromValue(&notice)},
                                            {QStringLiteral("panelWidth"), 480}});
        ASSERT_TRUE(sample);
        ui.settle();
        {
            // Each probe lives in a short block and a new one is made after every change, so the
            // checks do not read positions from before the change.
            UiProbe probe(ui.window());
            // The header: the badge beside the name (wide), none without catch-up.
            EXPECT_EQ(textOf(probe, "header-wide-badge-text"), QString::fromUtf8(language.badge));
            EXPECT_EQ(textOf(probe, "header-wide-name"), QStringLiteral("Harbor Seven"));
            EXPECT_EQ(must(probe, "header-wide").mirrored, language.mirrored);
            EXPECT_FALSE(test::shown(probe, "header-compact-badge")) << "no badge without catch-up";
            EXPECT_TRUE(test::shown(probe, "header-compact-full-guide"));
            EXPECT_FALSE(test::shown(probe, "header-compact-full-guide-pill"));
            EXPECT_TRUE(test::shown(probe, "header-wide-full-guide-pill"));
            EXPECT_FALSE(probe.item(QStringLiteral("header-compact-logo-art"))->property("loaded").toBool())
                << "no logo: the initials";
            const ProbedItem &name = must(probe, "header-wide-name");
            const ProbedItem &badge = must(probe, "header-wide-badge");
            // Comparing the order with !mirrored checks both directions in one line: the name is
            // left of the badge in English and French, and right of it in Arabic.
            EXPECT_EQ(name.rect.center().x() < badge.rect.center().x(), !language.mirrored)
                << "the badge follows the name";
            EXPECT_NEAR(name.rect.center().y(), badge.rect.center().y(), 2);
            const ProbedItem &compactName = must(probe, "header-compact-name");
            EXPECT_EQ(textOf(probe, "header-compact-name"), QStringLiteral("Cinéma Nord"));
            EXPECT_GT(compactName.rect.height(), 0);
            // The minutes left: 9 min 59 s before the stop is 10.
            EXPECT_TRUE(textOf(probe, "on-now-times").contains(QString::fromUtf8(language.tenLeft)))
                << textOf(probe, "on-now-times").toStdString();
            // U+2066 opens a left-to-right isolate, which keeps the start before the stop in the
            // Arabic text as well.
            EXPECT_TRUE(textOf(probe, "on-now-times").startsWith(QChar(0x2066))) << "the range reads left to right";
            EXPECT_EQ(textOf(probe, "on-now-watch-live-label"), QString::fromUtf8(language.watchLive));
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("guide-panels-%1").arg(language.code));

        // Side by side above 320 wide when the labels fit in half, stacked at
        // 320 and wherever a label would be cut; none focused first.
        auto buttonRects = [&] {
            UiProbe probe(ui.window());
            const ProbedItem &watch = must(probe, "on-now-watch-live");
            const ProbedItem &over = must(probe, "on-now-start-over");
            EXPECT_FALSE(watch.activeFocus);
            EXPECT_FALSE(over.activeFocus);
            return std::pair{watch.rect, over.rect};
        };
        auto [watch480, over480] = buttonRects();
        EXPECT_NEAR(watch480.top(), over480.top(), 0.5) << "side by side at 480";
        EXPECT_NEAR(watch480.width(), over480.width(), 0.5);
        EXPECT_EQ(watch480.center().x() < over480.center().x(), !language.mirrored) << "Watch live first";
        // 321 is above the limit, so the width alone would allow two columns; the stacking must
        // come from the labels. At 320 the limit applies.
        sample->setProperty("panelWidth", 321);
        ui.settle();
        auto [watch321, over321] = buttonRects();
        EXPECT_LT(watch321.bottom(), over321.top()) << "at 321 the labels do not fit in half: stacked";
        sample->setProperty("panelWidth", 320);
        ui.settle();
        auto [watch320, over320] = buttonRects();
        EXPECT_LT(watch320.bottom(), over320.top()) << "stacked at 320";
        // Stacked buttons share one width, whatever the length of their labels.
        EXPECT_NEAR(watch320.width(), over320.width(), 0.5);

        // Alone, "Watch live" keeps its own width at the start; a blank title
        // shows the channel's name.
        {
            UiProbe probe(ui.window());
            const ProbedItem &alone = must(probe, "on-now-alone-watch-live");
            const ProbedItem &card = must(probe, "on-now-alone");
            // Stretched between gaps of 20 on both sides, the button would be only 40 narrower
            // than the card; more than 60 shows that it keeps its own width.
            EXPECT_LT(alone.rect.width(), card.rect.width() - 60);
            // Measured from the right edge in Arabic, where the start side is the right.
            const qreal startGap =
                language.mirrored ? card.rect.right() - alone.rect.right() : alone.rect.left() - card.rect.left();
            EXPECT_NEAR(startGap, 20, 1);
            EXPECT_FALSE(test::shown(probe, "on-now-alone-start-over"));
            EXPECT_EQ(textOf(probe, "on-now-alone-title"), QStringLiteral("Cinéma Nord"));
        }
        // A click runs the panel's action.
        {
            UiProbe probe(ui.window());
            // The position is probed again because the buttons are now stacked, and the one found
            // at 480 would be out of date.
            const QPoint centre = must(probe, "on-now-watch-live").rect.center().toPoint();
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, centre);
            ui.settle();
            // Exactly one: the click must run the action, and must not run it twice.
            EXPECT_EQ(watched, 1);
        }

        // The notices, one after the other; Close removes the last.
        const QString startText = formatProgrammeTime(kStart, true, QString::fromLatin1(language.code));
        struct Shown {
            ReplayIssue issue;
            const char *name;
        };
        // Each notice is shown over the one before without closing it, so this also checks that a
        // new issue replaces the old one.
        for (const Shown &s :
             {Shown{ReplayIssue::notStarted, "not-started"}, Shown{ReplayIssue::noCatchup, "no-catchup"},
              Shown{ReplayIssue::unavailable, "unavailable"}}) {
            notice.show(s.issue, startText);
            ui.settle();
            UiProbe probe(ui.window());
            EXPECT_TRUE(test::shown(probe, "replay-notice"));
            const ProbedItem &card = must(probe, "replay-notice");
            // At most 516 wide, with half a pixel allowed for rounding.
            EXPECT_LE(card.rect.width(), 516.5);
            const ProbedItem &stripe = must(probe, "replay-notice-stripe");
            EXPECT_NEAR(language.mirrored ? card.rect.right() - stripe.rect.right()
                                          : stripe.rect.left() - card.rect.left(),
                        0, 1)
                << "the stripe on the start side";
            // The title is compared with this language's text, and the message must contain the
            // start time that was passed to show.
            if (s.issue == ReplayIssue::notStarted) {
                EXPECT_EQ(textOf(probe, "replay-notice-title"), QString::fromUtf8(language.noticeTitle));
                EXPECT_TRUE(textOf(probe, "replay-notice-message").contains(startText));
            }
            shots << test::saveScreenshot(ui.window(), QStringLiteral("guide-notice-%1-%2").arg(s.name, language.code));
        }
        {
            UiProbe probe(ui.window());
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                              must(probe, "replay-notice-close").rect.center().toPoint());
        }
        ui.settle();
        EXPECT_FALSE(notice.shown());
        // Looks at the window as well as the controller: the model could be closed while the card
        // still stands there.
        EXPECT_FALSE(test::shown(UiProbe(ui.window()), "replay-notice"));
        // Closing the notice must also stop its timer, or it could still fire after the notice has
        // gone.
        EXPECT_EQ(timers->activeTimers(), 0);
        // Checked last in the loop, so that it covers the warnings from every step in this
        // language.
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Each language adds one shot of the panels and three of the notices, 12 in all, in the order
    // of the loops.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("guide-panels-sheet"), 4).isEmpty());
}

} // namespace
} // namespace torvel::guide_panels_test
