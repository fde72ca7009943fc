/*
 * An adapter that lets the player page drive a shared PlayerController through the
 * PlayerScreenPlayback interface. Calls are forwarded as they come and getters read the
 * controller, its engine or its sleep timer at that moment, so no playback state is kept here. The
 * constructor relays the signals of those three objects as the page's smaller set; a signal
 * carries no value, and the page reads the getters again. Engine snapshots pass through two
 * filters, so that an unchanged picture flag or unchanged engine facts raise nothing. The factory
 * at the end hands the adapter out with a deferred deletion.
 */
#include "ui/player/player_screen_playback.h"

namespace torvel {

namespace {

// The player controller as the page sees it.
class ControllerPlayback : public PlayerScreenPlayback {
public:
    explicit ControllerPlayback(std::shared_ptr<PlayerController> c) : c_(std::move(c))
    {
        connect(c_.get(), &PlayerController::snapshotChanged, this, &PlayerScreenPlayback::snapshotChanged);
        // The resume prompt and the sleep end share one signal; a listener has to read both
        // resumePromptStands() and sleepPaused() to learn which moved.
        connect(c_.get(), &PlayerController::resumePromptChanged, this, &PlayerScreenPlayback::pinSourcesChanged);
        connect(c_.get(), &PlayerController::sleepEndedChanged, this, &PlayerScreenPlayback::pinSourcesChanged);
        connect(c_.get(), &PlayerController::endedRequestChanged, this, &PlayerScreenPlayback::endedRequestChanged);
        connect(c_.get(), &PlayerController::volumeChanged, this, &PlayerScreenPlayback::volumeChanged);
        // Muting is announced as a volume change too, so a listener reads volume() and muted()
        // together.
        connect(c_.get(), &PlayerController::mutedChanged, this, &PlayerScreenPlayback::volumeChanged);
        if (auto *engine = c_->engine())
            connect(engine, &PlayerEngine::snapshotChanged, this,
                    [this, last = std::optional<std::optional<bool>>()](const PlayerEngineSnapshot &s) mutable {
                        // The outer optional means no snapshot seen yet, the inner one that the
                        // engine does not know. The first snapshot therefore passes even when its
                        // flag is unknown: unknown, unknown, true, true emits on the first and the
                        // third.
                        if (last && *last == s.hasVideo)
                            return;
                        last = s.hasVideo;
                        emit snapshotChanged();
                    });
        connectExtras();
    }
    void connectExtras()
    {
        PlayerController *c = c_.get();
        // One loop serves the four signals because their member pointers have the same type; a
        // signal with other parameters would not fit this list.
        for (auto signal : {&PlayerController::tracksChanged, &PlayerController::speedChanged,
                            &PlayerController::aspectChanged, &PlayerController::audioOutputChanged})
            connect(c, signal, this, &PlayerScreenPlayback::optionsChanged);
        if (SleepTimer *timer = c->sleepTimer())
            connect(timer, &SleepTimer::stateChanged, this, &PlayerScreenPlayback::optionsChanged);
        connect(c, &PlayerController::extraNoticeChanged, this, &PlayerScreenPlayback::extraNoticeChanged);
        if (PlayerEngine *engine = c->engine()) {
            connect(engine, &PlayerEngine::noticeChanged, this, &PlayerScreenPlayback::decoderNoticeChanged);
            connect(engine, &PlayerEngine::snapshotChanged, this,
                    [this, last = std::optional<EngineFacts>()](const PlayerEngineSnapshot &s) mutable {
                        // Filled by position, so the order must match the fields of EngineFacts.
                        // Width and height have the same type, and swapping them would still
                        // compile. A snapshot that differs in other fields alone compares equal
                        // and stops below.
                        const EngineFacts now{s.reconnect, s.maxConnections, s.videoWidth, s.videoHeight, s.mode};
                        if (last && *last == now)
                            return;
                        last = now;
                        emit engineChanged();
                    });
        }
    }
    PlayerSnapshot snapshot() const override { return c_->snapshot(); }
    PlayRequestPtr currentRequest() const override { return c_->currentRequest(); }
    std::optional<bool> hasVideo() const override
    {
        // Without an engine the picture counts as unknown, not as absent.
        return c_->engine() ? c_->engine()->snapshot().hasVideo : std::nullopt;
    }
    int volume() const override { return c_->volume(); }
    bool muted() const override { return c_->muted(); }
    bool resumePromptStands() const override { return c_->resumePrompt().has_value(); }
    bool sleepPaused() const override { return c_->sleepEnded(); }
    PlayerTracks tracks() const override { return c_->tracks(); }
    PlayRequestPtr endedRequest() const override { return c_->endedRequest(); }
    void togglePlayPause() override { c_->togglePlayPause(); }
    void play() override { c_->play(); }
    void pause() override { c_->pause(); }
    void stopAndLeave() override
    {
        // The controller is passed as a parameter, not captured: a coroutine keeps its parameters
        // in its own frame, while captures would die with this temporary lambda at the first
        // suspension. The controller thus outlives both awaits even if the adapter is deleted
        // meanwhile. Leaving waits until the stop has finished.
        [](std::shared_ptr<PlayerController> c) -> QCoro::Task<void> {
            co_await c->stop();
            co_await c->leavePlayerPage();
        }(c_);
    }
    void seekBy(Duration amount) override { c_->seekBy(amount); }
    void seekTo(Duration target) override { c_->seekTo(target); }
    void setVolume(int value) override { c_->setVolume(value); }
    void toggleMute() override { c_->toggleMute(); }
    void selectAudioTrack(const QString &id) override { c_->selectAudioTrack(id); }
    void selectSubtitleTrack(const QString &id) override { c_->selectSubtitleTrack(id); }
    // The same sleep prompt is resolved with true here and with false in stopAfterSleep().
    void keepWatchingAfterSleep() override { c_->resolveSleepPrompt(true); }
    void leavePlayerPage() override { c_->leavePlayerPage(); }
    std::optional<ResumePrompt> resumePrompt() const override { return c_->resumePrompt(); }
    std::optional<PlayerExtraNotice> extraNotice() const override { return c_->extraNotice(); }
    std::optional<EngineNotice> decoderNotice() const override
    {
        return c_->engine() ? c_->engine()->notice() : std::nullopt;
    }
    PlayerEngineSnapshot engineSnapshot() const override
    {
        return c_->engine() ? c_->engine()->snapshot() : PlayerEngineSnapshot{};
    }
    double speed() const override { return c_->speed(); }
    AspectMode aspect() const override { return c_->aspect(); }
    AudioOutput audioOutput() const override { return c_->audioOutput(); }
    SleepTimerState sleepState() const override
    {
        return c_->sleepTimer() ? c_->sleepTimer()->state() : SleepTimerState{};
    }
    void answerResume(bool resume) override { c_->answerResume(resume); }
    void stopAfterSleep() override { c_->resolveSleepPrompt(false); }
    void retry() override { c_->retry(); }
    void clearExtraNotice() override { c_->clearExtraNotice(); }
    void applyDecoderModeChange() override { c_->applyDecoderModeChange(); }
    void dismissDecoderNotice() override
    {
        if (c_->engine())
            c_->engine()->dismissNotice();
    }
    void setSpeed(double speed) override { c_->setSpeed(speed); }
    void setAspectMode(AspectMode mode) override { c_->setAspectMode(mode); }
    void setAudioOutput(AudioOutput output) override { c_->setAudioOutput(output); }
    void setSleepTimer(int minutes) override { c_->setSleepTimer(minutes); }
    QCoro::Task<StreamStats> readStreamStats() override { return c_->readStreamStats(); }

private:
    // The facts whose change raises engineChanged(). The defaulted comparison covers each field,
    // so a field added here joins the test and must also be filled in connectExtras().
    struct EngineFacts {
        int reconnect = 0;
        std::optional<int> maxConnections, width, height;
        DecoderMode mode = DecoderMode::automatic;
        bool operator==(const EngineFacts &) const = default;
    };
    std::shared_ptr<PlayerController> c_;
};

} // namespace

// The fallback for a playback with no reader of its own: the statistics come from engineSnapshot()
// alone, with an empty first argument. Nothing is awaited, so the task is complete when it is
// returned.
QCoro::Task<StreamStats> PlayerScreenPlayback::readStreamStats()
{
    const PlayerEngineSnapshot s = engineSnapshot();
    co_return parseStreamStats({}, s.mode, s.videoHeight, s.videoWidth);
}

std::shared_ptr<PlayerScreenPlayback> controllerPlayback(std::shared_ptr<PlayerController> controller)
{
    // The deleter posts the deletion to the event loop, so the last reference may be dropped
    // inside a handler of the object's own signals without destroying it mid-emission. The
    // adapter's hold on the controller ends at that later moment too.
    return std::shared_ptr<PlayerScreenPlayback>(new ControllerPlayback(std::move(controller)),
                                                 [](PlayerScreenPlayback *p) { p->deleteLater(); });
}

} // namespace torvel
