/*
 * Works out what a series offers to watch from plain episode, season and progress values. The
 * duration rule feeds the watched test, which in turn feeds the resume position, the progress
 * fraction and the choice of the next episode, so a change to the first reaches all of them.
 * Progress is looked up by the text of the episode key. The choice of what to play walks the list
 * by position and therefore needs the order that sortEpisodesForPlayback() gives.
 */
#include "ui/library/episode_rules.h"

#include "ui/library/episode_texts.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Compared with <=, so a position of exactly 30 s still starts from the beginning. The resume
// position and the watch target share this limit and must agree on it.
constexpr Micros kResumeThreshold = std::chrono::seconds(30);

std::optional<EpisodeProgress> progressOf(const EpisodeProgressMap &progress, const Episode &episode)
{
    const auto it = progress.constFind(episode->key.toString());
    if (it == progress.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace

QString SeasonEntry::toString() const { return QStringLiteral("SeasonEntry(%1, %2)").arg(number).arg(episodeCount); }

std::optional<Micros> knownEpisodeDuration(const std::optional<EpisodeProgress> &progress,
                                           std::optional<qint64> durationSec)
{
    // A saved duration of zero falls through to the catalog length: saved 0 with 2700 s stored
    // gives 45 minutes.
    if (progress && progress->duration && *progress->duration > Micros(0))
        return *progress->duration;
    if (durationSec && *durationSec > 0)
        return std::chrono::seconds(*durationSec);
    return std::nullopt;
}

bool isEpisodeWatched(const std::optional<EpisodeProgress> &progress, std::optional<qint64> durationSec)
{
    if (!progress)
        return false;
    // Without a known duration nothing counts as watched, however far the position went.
    const std::optional<Micros> duration = knownEpisodeDuration(progress, durationSec);
    if (!duration)
        return false;
    // For an episode of 2700 s the limit is 2565 s: a position of 2600 s is watched, 2500 s is
    // not.
    return double(progress->position.count()) >= 0.95 * double(duration->count());
}

Micros episodeResumePosition(const std::optional<EpisodeProgress> &progress, std::optional<qint64> durationSec)
{
    // When the duration is unknown the watched test is false, so a position above the threshold is
    // still resumed.
    if (!progress || isEpisodeWatched(progress, durationSec) || progress->position <= kResumeThreshold)
        return Micros(0);
    return progress->position;
}

std::optional<double> episodeProgressFraction(const std::optional<EpisodeProgress> &progress,
                                              std::optional<qint64> durationSec)
{
    const std::optional<Micros> duration = knownEpisodeDuration(progress, durationSec);
    if (!progress || !duration || progress->position <= Micros(0))
        return std::nullopt;
    // Watched episodes show a full bar although the quotient may be lower: 2600 s of 2700 s is
    // about 0.96 but gives 1.0, while 1350 s gives 0.5.
    if (isEpisodeWatched(progress, durationSec))
        return 1.0;
    const double q = double(progress->position.count()) / double(duration->count());
    if (!std::isfinite(q) || !(q > 0))
        return std::nullopt;
    return std::clamp(q, 0.0, 1.0);
}

std::optional<qint64> shownEpisodeSeconds(const Episode &episode, const std::optional<Series> &series)
{
    if (episode->durationSec && *episode->durationSec >= 1)
        return *episode->durationSec;
    // The series stores minutes, so 45 becomes 2700 s.
    if (series && (*series)->episodeRunTimeMin && *(*series)->episodeRunTimeMin >= 1)
        return *(*series)->episodeRunTimeMin * 60;
    return std::nullopt;
}

std::optional<QString> formatEpisodeDuration(const AppLocalizations &l10n, std::optional<qint64> seconds)
{
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    // Halves away from zero; the seconds are positive here.
    const qint64 minutes = std::max<qint64>(1, (*seconds + 30) / 60);
    // Rounding comes before the split into hours, so 3570 s is 60 minutes and reads as 1 hour 00,
    // not as 60 minutes. A length of 20 s would round to 0 and is raised to 1.
    if (minutes < 60)
        return episodeText(l10n, EpisodeText::minutes, QString::number(minutes));
    // Minutes are padded to two digits: 3900 s is 65 minutes and gives "1" and "05".
    return episodeText(l10n, EpisodeText::hoursMinutes, QString::number(minutes / 60),
                       QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')));
}

QString seasonLabel(const AppLocalizations &l10n, qint64 number)
{
    if (number == 0)
        return episodeText(l10n, EpisodeText::specials);
    return episodeText(l10n, EpisodeText::season, QString::number(number));
}

QList<SeasonEntry> seasonEntriesOf(const QList<Season> &seasons, const QList<Episode> &episodes)
{
    QMap<qint64, qint64> counted;
    for (const Episode &e : episodes) {
        if (e->season >= 0)
            ++counted[e->season];
    }
    QMap<qint64, qint64> announced; // number -> the first row's stored count
    for (const Season &s : seasons) {
        // The first stored row of a season wins, even when it has no count and is entered as 0;
        // later rows with the same number are ignored.
        if (s->number >= 0 && !announced.contains(s->number))
            announced.insert(s->number, s->episodeCount.value_or(0));
    }
    // Counted episodes take precedence over announced ones: 3 listed episodes with 10 announced
    // give 3. QMap keeps its keys sorted, which makes the entries ascend without a separate sort.
    QMap<qint64, qint64> all = counted;
    for (auto it = announced.cbegin(); it != announced.cend(); ++it) {
        if (!all.contains(it.key()))
            all.insert(it.key(), it.value() >= 1 ? it.value() : 0);
    }
    QList<SeasonEntry> entries;
    entries.reserve(all.size());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        entries.append(SeasonEntry{.number = it.key(), .episodeCount = it.value()});
    return entries;
}

QList<Episode> episodesOfSeason(const QList<Episode> &episodes, qint64 number)
{
    QList<Episode> listed;
    for (const Episode &e : episodes) {
        if (e->season == number)
            listed.append(e);
    }
    return listed;
}

int seasonRowOf(const QList<SeasonEntry> &entries, std::optional<qint64> number)
{
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (number && entries[i].number == *number)
            return int(i);
    }
    // Row 0 also stands for a missing number and for an empty list, so the result alone does not
    // prove a match.
    return 0;
}

std::optional<qint64> pickSelectedSeason(const QList<SeasonEntry> &entries, std::optional<qint64> chosen,
                                         std::optional<qint64> requested, const std::optional<WatchTarget> &target)
{
    if (entries.isEmpty())
        return std::nullopt;
    const auto listed = [&](std::optional<qint64> number) {
        return number &&
               std::any_of(entries.cbegin(), entries.cend(), [&](const SeasonEntry &e) { return e.number == *number; });
    };
    if (listed(chosen))
        return chosen;
    if (listed(requested))
        return requested;
    if (target && listed(target->episode->season))
        return target->episode->season;
    // The entries ascend, so specials (0) come before season 1 and have to be stepped over: 0, 1,
    // 2 gives 1. If specials are all there is, the first entry is returned below.
    for (const SeasonEntry &e : entries) {
        if (e.number > 0)
            return e.number;
    }
    return entries.first().number;
}

// Finds the most recently watched episode first. If it is unfinished, it is the target; if it is
// finished, the first unwatched episode after it is taken. With episode 2 of 4 watched last, the
// search covers 3 and 4 and does not go back to an unwatched episode 1. When nothing is left after
// it, the first regular episode is offered as a rewatch.
std::optional<WatchTarget> pickWatchTarget(const QList<Episode> &episodes, const EpisodeProgressMap &progress)
{
    if (episodes.isEmpty())
        return std::nullopt;
    // Needs a list that is not empty, as checked above; a list of specials alone falls back to its
    // first episode.
    const auto firstRegular = [&] {
        for (const Episode &e : episodes) {
            if (e->season > 0)
                return e;
        }
        return episodes.first();
    };
    qsizetype latest = -1;
    std::optional<UtcMicros> latestAt;
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        const std::optional<EpisodeProgress> p = progressOf(progress, episodes[i]);
        // Only a strictly later time replaces the best: on equal times the earlier episode stays.
        if (p && (!latestAt || p->watchedAt > *latestAt)) {
            latest = i;
            latestAt = p->watchedAt;
        }
    }
    if (latest < 0)
        return WatchTarget{.episode = firstRegular()};
    const Episode &played = episodes[latest];
    // Holds a value here, because `latest` is set just for an episode whose progress was found.
    const std::optional<EpisodeProgress> playedProgress = progressOf(progress, played);
    if (!isEpisodeWatched(playedProgress, played->durationSec)) {
        if (playedProgress->position <= kResumeThreshold)
            return WatchTarget{.episode = played};
        return WatchTarget{.episode = played, .position = playedProgress->position, .resume = true};
    }
    const QString playedKey = played->key.toString();
    for (qsizetype i = latest + 1; i < episodes.size(); ++i) {
        const Episode &e = episodes[i];
        // The same key can stand in the list twice; the episode just finished must not be offered
        // as its own successor.
        if (e->key.toString() == playedKey)
            continue;
        const std::optional<EpisodeProgress> p = progressOf(progress, e);
        if (!p || !knownEpisodeDuration(p, e->durationSec) || !isEpisodeWatched(p, e->durationSec)) {
            // A later episode may have been started earlier, so it can carry its own resume
            // position; at 30 s or less it starts from zero without the resume mark.
            const Micros position = episodeResumePosition(p, e->durationSec);
            return WatchTarget{.episode = e, .position = position, .resume = position > Micros(0)};
        }
    }
    return WatchTarget{.episode = firstRegular(), .rewatch = true};
}

QString episodeLabel(qint64 season, qint64 episode)
{
    QString label = season == 0 ? QStringLiteral("SP") : QStringLiteral("S") + QString::number(season);
    if (episode >= 1)
        label += QStringLiteral(" E") + QString::number(episode);
    return label;
}

QString episodeEntryLabel(const Episode &episode)
{
    const QString label = episodeLabel(episode->season, episode->episode);
    const QString title = episode->title.trimmed();
    return title.isEmpty() ? label : label + QStringLiteral(" · ") + title;
}

QList<Episode> sortEpisodesForPlayback(QList<Episode> episodes)
{
    // Negative seasons go before sorting, in line with seasonEntriesOf(), which leaves them out
    // too.
    episodes.removeIf([](const Episode &e) { return e->season < 0; });
    // Numbers are compared as numbers, so episode 10 follows episode 9. The stable sort keeps the
    // incoming order when season, episode and id are all equal.
    std::stable_sort(episodes.begin(), episodes.end(), [](const Episode &a, const Episode &b) {
        if (a->season != b->season)
            return a->season < b->season;
        if (a->episode != b->episode)
            return a->episode < b->episode;
        return a->id < b->id;
    });
    return episodes;
}

} // namespace torvel
