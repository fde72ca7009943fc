#pragma once
// Writes the watch history of what plays: the position reached by movies and
// episodes (every 10 s while playing or paused, and at the end) and one
// record of a live channel once it has played. The length stored is the
// engine's, or the provider's when the engine has none or only guesses it
// (a stream read in order); at the end of a guessed one, the position reached.

#include "data/history_reads.h"
#include "frame/timer_clock.h"
#include "player/play_request.h"
#include "player/player_engine.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace torvel {

class WatchProgressTracker : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveInterval{10000};

    WatchProgressTracker(std::shared_ptr<HistoryRecorder> recorder, std::shared_ptr<TimerClock> clock,
                         QObject *parent = nullptr);

    // Starts tracking a request that the engine opens at `start`; a start
    // of 2 s or less counts as none.
    void begin(PlayRequestPtr request, std::optional<Duration> start);
    // The same media with new hooks: tracking goes on with it.
    void takeOver(PlayRequestPtr request);
    // Every engine snapshot of the tracked item.
    void onEngineSnapshot(const PlayerEngineSnapshot &snapshot);
    // The end of the tracked request; writes the last position unless the
    // asked start was never reached. `completed` records the whole duration.
    QCoro::Task<void> finish(bool completed);
    // Forgets everything without writing.
    void reset();

    const PlayRequestPtr &request() const { return request_; }

private:
    void onSaveTick();
    QCoro::Task<void> writeProgress(PlayableMedia media);

    std::shared_ptr<HistoryRecorder> recorder_;
    std::shared_ptr<TimerClock> clock_;
    PlayRequestPtr request_;
    std::unique_ptr<ClockTimer> saveTimer_;
    bool playingSeen_ = false;
    bool liveRecorded_ = false;
    PlayerState lastState_ = PlayerState::idle;
    Duration position_{0};
    std::optional<Duration> duration_;
    // The engine only guesses the length (a stream read in order).
    bool durationGuessed_ = false;
    std::optional<Duration> lastSaved_;
    std::optional<Duration> pendingStart_;
};

} // namespace torvel
