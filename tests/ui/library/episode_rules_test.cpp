// The season and episode rules: watched, resume and progress of one
// episode, the seasons a series lists and the selected one, the main
// button's target, the labels, the playable order and the written
// durations in the three languages.

#include "ui/library/episode_rules.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// Runs the library's episode functions over tables of small inputs and compares the results with
// values worked out by hand, with no window or database. One builder makes an episode from its id,
// season, number and length, and a second makes its saved progress. Both feed the case tables,
// where one row is one situation with its expected answer. Progress is joined to an episode
// through the episode's key string, not its id, so the map keys in the tables must match the keys
// built here.
Episode episodeOf(qint64 id, qint64 season, qint64 number, std::optional<qint64> durationSec = std::nullopt,
                  QString key = {})
{
    // Without an explicit key the id makes one, so id 8 gets "x:e8". Passing the same key twice is
    // how a test lists one episode under two ids.
    return Episode({.id = id,
                    .playlistId = 1,
                    .seriesKey = parseItemKey(QStringLiteral("x:s")),
                    .key = parseItemKey(key.isEmpty() ? QStringLiteral("x:e%1").arg(id) : key),
                    .season = season,
                    .episode = number,
                    .durationSec = durationSec});
}

EpisodeProgress progressOf(Micros position, std::optional<Micros> duration = std::nullopt, qint64 at = 0)
{
    // The time counts in microseconds and defaults to 0, so it has to be given wherever a case
    // depends on which episode was played last.
    return EpisodeProgress{.position = position, .duration = duration, .watchedAt = utcFromMicros(at)};
}

TEST(EpisodeRules, WatchedResumeAndFractionOfOneEpisode)
{
    // The name comes first and is traced for its row, so a failure says which situation broke.
    struct Case {
        const char *name;
        std::optional<EpisodeProgress> progress;
        std::optional<qint64> durationSec;
        bool watched;
        Micros resume;
        std::optional<double> fraction;
    };
    // Two limits meet here. A position of 30 s or less resumes at 0, while 31 s resumes at 31 s.
    // From 95 % of the length the episode is watched: 57 of 60 min is exactly 95 %, so resume
    // drops to 0 and the fraction becomes 1.0, while one second less gives 3419 / 3600. The saved
    // length wins over the episode's own, and a length of 0 counts as unknown in both places.
    const Case cases[] = {
        {"never played", std::nullopt, 2700, false, 0s, std::nullopt},
        {"30 s, no known length", progressOf(30s), std::nullopt, false, 0s, std::nullopt},
        {"31 s, no known length", progressOf(31s), std::nullopt, false, 31s, std::nullopt},
        {"exactly 95 % of the saved length", progressOf(57min, 60min), std::nullopt, true, 0s, 1.0},
        {"just under 95 %", progressOf(57min - 1s, 60min), std::nullopt, false, 57min - 1s, (57.0 * 60 - 1) / 3600},
        {"the episode's own length when none is saved", progressOf(10min), 40 * 60, false, 10min, 0.25},
        {"the saved length before the episode's", progressOf(10min, 20min), 40 * 60, false, 10min, 0.5},
        {"stored 0 and episode 0: no known length", progressOf(2min, 0s), 0, false, 2min, std::nullopt},
        {"stored 0 under 30 s", progressOf(20s, 0s), 0, false, 0s, std::nullopt},
        {"position 0: no fraction", progressOf(0s), 600, false, 0s, std::nullopt},
        {"past the end", progressOf(70min, 60min), std::nullopt, true, 0s, 1.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isEpisodeWatched(c.progress, c.durationSec), c.watched);
        EXPECT_EQ(episodeResumePosition(c.progress, c.durationSec), c.resume);
        const std::optional<double> fraction = episodeProgressFraction(c.progress, c.durationSec);
        // This has to stop the test on a mismatch, because the comparison below reads both
        // optionals and the expected one could be empty.
        ASSERT_EQ(fraction.has_value(), c.fraction.has_value());
        if (fraction) {
            // The fraction is a division of doubles, so it is compared within a tolerance and not
            // for equality.
            EXPECT_NEAR(*fraction, *c.fraction, 1e-9);
        }
    }
}

