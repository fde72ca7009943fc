/*
 * Follows one request from begin to finish and decides when its position is worth writing. Engine
 * snapshots only update the fields; the repeating timer and finish do the writing of progress,
 * while a live channel is recorded straight from a snapshot. Until playback has been seen, and
 * until an asked start has been reached, the timer writes nothing, so an early position near zero
 * cannot replace the saved one.
 */
#include "player/watch_progress_tracker.h"

namespace torvel {

namespace {
// Serves twice: as the largest start that is ignored, and as how far short of the start a position
// may be and still count as having reached it.
constexpr Duration kStartSlack = std::chrono::seconds(2);
} // namespace

WatchProgressTracker::WatchProgressTracker(std::shared_ptr<HistoryRecorder> recorder, std::shared_ptr<TimerClock> clock,
                                           QObject *parent)
    : QObject(parent), recorder_(std::move(recorder)), clock_(std::move(clock))
{}

void WatchProgressTracker::reset()
{
    saveTimer_.reset();
    request_.reset();
    playingSeen_ = false;
    liveRecorded_ = false;
    lastState_ = PlayerState::idle;
    position_ = Duration(0);
    duration_.reset();
    durationGuessed_ = false;
    lastSaved_.reset();
    pendingStart_.reset();
}

void WatchProgressTracker::begin(PlayRequestPtr request, std::optional<Duration> start)
{
    // Must come before the new request is stored, because it clears that field along with all that
    // the previous item left.
    reset();
    request_ = std::move(request);
    if (start && *start > kStartSlack)
        pendingStart_ = start;
    if (isResumable(request_->media)) {
        saveTimer_ = clock_->createTimer(true);
        connect(saveTimer_.get(), &ClockTimer::timeout, this, &WatchProgressTracker::onSaveTick);
        saveTimer_->start(kSaveInterval);
    }
}

void WatchProgressTracker::takeOver(PlayRequestPtr request)
{
    // Position, timer and flags stay as they are. Without a tracked request the call does nothing,
    // so it cannot start tracking.
    if (request_)
        request_ = std::move(request);
}

void WatchProgressTracker::onEngineSnapshot(const PlayerEngineSnapshot &snapshot)
{
    if (!request_)
        return;
    const PlayableMedia &media = request_->media;
    lastState_ = snapshot.state;
    if (snapshot.state == PlayerState::playing)
        playingSeen_ = true;
    if (isLiveWithoutCatchup(media) && !media->drm && playingSeen_ && !liveRecorded_) {
        // Set before the call, so that later snapshots of the same request do not record the
        // channel again.
        liveRecorded_ = true;
        recorder_->recordLive(media); // not awaited; it never fails
    }
    if (!isResumable(media))
        return;
    const bool moving = snapshot.state == PlayerState::playing || snapshot.state == PlayerState::paused ||
                        snapshot.state == PlayerState::buffering;
    if (moving && playingSeen_) {
        position_ = std::max(snapshot.position, Duration(0));
        // With a start of 600 s, the first position of 598 s or more clears it and lets the timer
        // write.
        if (pendingStart_ && position_ + kStartSlack >= *pendingStart_)
            pendingStart_.reset();
    }
    // A guessed length is no length to keep: the provider's, or none, is
    // stored until the end shows the real one.
    durationGuessed_ = snapshot.durationEstimated;
    // Drops an earlier real length too. A snapshot that has no length and no guess leaves the
    // known one in place.
    if (durationGuessed_)
        duration_.reset();
    else if (snapshot.duration && snapshot.duration->count() > 0)
        duration_ = snapshot.duration;
}

void WatchProgressTracker::onSaveTick()
{
    // The comparison with the last written position spares repeated writes while the item is
    // paused.
    if (request_ && playingSeen_ && !pendingStart_ &&
        (lastState_ == PlayerState::playing || lastState_ == PlayerState::paused) && lastSaved_ != position_)
        writeProgress(request_->media); // runs on its own
}

QCoro::Task<void> WatchProgressTracker::writeProgress(PlayableMedia media)
{
    // Marked before the recorder is awaited, so the next tick compares with this position even if
    // the write is still under way.
    lastSaved_ = position_;
    const std::optional<Duration> duration = duration_ ? duration_ : media->durationHint;
    auto recorder = recorder_; // the answer is not used; the tracker may be gone by then
    co_await recorder->recordProgress(std::move(media), duration, position_);
}

QCoro::Task<void> WatchProgressTracker::finish(bool completed)
{
    // Takes the request out of the tracker first: snapshots, ticks and a second finish that come
    // during the write find none and do nothing.
    const PlayRequestPtr request = std::move(request_);
    request_.reset();
    saveTimer_.reset();
    if (!request || !isResumable(request->media) || !playingSeen_)
        co_return;
    // Completion is tested before the pending start, so an item that ended is written even if its
    // asked start was never seen.
    if (completed) {
        if (duration_)
            position_ = *duration_;
        else if (durationGuessed_)
            duration_ = position_; // the end reached is the real length
    } else if (pendingStart_) {
        co_return; // never reached the asked start: the saved position stays
    }
    co_await writeProgress(request->media);
}

} // namespace torvel
