#pragma once
// What the player page needs of playback, and the player controller as the
// page sees it.

#include "player/player_controller.h"
#include "player/stream_stats.h"

#include <QObject>

#include <memory>
#include <optional>

namespace torvel {

// What the page needs of playback. The application's is the player
// controller (controllerPlayback); tests give their own.
class PlayerScreenPlayback : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual PlayerSnapshot snapshot() const = 0;
    virtual PlayRequestPtr currentRequest() const = 0;
    // The engine's word on a picture; none while unknown.
    virtual std::optional<bool> hasVideo() const = 0;
    virtual int volume() const = 0;
    virtual bool muted() const = 0;
    virtual bool resumePromptStands() const = 0;
    virtual bool sleepPaused() const = 0;
    virtual PlayerTracks tracks() const = 0;
    // The request that played to its end, if the last one did.
    virtual PlayRequestPtr endedRequest() const = 0;

    virtual void togglePlayPause() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops, then leaves the player page.
    virtual void stopAndLeave() = 0;
    virtual void seekBy(Duration amount) = 0;
    virtual void seekTo(Duration target) = 0;
    virtual void setVolume(int value) = 0;
    virtual void toggleMute() = 0;
    virtual void selectAudioTrack(const QString &id) = 0;
    // A subtitle track's id, or "no" for none.
    virtual void selectSubtitleTrack(const QString &id) = 0;
    virtual void keepWatchingAfterSleep() = 0;
    // Gives up the full-screen presentation: the controller closes the page.
    virtual void leavePlayerPage() = 0;

    // The prompts, notices and options; a playback without them has none.
    virtual std::optional<ResumePrompt> resumePrompt() const { return std::nullopt; }
    virtual std::optional<PlayerExtraNotice> extraNotice() const { return std::nullopt; }
    virtual std::optional<EngineNotice> decoderNotice() const { return std::nullopt; }
    // Reconnects, the account's connection limit, the picture size and the decoder.
    virtual PlayerEngineSnapshot engineSnapshot() const { return {}; }
    virtual double speed() const { return 1.0; }
    virtual AspectMode aspect() const { return AspectMode::fit; }
    virtual AudioOutput audioOutput() const { return AudioOutput::normal; }
    virtual SleepTimerState sleepState() const { return {}; }
    virtual void answerResume(bool /*resume*/) {}
    virtual void stopAfterSleep() {}
    virtual void retry() {}
    virtual void clearExtraNotice() {}
    virtual void applyDecoderModeChange() {}
    virtual void dismissDecoderNotice() {}
    virtual void setSpeed(double /*speed*/) {}
    virtual void setAspectMode(AspectMode /*mode*/) {}
    virtual void setAudioOutput(AudioOutput /*output*/) {}
    virtual void setSleepTimer(int /*minutes*/) {}
    virtual QCoro::Task<StreamStats> readStreamStats();

signals:
    // The snapshot, the current request or the engine's picture flag.
    void snapshotChanged();
    void pinSourcesChanged();
    void endedRequestChanged();
    void volumeChanged();
    // Tracks, speed, aspect, audio output or the sleep timer.
    void optionsChanged();
    void extraNoticeChanged();
    void decoderNoticeChanged();
    // Reconnects, size or decoder of the engine's snapshot.
    void engineChanged();
};

std::shared_ptr<PlayerScreenPlayback> controllerPlayback(std::shared_ptr<PlayerController> controller);

} // namespace torvel