TEST(EpisodeRules, ShownSecondsComeFromTheEpisodeThenTheSeriesRunTime)
{
    // 42 minutes are 2520 seconds, the value expected whenever the episode has no usable length of
    // its own.
    const Series series({.name = QStringLiteral("Harbour"), .episodeRunTimeMin = 42});
    const Series noRunTime({.name = QStringLiteral("Harbour"), .episodeRunTimeMin = 0});
    EXPECT_EQ(shownEpisodeSeconds(episodeOf(1, 1, 1, 1500), series), 1500);
    // An episode length of 0 is treated like a missing one and falls through to the series.
    EXPECT_EQ(shownEpisodeSeconds(episodeOf(1, 1, 1, 0), series), 42 * 60);
    EXPECT_EQ(shownEpisodeSeconds(episodeOf(1, 1, 1), std::nullopt), std::nullopt);
    // A run time of 0 is no answer either, so with both sources at 0 the result is empty and not 0
    // seconds.
    EXPECT_EQ(shownEpisodeSeconds(episodeOf(1, 1, 1, 0), noRunTime), std::nullopt);
    // The watched rule never reads the series' run time.
    EXPECT_FALSE(isEpisodeWatched(progressOf(41min), std::nullopt));
}

TEST(EpisodeRules, DurationsAndSeasonNamesInTheThreeLanguages)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const AppLocalizations &fr = appLocalizationsFor(AppLanguage::fr);
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    // French has no column because its durations are written exactly as the English ones.
    struct Case {
        std::optional<qint64> seconds;
        std::optional<QString> en, ar;
    };
    // Seconds are rounded to the nearest minute before hours are split off, and a positive length
    // shows at least 1 min. So 89 s is 1 min and 90 s is 2 min. 3599 s rounds to 60 min and is
    // written as 1 h 00 min, not as 60 min. Missing, zero and negative lengths give no text at
    // all.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {0, std::nullopt, std::nullopt},
        {-5, std::nullopt, std::nullopt},
        {29, QStringLiteral("1 min"), QStringLiteral("1 د")},
        {89, QStringLiteral("1 min"), QStringLiteral("1 د")},
        {90, QStringLiteral("2 min"), QStringLiteral("2 د")},
        {3569, QStringLiteral("59 min"), QStringLiteral("59 د")},
        {3599, QStringLiteral("1 h 00 min"), QStringLiteral("1 س 00 د")},
        {3600, QStringLiteral("1 h 00 min"), QStringLiteral("1 س 00 د")},
        {5400, QStringLiteral("1 h 30 min"), QStringLiteral("1 س 30 د")},
        {36000 + 300, QStringLiteral("10 h 05 min"), QStringLiteral("10 س 05 د")},
    };
    for (const Case &c : cases) {
        // A missing length is traced as -999, a number no row uses, so it can't be confused with
        // the rows for 0 and -5.
        SCOPED_TRACE(c.seconds.value_or(-999));
        EXPECT_EQ(formatEpisodeDuration(en, c.seconds), c.en);
        EXPECT_EQ(formatEpisodeDuration(fr, c.seconds), c.en);
        EXPECT_EQ(formatEpisodeDuration(ar, c.seconds), c.ar);
    }
    // Season 0 has a name of its own in each language, while other numbers are put into a pattern.
    EXPECT_EQ(seasonLabel(en, 0), QStringLiteral("Specials"));
    EXPECT_EQ(seasonLabel(fr, 0), QStringLiteral("Épisodes spéciaux"));
    EXPECT_EQ(seasonLabel(ar, 0), QStringLiteral("حلقات خاصة"));
    EXPECT_EQ(seasonLabel(en, 12), QStringLiteral("Season 12"));
    EXPECT_EQ(seasonLabel(fr, 2), QStringLiteral("Saison 2"));
    EXPECT_EQ(seasonLabel(ar, 3), QStringLiteral("الموسم 3"));
}

