// The live screen's rules: its bodies and column widths, the row height,
// the header's forms from measured widths, the section names and the
// plurals of its counts and badges, the progress and minutes left of a
// programme; and what activating a row does (preview, full screen, player
// page, the DRM notice), with the log line of a failed favorite toggle.

#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "ui/live/live_player_hooks.h"
#include "ui/live/live_tv_screen.h"

#include "ui/support/live_fakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvel {
namespace {

using namespace std::chrono_literals;
using test::liveChannel;
using test::LiveRig;
using test::settle;

// The texts of the no-playlist page and the now panels' remark, word for
// word in the three languages.
TEST(LiveTvScreenRules, TextsOfTheNoPlaylistPageAndTheMinutesLeftRemark)
{
    // left44 and left1234 hold the remark for 44 and for 1,234 minutes. The larger one pins the
    // thousands separator, a comma in all three languages, French and Arabic included.
    struct Case {
        AppLanguage language;
        const char *title;
        const char *message;
        const char *action;
        const char *left44;
        const char *left1234;
    };
    const Case cases[] = {
        {AppLanguage::en, "No playlist yet", "Add an Xtream login or an M3U link and your live channels appear here.",
         "Add a playlist", "44 min left", "1,234 min left"},
        {AppLanguage::fr, "Pas encore de liste",
         "Ajoutez un identifiant Xtream ou un lien M3U et vos chaînes en direct apparaîtront ici.", "Ajouter une liste",
         "44 min restantes", "1,234 min restantes"},
        {AppLanguage::ar, "لا توجد قائمة بعد", "أضف حساب Xtream أو رابط M3U لتظهر قنواتك المباشرة هنا.", "إضافة قائمة",
         "متبقٍ 44 دقيقة", "متبقٍ 1,234 دقيقة"},
    };
    // One page serves every language in turn, so labels kept from the English pass would fail the
    // French one: they have to follow the texts handed to each call.
    LiveTvPage page;
    for (const Case &c : cases) {
        SCOPED_TRACE(languageCode(c.language).toStdString());
        L10nTexts texts(c.language, nullptr);
        EXPECT_EQ(page.labels(&texts).noPlaylistTitle, QString::fromUtf8(c.title));
        EXPECT_EQ(page.labels(&texts).noPlaylistMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(page.labels(&texts).addPlaylist, QString::fromUtf8(c.action));
        EXPECT_EQ(minutesLeftRemark(appLocalizationsFor(c.language), 44), QString::fromUtf8(c.left44));
        EXPECT_EQ(minutesLeftRemark(appLocalizationsFor(c.language), 1234), QString::fromUtf8(c.left1234));
    }
}

TEST(LiveTvScreenRules, BodiesAndColumnWidths)
{
    struct Case {
        double width;
        bool phone;
        LiveBody body;
        double pane;
    };
    // 863 and 864 sit on both sides of the step from medium to wide. The last row repeats 2000
    // with the phone flag set: the flag wins over any width, and the category pane is then 0 wide.
    const Case cases[] = {
        {863, false, LiveBody::medium, 224},
        {864, false, LiveBody::wide, 256},
        {2000, false, LiveBody::wide, 256},
        {2000, true, LiveBody::phone, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(liveBodyFor(c.width, c.phone), c.body) << c.width;
        EXPECT_EQ(liveCategoryPaneWidth(c.body), c.pane) << c.width;
    }
    // The pane grows by 0.4 for each unit of width above 864, between a floor of 288 and a ceiling
    // of 720. For 1280 that is 288 + 0.4 * 416 = 454.4, and the ceiling is reached at 1944, since
    // 0.4 * 1080 = 432.
    EXPECT_DOUBLE_EQ(livePaneWidth(864), 288);
    EXPECT_DOUBLE_EQ(livePaneWidth(700), 288);
    EXPECT_NEAR(livePaneWidth(1280), 454.4, 1e-9);
    EXPECT_DOUBLE_EQ(livePaneWidth(1944), 720);
    EXPECT_DOUBLE_EQ(livePaneWidth(2000), 720);
    // A width that is not finite falls back to the floor. Infinity must not come out as the 720
    // ceiling, which a plain clamp would give.
    EXPECT_DOUBLE_EQ(livePaneWidth(std::numeric_limits<double>::infinity()), 288);
    EXPECT_DOUBLE_EQ(livePaneWidth(std::nan("")), 288);

    // The row is 88 high at scale 1 and grows with the text, 88 * 1.5 = 132. A scale below 1 does
    // not shrink it.
    EXPECT_DOUBLE_EQ(channelRowExtent(0.8), 88);
    EXPECT_DOUBLE_EQ(channelRowExtent(1.0), 88);
    EXPECT_DOUBLE_EQ(channelRowExtent(1.5), 132);
}

TEST(LiveTvScreenRules, TileBadgesShrinkTogetherAndTheLastGoFirst)
{
    // Natural widths of catch-up, DRM and radio (0: the badge does not apply).
    struct Case {
        double row;
        std::vector<double> natural;
        std::vector<double> widths;
    };
    // The gap is 4, so three badges share the row less 8. One common cap cuts the widest first:
    // 178 leaves 170, and a cap of 60 turns 80, 50, 60 into 60, 50, 60. When the cap would fall
    // below 24, the last badge goes and its gap with it: 76 leaves 68, under 3 * 24, so two badges
    // share 72 at 36 each.
    const Case cases[] = {
        {300, {80, 50, 60}, {80, 50, 60}},                                 // room to spare
        {198, {80, 50, 60}, {80, 50, 60}},                                 // exactly 190 + 2 gaps
        {178, {80, 50, 60}, {60, 50, 60}},                                 // the widest gives way first
        {128, {80, 50, 60}, {40, 40, 40}},                                 // then all of them, to one width
        {80, {80, 50, 60}, {24, 24, 24}},                                  // icons alone
        {76, {80, 50, 60}, {36, 36, 0}},                                   // the radio badge goes
        {52, {80, 50, 60}, {24, 24, 0}},   {50, {80, 50, 60}, {50, 0, 0}}, // one left
        {23, {80, 50, 60}, {0, 0, 0}},                                     // none fits
        {100, {0, 50, 60}, {0, 48, 48}},                                   // no catch-up: no gap for it
        {100, {80, 0, 0}, {80, 0, 0}},     {0, {80, 50, 60}, {0, 0, 0}},   {std::nan(""), {80, 50, 60}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        const std::vector<double> got = tileBadgeWidths(c.row, c.natural);
        // Stops the test on a wrong count, since the loop below indexes both vectors with the same
        // i.
        ASSERT_EQ(got.size(), c.widths.size()) << c.row;
        double used = 0;
        int count = 0;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i], c.widths[i], 1e-9) << c.row << " badge " << i;
            used += got[i];
            count += got[i] > 0 ? 1 : 0;
        }
        // With no badge shown, count - 1 would be -1 and the sum a negative gap. For the NaN row
        // the comparison would then be false and fail the test, although showing nothing is the
        // right result there.
        if (count > 0) {
            EXPECT_LE(used + kTileBadgeGap * (count - 1), c.row + 1e-9) << c.row;
        }
    }
}

TEST(LiveTvScreenRules, HeaderFormsFollowTheMeasuredTexts)
{
    // T = 100 + 32, S = 80 + 78, G = (70 + 62) + (50 + 62) + 4 = 248.
    const LiveHeaderTexts t{.titleWidth = 100, .sortWidth = 80, .guideWidth = 70, .searchWidth = 50};
    // The sum is title, 64, both labelled buttons, sort control and 24. The compact sum differs in
    // one term: 100 for the two buttons without their labels in place of 248.
    const double full = 132 + 64 + 248 + 158 + 24;    // 626
    const double compact = 132 + 64 + 100 + 158 + 24; // 478

    // The limit is inclusive: a header exactly 626 wide still gets the full form, and one unit
    // less loses it.
    const LiveHeaderLayout wide = liveHeaderLayout(full, t, LiveBody::medium);
    EXPECT_TRUE(wide.full);
    EXPECT_FALSE(wide.compactSort);
    // 626 - 132 - 248 - 24 leaves 222 for the sort control, within the bounds of 48 and 0.55 * 626
    // = 344.3, so the remaining room decides here.
    EXPECT_DOUBLE_EQ(wide.sortMaxWidth, std::clamp(full - 132 - 248 - 24, 48.0, 0.55 * full));

    const LiveHeaderLayout iconOnly = liveHeaderLayout(full - 1, t, LiveBody::medium);
    EXPECT_FALSE(iconOnly.full);
    EXPECT_FALSE(iconOnly.compactSort);
    // Without the button labels 625 - 132 - 100 - 24 = 369 is free, more than 0.55 * 625 = 343.75,
    // so the share of the header decides instead.
    EXPECT_DOUBLE_EQ(iconOnly.sortMaxWidth, 0.55 * (full - 1)); // W - T - 100 - 24 is above 0.55 W

    const LiveHeaderLayout narrow = liveHeaderLayout(compact - 1, t, LiveBody::medium);
    EXPECT_FALSE(narrow.full);
    EXPECT_TRUE(narrow.compactSort);
    EXPECT_TRUE(narrow.titleKeepsWidth);
    // The title keeps its width as long as it fits beside the icon buttons, a sort control at its
    // least width of 48 and the 24: 304 in all. At 303 it has to give way.
    EXPECT_FALSE(liveHeaderLayout(132 + 100 + 48 + 24 - 1, t, LiveBody::medium).titleKeepsWidth);

    // The section name stands above the wide body only (its header is 864
    // wide or more, 840 inside).
    EXPECT_FALSE(liveHeaderLayout(839, t, LiveBody::medium).showsSection);
    EXPECT_TRUE(liveHeaderLayout(840, t, LiveBody::wide).showsSection);
    EXPECT_FALSE(liveHeaderLayout(2000, t, LiveBody::phone).showsSection);
}

TEST(LiveTvScreenRules, SectionNamesCountsAndDays)
{
    const AppLocalizations &en = lookupAppLocalizations(u"en");
    const AppLocalizations &fr = lookupAppLocalizations(u"fr");
    const AppLocalizations &ar = lookupAppLocalizations(u"ar");
    const std::vector<Category> categories = {test::liveCategory(5, QStringLiteral("News"))};
    EXPECT_EQ(liveSectionLabel(en, CategorySelector::all(), categories), QStringLiteral("All"));
    EXPECT_EQ(liveSectionLabel(fr, CategorySelector::recent(), categories), QStringLiteral("Regardées récemment"));
    EXPECT_EQ(liveSectionLabel(ar, CategorySelector::favorites(), categories), QStringLiteral("مفضلتي"));
    // Tested with contains, so the label may carry more than the bare category name.
    EXPECT_TRUE(liveSectionLabel(en, CategorySelector::category(5), categories).contains(QStringLiteral("News")));
    // A category that is not loaded reads as all channels.
    EXPECT_EQ(liveSectionLabel(en, CategorySelector::category(9), categories), QStringLiteral("All"));

    // Zero has wording of its own instead of a digit, and Arabic has a dual form that names two
    // without a number.
    EXPECT_EQ(en.channelCountText(0), QStringLiteral("No channels"));
    EXPECT_EQ(en.channelCountText(1), QStringLiteral("1 channel"));
    EXPECT_EQ(ar.channelCountText(2), QStringLiteral("قناتان"));
    EXPECT_EQ(en.dayCountText(1), QStringLiteral("1 day"));
    EXPECT_EQ(en.dayCountText(2), QStringLiteral("2 days"));
    EXPECT_EQ(fr.dayCountText(2), QStringLiteral("2 jours"));
    EXPECT_EQ(ar.dayCountText(2), QStringLiteral("يومان"));

    struct Case {
        CatchupMode mode;
        qint64 days;
        qint64 badge;
    };
    // The badge needs both a catch-up mode and at least one day: 7 days with mode none give 0, and
    // so does a mode with 0 days.
    for (const Case &c : {Case{CatchupMode::none, 7, 0}, Case{CatchupMode::xc, 0, 0}, Case{CatchupMode::xc, 1, 1},
                          Case{CatchupMode::shift, 3, 3}}) {
        const Channel ch = Channel({.playlistId = 1,
                                    .key = parseItemKey(QStringLiteral("x:1")),
                                    .name = QStringLiteral("A"),
                                    .url = QStringLiteral("http://127.0.0.1:9/a.ts"),
                                    .catchupMode = c.mode,
                                    .catchupDays = c.days});
        EXPECT_EQ(catchupBadgeDays(ch), c.badge) << c.days;
    }
}

TEST(LiveTvScreenRules, ProgressAndMinutesLeftOfTheProgrammeOnAir)
{
    // 20,000 whole days plus 20 hours, so the programme starts at 20:00, as the time range at the
    // end of the test expects.
    const UtcTime eight = UtcTime(std::chrono::hours(24 * 20000) + 20h);
    const Programme p({.startUtc = eight, .stopUtc = eight + 1h, .title = QStringLiteral("News")});
    EXPECT_DOUBLE_EQ(programmeProgress(p, eight + 30min), 0.5);
    EXPECT_DOUBLE_EQ(programmeProgress(p, eight), 0.0);
    // 15 min 30 s are 930 of the 3600 seconds, so progress counts seconds and not whole minutes.
    EXPECT_NEAR(programmeProgress(p, eight + 15min + 30s), 930.0 / 3600.0, 1e-9);
    // Minutes are rounded down: 44.5 left reads 44, and the last 30 seconds read 0. After the end
    // the result stays 0 and does not turn negative.
    EXPECT_EQ(minutesLeft(p, eight + 15min + 30s), 44);
    EXPECT_EQ(minutesLeft(p, eight + 59min + 30s), 0);
    EXPECT_EQ(minutesLeft(p, eight + 2h), 0);
    // A programme that stops when it starts has no length to divide by; its progress is defined as
    // 0.
    const Programme empty({.startUtc = eight, .stopUtc = eight, .title = QStringLiteral("Gap")});
    EXPECT_DOUBLE_EQ(programmeProgress(empty, eight + 1min), 0.0);
    // Each time is isolated on its own, with the dash outside, so the digits keep their order
    // inside right-to-left text.
    EXPECT_EQ(programmeTimeRange(p, true, u"en"),
              isolateLtr(QStringLiteral("20:00")) + QStringLiteral(" – ") + isolateLtr(QStringLiteral("21:00")));
}

// The key is built from i, so radio channels loaded together need different values of i.
Channel radioChannel(int i)
{
    return Channel({.playlistId = 7,
                    .key = parseItemKey(QStringLiteral("x:%1").arg(i)),
                    .number = i,
                    .name = QStringLiteral("Radio %1").arg(i),
                    .url = QStringLiteral("http://127.0.0.1:9/live/%1.mp3").arg(i),
                    .isRadio = true});
}

// Callers drop the returned task and go on, which lets a test look at the controller while an open
// is still unanswered. The channel is taken by value so that the coroutine owns it across
// suspension; the controller is a bare pointer and must outlive the call.
QCoro::Task<void> activate(LiveTvController *c, Channel ch) { co_await c->activateChannel(std::move(ch)); }

TEST(LiveTvScreenActivation, PreviewThenPlayerPageRadioFullScreenAndDrmOnlyTheNotice)
{
    LiveRig rig;
    const Channel tv = liveChannel(1, 1);
    const Channel radio = radioChannel(2);
    const Channel drm = liveChannel(3, 3, true);
    rig.load({tv, radio, drm});
    rig.player->autoAnswer.reset(); // each open waits for its answer

    // A television channel starts in the preview; while it opens, a second
    // activation brings up the player page and opens nothing again.
    activate(rig.c.get(), tv);
    settle();
    // The activation is still waiting at this point: the open is recorded, but its answer comes
    // only with answer(0, ...) below.
    ASSERT_EQ(rig.player->opens.size(), 1u);
    EXPECT_EQ(rig.player->opens[0].presentation, PlayerPresentation::preview);
    // The test puts the fake player into the opening state by hand, since isNowPlaying must
    // already hold before playback starts.
    rig.player->current = rig.player->opens[0].request;
    rig.player->playerState = PlayerState::opening;
    EXPECT_TRUE(rig.c->isNowPlaying(tv));
    activate(rig.c.get(), tv);
    settle();
    EXPECT_EQ(rig.player->opens.size(), 1u);
    EXPECT_EQ(rig.player->playerRouteOpens, 1);
    rig.player->answer(0, OpenResult::opened);
    settle();

    // Ended playback is not "now playing": the channel opens again.
    rig.player->playerState = PlayerState::ended;
    // Only the state was changed just before this, so the answer cannot rest on the channel alone.
    EXPECT_FALSE(rig.c->isNowPlaying(tv));

    // A radio channel goes full screen at once.
    rig.player->playerState = PlayerState::playing;
    activate(rig.c.get(), radio);
    settle();
    ASSERT_EQ(rig.player->opens.size(), 2u);
    EXPECT_EQ(rig.player->opens[1].presentation, PlayerPresentation::fullScreen);
    rig.player->answer(1, OpenResult::opened);
    settle();

    // A DRM channel shows the notice and nothing else, whatever plays.
    const int routeOpens = rig.player->playerRouteOpens;
    activate(rig.c.get(), drm);
    settle();
    EXPECT_EQ(rig.player->opens.size(), 2u);
    EXPECT_EQ(rig.player->playerRouteOpens, routeOpens);
    ASSERT_FALSE(rig.c->toasts().isEmpty());
    EXPECT_EQ(rig.c->toasts().back().kind, LiveToastKind::drm);
}

TEST(LiveTvScreenActivation, AFailedFavoriteToggleLogsARedactedLineAndShowsNothing)
{
    LiveRig rig;
    rig.load({liveChannel(1, 1)});
    rig.data->toggleFails = true;
    // Created after the load and before the toggle, so the count of one line below covers the
    // failed toggle alone.
    ScopedLogCapture log;
    // The lambda captures nothing and takes its values as parameters: the lambda object is gone
    // after this statement, while parameters live on in the coroutine.
    [](LiveTvController *c, Channel ch) -> QCoro::Task<void> { co_await c->toggleFavorite(ch); }(rig.c.get(),
                                                                                                 liveChannel(1, 1));
    settle();
    EXPECT_TRUE(rig.c->toasts().isEmpty());
    ASSERT_EQ(log.lines().size(), 1);
    // Only the start is compared; the detail after it may vary.
    EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("live: favorite toggle failed")))
        << log.lines()[0].toStdString();
}

TEST(LiveTvScreenActivation, ALockedChipAsksForThePinAndStaysUnchosenWithoutIt)
{
    LiveRig rig;
    rig.load({liveChannel(1, 1)}, {test::liveCategory(5, QStringLiteral("Adult"))});
    // The answer has to be set before the chip is chosen, because the request for the PIN is made
    // during that call.
    rig.data->unlockAnswer = false;
    [](LiveTvController *c) -> QCoro::Task<void> {
        co_await c->selectCategoryChip(CategorySelector::category(5));
    }(rig.c.get());
    settle();
    // Comparing the whole list proves that the PIN was asked for exactly once, and for category 5.
    EXPECT_EQ(rig.data->unlockAsks, std::vector<qint64>{5});
    EXPECT_EQ(rig.c->selector(), CategorySelector::all());

    // The same controller and chip are tried again: a refusal must not stick, and once the unlock
    // succeeds the selector moves to the category.
    rig.data->unlockAnswer = true;
    [](LiveTvController *c) -> QCoro::Task<void> {
        co_await c->selectCategoryChip(CategorySelector::category(5));
    }(rig.c.get());
    settle();
    EXPECT_EQ(rig.c->selector(), CategorySelector::category(5));
}

} // namespace
} // namespace torvel
