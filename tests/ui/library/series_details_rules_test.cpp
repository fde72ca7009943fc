// The series details page's rules: what the page shows for each state of
// its sources, the episodes pane's case, the main button in the three
// languages, the pane's error text by kind, the wide lists' fixed extents,
// the page's Back by focus zone, the plot's lines on a card, and the counted
// seasons and episodes with the six Arabic forms.

#include "data/item_key.h"
#include "frame/l10n/l10n.h"
#include "ui/library/series_details_rules.h"
#include "ui/library/series_details_texts.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Strips the four invisible isolate marks, U+2066 to U+2069, so that expected labels can be typed
// as plain text. The parameter is taken by value because remove edits the string in place, and the
// caller's label must stay as it was.
QString plainOf(QString text)
{
    for (QChar mark : {QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)})
        text.remove(mark);
    return text;
}

// Builds an episode whose id and key both come from season * 100 + number, so season 1 episode 4
// gets id 104 and key x:104. Ids stay distinct as long as episode numbers are below 100. Every
// episode carries the same series key, x:7.
Episode seriesEpisodeOf(qint64 season, qint64 number)
{
    return Episode({.id = season * 100 + number,
                    .playlistId = 1,
                    .seriesKey = parseItemKey(QStringLiteral("x:7")),
                    .key = parseItemKey(QStringLiteral("x:%1").arg(season * 100 + number)),
                    .season = season,
                    .episode = number});
}

TEST(SeriesDetailsRules, WhatThePageShowsForEachStateOfItsSources)
{
    using V = SeriesPageView;
    struct Case {
        const char *name;
        // Each row names only the flags it needs and leaves the others at their defaults. The row
        // for an undelivered series sets hasSeries without seriesLoaded and still expects the
        // skeleton, so hasSeries must not be believed before the load has finished.
        SeriesPageInputs in;
        V view;
    } cases[] = {
        {"active playlist still read", {}, V::skeleton},
        {"no active playlist", {.activeKnown = true}, V::gone},
        {"row not delivered yet", {.activeKnown = true, .hasPlaylist = true, .hasSeries = true}, V::skeleton},
        {"row present", {.activeKnown = true, .hasPlaylist = true, .seriesLoaded = true, .hasSeries = true}, V::page},
        {"row present, details failed",
         {.activeKnown = true, .hasPlaylist = true, .seriesLoaded = true, .hasSeries = true, .hasDetails = false},
         V::page},
        {"row gone, details loading",
         {.activeKnown = true, .hasPlaylist = true, .seriesLoaded = true, .detailsLoading = true},
         V::skeleton},
        {"row gone, load failed", {.activeKnown = true, .hasPlaylist = true, .seriesLoaded = true}, V::gone},
        {"row gone, details without episodes",
         {.activeKnown = true, .hasPlaylist = true, .seriesLoaded = true, .hasDetails = true},
         V::gone},
        {"row gone, stored episodes",
         {.activeKnown = true,
          .hasPlaylist = true,
          .seriesLoaded = true,
          .hasDetails = true,
          .detailsHaveEpisodes = true},
         V::page},
    };
    // The case name is streamed into the message because every row fails on this same line. EXPECT
    // lets the remaining rows run after a mismatch.
    for (const Case &c : cases)
        EXPECT_EQ(seriesPageView(c.in), c.view) << c.name;
}

TEST(SeriesDetailsRules, TheEpisodesPaneCase)
{
    using P = EpisodesPaneCase;
    // While the first argument is false, the third chooses between skeleton and error. Once the
    // first is true, the second chooses between list and empty, and the third no longer matters:
    // both of its values give empty below.
    EXPECT_EQ(episodesPaneCase(false, false, true), P::skeleton);
    EXPECT_EQ(episodesPaneCase(false, false, false), P::error);
    EXPECT_EQ(episodesPaneCase(true, true, true), P::list) << "a reload keeps the list";
    EXPECT_EQ(episodesPaneCase(true, false, false), P::empty);
    EXPECT_EQ(episodesPaneCase(true, false, true), P::empty);
}

