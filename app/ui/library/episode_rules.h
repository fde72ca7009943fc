#pragma once
// The season and episode rules that the series details and the player's
// episodes panel share: the seasons a series lists, the selected season,
// what the main button plays and from where, when an episode counts as
// watched and how far it was watched, the episode label and the playable
// order, and how seasons and durations are written. Pure functions: they
// keep no state and never touch the database.

#include "data/catalog_values.h"
#include "data/history_reads.h"
#include "frame/l10n/app_localizations.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace torvel {

// Episode item key text -> saved progress, as watchEpisodeProgress gives it.
using EpisodeProgressMap = QHash<QString, EpisodeProgress>;

struct SeasonEntry {
    qint64 number = 0; // 0 is the specials season
    qint64 episodeCount = 0;
    bool operator==(const SeasonEntry &) const = default;
    // "SeasonEntry(2, 8)".
    QString toString() const;
};

struct WatchTarget {
    Episode episode;
    Micros position{0}; // zero: from the beginning
    bool resume = false;
    bool rewatch = false;
    bool operator==(const WatchTarget &) const = default;
};

// The saved duration when above zero, else the episode's own length when
// above 0 s, else none.
std::optional<Micros> knownEpisodeDuration(const std::optional<EpisodeProgress> &progress,
                                           std::optional<qint64> durationSec);
// Saved position at least 95 % of the known duration.
bool isEpisodeWatched(const std::optional<EpisodeProgress> &progress, std::optional<qint64> durationSec);
// Zero when never played, watched, or saved at 30 s or less; else the saved position.
Micros episodeResumePosition(const std::optional<EpisodeProgress> &progress, std::optional<qint64> durationSec);
// How much was watched, 0..1 (1 when watched); none without a known
// duration or a position above zero.
std::optional<double> episodeProgressFraction(const std::optional<EpisodeProgress> &progress,
                                              std::optional<qint64> durationSec);
// The episode's length when 1 s or more, else the series' run time; none otherwise.
std::optional<qint64> shownEpisodeSeconds(const Episode &episode, const std::optional<Series> &series);
// "45 min", "1 h 05 min" (in the language); none for no length or 0 s and less.
std::optional<QString> formatEpisodeDuration(const AppLocalizations &l10n, std::optional<qint64> seconds);
// "Specials" for 0, else "Season " and the number (in the language).
QString seasonLabel(const AppLocalizations &l10n, qint64 number);

// The seasons with episodes or with a stored row (negative numbers left
// out), ascending; each with its counted episodes, else the row's announced
// count when it is 1 or more, else 0.
QList<SeasonEntry> seasonEntriesOf(const QList<Season> &seasons, const QList<Episode> &episodes);
// The episodes of the season, in the given order.
QList<Episode> episodesOfSeason(const QList<Episode> &episodes, qint64 number);
// The user's last choice, else the requested season, else the target's
// season, each when an entry has it; else the first regular season, else
// the first entry; none without entries.
std::optional<qint64> pickSelectedSeason(const QList<SeasonEntry> &entries, std::optional<qint64> chosen,
                                         std::optional<qint64> requested, const std::optional<WatchTarget> &target);
// The row of season `number` in the strip of `entries`; the first without it.
int seasonRowOf(const QList<SeasonEntry> &entries, std::optional<qint64> number);
// What the main button plays, from episodes in the playable order.
std::optional<WatchTarget> pickWatchTarget(const QList<Episode> &episodes, const EpisodeProgressMap &progress);

// "S1 E2"; "SP" for season 0; no episode part for an episode number below 1.
QString episodeLabel(qint64 season, qint64 episode);
// The label, then " · " and the trimmed title when there is one.
QString episodeEntryLabel(const Episode &episode);
// Seasons 0 and above, by season, episode, id and then the given order.
QList<Episode> sortEpisodesForPlayback(QList<Episode> episodes);

} // namespace torvel
