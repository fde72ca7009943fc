#pragma once
// Plays the episodes of one series: builds an episode's media and the hooks
// that go with it (the next and previous episode, the caption under the
// player's title and the episodes side panel) and hands both to the player
// controller. The hooks hold the launcher, so they keep working for as long
// as the player keeps the request; the launcher holds the controller only
// weakly (the controller keeps the request that keeps the launcher).
//
//   auto launcher = EpisodeLauncher::create({.episodes = details.episodes, .playlistId = 1,
//                                            .series = details.series, .seriesKey = key}, services);
//   co_await launcher->play(episode, resumeAt, PlayerPresentation::fullScreen);

#include "data/catalog_values.h"
#include "data/history_reads.h"
#include "player/play_request.h"
#include "player/player_controller.h"
#include "ui/library/episode_rules.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

class ProviderContainer;

struct EpisodeLauncherServices {
    std::weak_ptr<PlayerController> controller;
    // The saved history entry of an episode (playlist id, item key text),
    // read when a neighbour is opened; none: neighbours start at the beginning.
    std::function<QCoro::Task<std::optional<HistoryEntry>>(qint64 playlistId, QString itemKey)> historyEntry;
    // The series' episode progress (playlist id, series key text), again
    // whenever it changes; none: the panel shows no marks.
    std::function<QCoro::AsyncGenerator<EpisodeProgressMap>(qint64 playlistId, QString seriesKey)> watchProgress;
    // The address of an episode stored without one (an Xtream episode
    // gets it from the login at start); raises RepoUnavailable. None: such
    // an episode is not found.
    std::function<QCoro::Task<Episode>(Episode episode)> resolveAddress;
    // A start from the player (next, previous, the panel) failed; the
    // failure is logged by the player as well. None: only logged.
    std::function<void(std::exception_ptr failure)> startFailed;
    // The player took `episode`: the first one and each one opened from the
    // player after it. None: nobody is told.
    std::function<void(const Episode &episode)> opened;
};

// The application's services: the container's history, for Xtream
// playlists the pooled login, and a failed start from the player told for
// 4 s by the container's snackbar in the language `l10n` gives then.
EpisodeLauncherServices episodeLauncherServices(ProviderContainer &container,
                                                std::weak_ptr<PlayerController> controller,
                                                std::function<const AppLocalizations &()> l10n);

// What a failed start says: "Sign-in details need attention" for a refused
// or missing login, "Provider did not answer" for the network, else "Could
// not start playback".
QString episodeStartFailureText(const AppLocalizations &l10n, std::exception_ptr failure);

class EpisodeLauncher : public std::enable_shared_from_this<EpisodeLauncher> {
public:
    struct Setup {
        QList<Episode> episodes; // any order
        qint64 playlistId = 0;
        std::optional<Series> series;
        ItemKey seriesKey = ItemKey::fromValidText(QString());
        std::optional<QString> fallbackTitle;
    };
    static std::shared_ptr<EpisodeLauncher> create(Setup setup, EpisodeLauncherServices services);

    // In the playable order.
    const QList<Episode> &episodes() const { return episodes_; }
    qint64 playlistId() const { return playlistId_; }
    const std::optional<Series> &series() const { return series_; }
    const ItemKey &seriesKey() const { return seriesKey_; }
    // The series' name, else the fallback title, else empty; trimmed.
    QString seriesTitle() const;
    const EpisodeLauncherServices &services() const { return services_; }

    // The episode's media, starting at `resume`; RepoUnavailable notFound
    // without a stream address.
    PlayableMedia mediaFor(const Episode &episode, Micros resume) const;
    // Next, previous, the caption and the episodes panel of the episode.
    PlaybackHooks hooksFor(const Episode &episode) const;
    // The episode after or before `episode` in the playable order (a second
    // entry of the same key is skipped going forward).
    std::optional<Episode> nextOf(const Episode &episode) const;
    std::optional<Episode> previousOf(const Episode &episode) const;
    // Builds the media and the hooks and opens them; the controller's result
    // and errors pass through. An episode without an address takes it from
    // resolveAddress first.
    QCoro::Task<OpenResult> play(Episode episode, Micros resume,
                                 PlayerPresentation presentation = PlayerPresentation::keep) const;
    // Where a neighbour opens: episodeResumePosition of its history entry,
    // read now (zero without one).
    QCoro::Task<Micros> neighbourResume(Episode episode) const;
    // Opens the neighbour from there, keeping the presentation.
    QCoro::Task<void> playNeighbour(Episode episode) const;
    // Plays a row chosen in the panel from `resume`, keeping the presentation.
    QCoro::Task<void> playFromPanel(Episode episode, Micros resume) const;

private:
    EpisodeLauncher(Setup setup, EpisodeLauncherServices services);
    std::optional<qsizetype> indexOf(const Episode &episode) const;
    HookItem neighbourItem(const Episode &episode) const;

    QList<Episode> episodes_;
    qint64 playlistId_ = 0;
    std::optional<Series> series_;
    ItemKey seriesKey_;
    std::optional<QString> fallbackTitle_;
    EpisodeLauncherServices services_;
};

// The saved progress of a history entry, as the progress watch gives it.
EpisodeProgress episodeProgressOf(const HistoryEntry &entry);

} // namespace torvel