TEST(SeriesDetailsRules, TheMainButtonByTargetInTheThreeLanguages)
{
    const WatchTarget start{seriesEpisodeOf(1, 1)};
    // The first flag selects the Resume wording and the history icon; the second, set on the next
    // target, selects Watch again, which names no episode. The position does not appear in the
    // label.
    const WatchTarget resume{seriesEpisodeOf(1, 4), Micros(600'000'000), true, false};
    const WatchTarget rewatch{seriesEpisodeOf(1, 1), Micros(0), false, true};
    // Season 0 is labelled SP instead of S0, so this target reads "Watch SP E2".
    const WatchTarget special{seriesEpisodeOf(0, 2)};
    struct Case {
        AppLanguage language;
        // With no target the button keeps a general label and the play icon but is disabled.
        std::optional<WatchTarget> target;
        const char *label;
        const char *icon;
        bool enabled;
    } cases[] = {
        {AppLanguage::en, std::nullopt, "Play", "play", false},
        {AppLanguage::en, start, "Watch S1 E1", "play", true},
        {AppLanguage::en, resume, "Resume S1 E4", "history", true},
        {AppLanguage::en, rewatch, "Watch again", "play", true},
        {AppLanguage::en, special, "Watch SP E2", "play", true},
        {AppLanguage::fr, std::nullopt, "Lecture", "play", false},
        {AppLanguage::fr, resume, "Reprendre S1 E4", "history", true},
        {AppLanguage::fr, rewatch, "Regarder à nouveau", "play", true},
        {AppLanguage::ar, start, "مشاهدة S1 E1", "play", true},
        {AppLanguage::ar, resume, "متابعة S1 E4", "history", true},
        {AppLanguage::ar, rewatch, "المشاهدة من جديد", "play", true},
    };
    for (const Case &c : cases) {
        const SeriesMainButton b = seriesMainButton(appLocalizationsFor(c.language), c.target);
        // Labels go through fromUtf8 because they hold accents and Arabic, which fromLatin1 would
        // garble; the icon names are plain ASCII.
        EXPECT_EQ(plainOf(b.label), QString::fromUtf8(c.label));
        EXPECT_EQ(b.icon, QString::fromLatin1(c.icon)) << c.label;
        EXPECT_EQ(b.enabled, c.enabled) << c.label;
    }
    // The label sits in a left-to-right isolate inside the sentence.
    const QString ar = seriesMainButton(appLocalizationsFor(AppLanguage::ar), start).label;
    // This compares the raw label, since the loop above removes the marks through plainOf and
    // would pass even if the isolate were lost.
    EXPECT_EQ(ar, QStringLiteral("مشاهدة ") + isolateLtr(QStringLiteral("S1 E1")));
}

TEST(SeriesDetailsRules, ThePaneErrorTextSetsTheSignInKindsApart)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    // Both kinds must give the same sign-in text, while the kinds in the second loop share the
    // general text about the provider.
    for (RepoErrorKind kind : {RepoErrorKind::authBlocked, RepoErrorKind::credentialsMissing}) {
        EXPECT_EQ(episodesLoadErrorText(en, kind), QStringLiteral("Sign-in details need attention"));
        EXPECT_EQ(episodesLoadErrorText(fr, kind), QStringLiteral("Les identifiants doivent être vérifiés"));
    }
    for (RepoErrorKind kind : {RepoErrorKind::network, RepoErrorKind::panel, RepoErrorKind::notFound})
        EXPECT_EQ(episodesLoadErrorText(en, kind),
                  QStringLiteral("The provider did not answer. Try again in a moment."));
}