TEST(EpisodeRules, SeasonEntriesCountEpisodesElseTheAnnouncedCount)
{
    // Builds a season row with just its number and the announced episode count, which may be
    // missing.
    const auto row = [](qint64 number, std::optional<qint64> count) {
        return Season({.number = number, .episodeCount = count});
    };
    struct Case {
        const char *name;
        QList<Season> seasons;
        QList<Episode> episodes;
        QList<SeasonEntry> entries;
    };
    // An entry pairs a season number with a count. Listed episodes win over the announced count:
    // season 1 announces 9 but has two episodes, so it shows 2, while season 2 has none and keeps
    // its announced 10. A season with neither is still listed, with 0. Negative numbers are
    // dropped whether they come from a row or from an episode.
    const Case cases[] = {
        {"only specials", {}, {episodeOf(1, 0, 1), episodeOf(2, 0, 2)}, {{0, 2}}},
        {"rows without episodes", {row(1, 9), row(2, 10)}, {episodeOf(1, 1, 1), episodeOf(2, 1, 2)}, {{1, 2}, {2, 10}}},
        {"announced count missing or below 1", {row(2, std::nullopt), row(3, 0)}, {}, {{2, 0}, {3, 0}}},
        {"the first of two rows of a number wins", {row(4, 6), row(4, 8)}, {}, {{4, 6}}},
        {"negative seasons left out", {row(-1, 3)}, {episodeOf(1, -1, 4), episodeOf(2, 2, 1)}, {{2, 1}}},
        {"ascending", {row(3, 2)}, {episodeOf(1, 2, 1), episodeOf(2, 0, 1)}, {{0, 1}, {2, 1}, {3, 2}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seasonEntriesOf(c.seasons, c.episodes), c.entries);
    }
    EXPECT_EQ(SeasonEntry({2, 8}).toString(), QStringLiteral("SeasonEntry(2, 8)"));
    const QList<Episode> mixed{episodeOf(1, 2, 2), episodeOf(2, 1, 1), episodeOf(3, 2, 1)};
    const QList<Episode> second = episodesOfSeason(mixed, 2);
    // The size is asserted first because the lines below index the list.
    ASSERT_EQ(second.size(), 2);
    EXPECT_EQ(second[0]->id, 1) << "the given order stays";
    EXPECT_EQ(second[1]->id, 3);
}

TEST(EpisodeRules, SelectedSeasonPrefersChoiceThenRouteThenTargetThenFirstRegular)
{
    // The specials come first in this list, so taking the first entry would give the wrong
    // default.
    const QList<SeasonEntry> entries{{0, 1}, {1, 3}, {2, 4}};
    const WatchTarget inTwo{.episode = episodeOf(9, 2, 3)};
    // Season 9 is not among the entries, so this target must not decide the selection.
    const WatchTarget inNine{.episode = episodeOf(9, 9, 3)};
    struct Case {
        const char *name;
        QList<SeasonEntry> entries;
        std::optional<qint64> chosen, requested;
        std::optional<WatchTarget> target;
        std::optional<qint64> selected;
    };
    // Each source counts only if its season is listed. A choice of 7 fails and the route's 1 is
    // taken; a route of 5 fails and the target's season 2 is taken. A choice of 0 is a real choice
    // of the specials, not an unset value.
    const Case cases[] = {
        {"no entries", {}, 1, 1, inTwo, std::nullopt},
        {"the user's choice", entries, 0, 1, inTwo, 0},
        {"a choice not listed falls to the route", entries, 7, 1, inTwo, 1},
        {"a missing route season is ignored", entries, std::nullopt, 5, inTwo, 2},
        {"a target outside the entries", entries, std::nullopt, std::nullopt, inNine, 1},
        {"first regular season, not the specials", entries, std::nullopt, std::nullopt, std::nullopt, 1},
        {"only specials", {{0, 2}}, std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pickSelectedSeason(c.entries, c.chosen, c.requested, c.target), c.selected);
    }
}

TEST(EpisodeRules, WatchTargetFollowsTheLatestPlayedEpisode)
{
    // S1 E1..E4 of 45 min, then S2 E1.
    const QList<Episode> all{episodeOf(1, 1, 1, 2700), episodeOf(2, 1, 2, 2700), episodeOf(3, 1, 3, 2700),
                             episodeOf(4, 1, 4, 2700), episodeOf(5, 2, 1, 2700)};
    // The index starts at 0 while the ids start at 1, so key(1) is the key of the episode with id
    // 2.
    const auto key = [&](int i) { return all[i]->key.toString(); };
    // 45 of 45 minutes, hence watched, at time 500. The cases give other episodes smaller times to
    // keep this one the latest.
    const EpisodeProgress watched = progressOf(45min, std::nullopt, 500);
    struct Case {
        const char *name;
        QList<Episode> episodes;
        EpisodeProgressMap progress;
        std::optional<qint64> id;
        Micros position;
        bool resume, rewatch;
    };
    // The episode with the newest time decides. If it isn't watched, it is the target; otherwise
    // the walk goes forward to the next unwatched one. With id 3 watched at 500 and id 4 at 10 min
    // from time 100, the target is id 4, resumed at 10 min. If nothing unwatched follows, as with
    // 44 and 43 of 45 min, both above 95 %, it starts over at the first episode with rewatch set,
    // even when earlier episodes were never played.
    const Case cases[] = {
        {"nothing played: the first regular episode", all, {}, 1, 0s, false, false},
        {"latest not watched, under 30 s", all, {{key(1), progressOf(20s, std::nullopt, 10)}}, 2, 0s, false, false},
        {"latest not watched: resume", all, {{key(1), progressOf(12min, std::nullopt, 10)}}, 2, 12min, true, false},
        {"latest watched, next has 10 of 45 min",
         all,
         {{key(2), watched}, {key(3), progressOf(10min, std::nullopt, 100)}},
         4,
         10min,
         true,
         false},
        {"latest watched, next never played", all, {{key(2), watched}}, 4, 0s, false, false},
        {"latest is the last and watched", all, {{key(4), watched}}, 1, 0s, false, true},
        {"all following watched",
         all,
         {{key(2), watched},
          {key(3), progressOf(44min, std::nullopt, 1)},
          {key(4), progressOf(43min, std::nullopt, 2)}},
         1,
         0s,
         false,
         true},
        {"equal times: the earlier in the order",
         all,
         {{key(0), progressOf(5min, std::nullopt, 700)}, {key(3), progressOf(6min, std::nullopt, 700)}},
         1,
         5min,
         true,
         false},
        {"only specials, last watched",
         {episodeOf(7, 0, 1, 600), episodeOf(8, 0, 2, 600)},
         {{QStringLiteral("x:e8"), progressOf(10min, std::nullopt, 1)}},
         7,
         0s,
         false,
         true},
        {"no episodes", {}, {}, std::nullopt, 0s, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<WatchTarget> t = pickWatchTarget(c.episodes, c.progress);
        // An empty result is right only for the row without episodes, and the fields below can't
        // be read then.
        ASSERT_EQ(t.has_value(), c.id.has_value());
        if (!t)
            continue;
        EXPECT_EQ(t->episode->id, *c.id);
        EXPECT_EQ(t->position, c.position);
        EXPECT_EQ(t->resume, c.resume);
        EXPECT_EQ(t->rewatch, c.rewatch);
    }
}

TEST(EpisodeRules, TheWalkSkipsTheSameEpisodeListedTwice)
{
    // Ids 1 and 2 share the key x:a, so the single progress entry of 10 out of 10 min marks both
    // as watched.
    const QList<Episode> twice{episodeOf(1, 1, 1, 600, QStringLiteral("x:a")),
                               episodeOf(2, 1, 1, 600, QStringLiteral("x:a")),
                               episodeOf(3, 1, 2, 600, QStringLiteral("x:b"))};
    const std::optional<WatchTarget> t =
        pickWatchTarget(twice, {{QStringLiteral("x:a"), progressOf(10min, std::nullopt, 1)}});
    ASSERT_TRUE(t);
    EXPECT_EQ(t->episode->id, 3);
    // An unplayed episode is still left, so this is a normal continuation and not a new start.
    EXPECT_FALSE(t->rewatch);
}

TEST(EpisodeRules, LabelsAndThePlayableOrder)
{
    struct Case {
        qint64 season, episode;
        const char *label;
    };
    // Season 0 becomes SP, and an episode number of 0 is left out of the label.
    const Case cases[] = {{1, 2, "S1 E2"}, {0, 3, "SP E3"}, {2, 0, "S2"}, {-1, 4, "S-1 E4"}, {10, 100, "S10 E100"}};
    for (const Case &c : cases)
        EXPECT_EQ(episodeLabel(c.season, c.episode), QString::fromLatin1(c.label));

    Episode titled = episodeOf(1, 1, 2);
    // The title is set on a copy of the data, so the first episode stays untitled for the last
    // label check.
    Episode::Data d = titled.data();
    d.title = QStringLiteral("  Pilot ");
    EXPECT_EQ(episodeEntryLabel(Episode(d)), QStringLiteral("S1 E2 · Pilot"));
    EXPECT_EQ(episodeEntryLabel(titled), QStringLiteral("S1 E2"));

    // S2 E1, S1 E3, S1 E1, S0 E1 and a negative season; then equal numbers by id, then list order.
    const QList<Episode> given{episodeOf(10, 2, 1),  episodeOf(11, 1, 3), episodeOf(12, 1, 1),   episodeOf(13, 0, 1),
                               episodeOf(14, -1, 1), episodeOf(9, 1, 3),  episodeOf(9, 1, 3, 60)};
    QList<qint64> ids;
    QList<std::optional<qint64>> durations;
    for (const Episode &e : sortEpisodesForPlayback(given)) {
        ids << e->id;
        durations << e->durationSec;
    }
    // The specials lead, season -1 is dropped, and S1 E3 puts id 9 before id 11. The extra
    // parentheses keep the commas of the list from being read as macro arguments.
    EXPECT_EQ(ids, (QList<qint64>{13, 12, 9, 9, 11, 10}));
    EXPECT_EQ(durations[2], std::nullopt) << "the sort is stable";
    EXPECT_EQ(durations[3], 60);
}

} // namespace