TEST(SeriesDetailsRules, TheWideListsFixedExtentsFollowTheTextStyles)
{
    const LineStyle unset{};
    const LineStyle title{16.0, 1.25};
    // With no line height of its own, the caption falls back to the default factor 1.4: 12 × 1.4 =
    // 16.8. The title's line is 16 × 1.25 = 20.
    const LineStyle caption{12.0, std::nullopt};
    // Default lines are 14 × 1.4 = 19.6: 4 × 19.6 + 8 = 86.4 stays under the
    // 99 px thumbnail.
    EXPECT_DOUBLE_EQ(seriesEpisodeExtent(unset, unset, unset, 1.0), 99 + 28 + 12);
    // 20 + 4 + 16.8 + 4 + 2 × 16.8 = 78.4, under the thumbnail.
    EXPECT_DOUBLE_EQ(seriesEpisodeExtent(title, caption, caption, 1.0), 99 + 40);
    // At twice the text: 40 + 4 + 33.6 + 4 + 67.2 = 148.8.
    EXPECT_NEAR(seriesEpisodeExtent(title, caption, caption, 2.0), 148.8 + 40, 1e-9);
    // One title line and one caption line plus a fixed 32 give 68.8. Below, a default line at
    // scale 1.5 is 19.6 × 1.5 = 29.4, so the height is 90.8: the scale stretches the text but not
    // the 32. The small tolerance absorbs floating-point rounding.
    EXPECT_NEAR(seriesSeasonStripHeight(title, caption, 1.0), 20 + 16.8 + 32, 1e-9);
    EXPECT_NEAR(seriesSeasonStripHeight(unset, unset, 1.5), 2 * 29.4 + 32, 1e-9);
    // The wide layout starts at exactly 720, so the pair pins both sides of the limit.
    EXPECT_FALSE(seriesPageWide(719));
    EXPECT_TRUE(seriesPageWide(720));
}

TEST(SeriesDetailsRules, BackMovesOutwardZoneByZone)
{
    using Z = SeriesFocusZone;
    using A = SeriesBackAction;
    // The two flags say whether the season strip and the watch button are there to receive focus.
    // From the episodes, Back tries the strip, then the button, then leaves; from the seasons it
    // skips straight to the button. Elsewhere it leaves even when both are present.
    struct Case {
        Z zone;
        bool strip, watch;
        A action;
    } cases[] = {
        {Z::episodes, true, true, A::toSeasons}, {Z::episodes, true, false, A::toSeasons},
        {Z::episodes, false, true, A::toWatch},  {Z::episodes, false, false, A::leave},
        {Z::seasons, true, true, A::toWatch},    {Z::seasons, true, false, A::leave},
        {Z::elsewhere, true, true, A::leave},
    };
    for (const Case &c : cases)
        EXPECT_EQ(seriesBackAction(c.zone, c.strip, c.watch), c.action) << int(c.zone) << c.strip << c.watch;
    // The plot gets a single line only when both arguments are true; either one alone still allows
    // two.
    EXPECT_EQ(episodePlotLines(true, true), 1);
    EXPECT_EQ(episodePlotLines(true, false), 2);
    EXPECT_EQ(episodePlotLines(false, true), 2);
}

TEST(SeriesDetailsRules, CountedSeasonsAndEpisodesTakeEveryArabicForm)
{
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    struct Case {
        qint64 n;
        const char *seasons, *episodes;
    } arabic[] = {
        {0, "لا توجد مواسم", "لا توجد حلقات"},
        {1, "موسم واحد", "حلقة واحدة"},
        {2, "موسمان", "حلقتان"},
        {3, "3 مواسم", "3 حلقات"},
        {11, "11 موسمًا", "11 حلقة"},
        {100, "100 موسم", "100 حلقة"},
    };
    for (const Case &c : arabic) {
        EXPECT_EQ(ar.seasonCountText(c.n), QString::fromUtf8(c.seasons)) << c.n;
        EXPECT_EQ(ar.episodeCountText(c.n), QString::fromUtf8(c.episodes)) << c.n;
    }
    // Zero has its own phrase in English and French too, rather than a digit before the plural.
    EXPECT_EQ(en.seasonCountText(0), QStringLiteral("No seasons"));
    EXPECT_EQ(en.seasonCountText(1), QStringLiteral("1 season"));
    EXPECT_EQ(en.episodeCountText(1500), QStringLiteral("1500 episodes")) << "no separators";
    EXPECT_EQ(fr.seasonCountText(2), QStringLiteral("2 saisons"));
    EXPECT_EQ(fr.episodeCountText(0), QStringLiteral("Aucun épisode"));
    EXPECT_EQ(seriesDetailsText(en, SeriesDetailsText::episodeNumber, QStringLiteral("12")), QStringLiteral("E12"));
}

} // namespace
