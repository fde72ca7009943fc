#pragma once
// The only way the screens control playback. Every change of the playing
// item runs on one chain, one after another; the controller decides where
// playback starts (resume), publishes what the player screen shows, keeps the
// user's track, volume and mute choices across reopens, has the watch
// progress recorded, keeps the screen awake while playing and stops playback
// that nothing shows any more.

#include "frame/async/screen_scope.h"
#include "frame/async/serial_gate.h"
#include "frame/settings/settings_store.h"
#include "player/play_request.h"
#include "player/player_engine.h"
#include "player/player_log.h"
#include "player/player_presence.h"
#include "player/resume_decision.h"
#include "player/sleep_timer.h"
#include "player/stream_stats.h"
#include "player/transport_action_sink.h"
#include "player/watch_progress_tracker.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

enum class OpenResult { opened, alreadyPlaying, refusedDrm };
TORVEL_ENUM_TABLE(OpenResult, {opened, u"opened"}, {alreadyPlaying, u"alreadyPlaying"}, {refusedDrm, u"refusedDrm"});
enum class PlaybackEnd { completed, stopped, failed };
TORVEL_ENUM_TABLE(PlaybackEnd, {completed, u"completed"}, {stopped, u"stopped"}, {failed, u"failed"});
// What open does with the player page: preview leaves it, fullScreen opens
// it, keep leaves the page as it is.
enum class PlayerPresentation { preview, fullScreen, keep };
TORVEL_ENUM_TABLE(PlayerPresentation, {preview, u"preview"}, {fullScreen, u"fullScreen"}, {keep, u"keep"});
// startPositionUnavailable: the stream cannot start at the asked place (it
// cannot be sought), so it plays from its beginning.
enum class PlayerExtraNotice { bitmapSubsInPerformance, seekFailed, startPositionUnavailable };
TORVEL_ENUM_TABLE(PlayerExtraNotice, {bitmapSubsInPerformance, u"bitmapSubsInPerformance"}, {seekFailed, u"seekFailed"},
                  {startPositionUnavailable, u"startPositionUnavailable"});

struct PlayerSnapshot {
    PlayerState state = PlayerState::idle;
    std::optional<PlayableMedia> media;
    Duration position{0};
    std::optional<Duration> duration;
    bool fullScreen = false;
    std::optional<PlayerFailure> failure;
    bool operator==(const PlayerSnapshot &) const = default;
    // "PlayerSnapshot(playing, Title, 0:00:05.000000 / 0:01:40.000000, full screen)".
    QString toString() const;
};
inline size_t qHash(const PlayerSnapshot &v, size_t seed = 0)
{
    return value::hashFields(seed, v.state, v.media, v.position, v.duration, v.fullScreen, v.failure);
}

struct ResumePrompt {
    Duration position{0};
    std::optional<QString> title;
    bool operator==(const ResumePrompt &) const = default;
};

struct PlayerTracks {
    QList<PlayerTrack> audio;
    QList<PlayerTrack> subtitles;
    std::optional<QString> selectedAudio;
    std::optional<QString> selectedSubtitle; // a track id, or "no" for subtitles off
    bool operator==(const PlayerTracks &) const = default;
};
inline size_t qHash(const PlayerTracks &v, size_t seed = 0)
{
    return value::hashFields(seed, v.audio, v.subtitles, v.selectedAudio, v.selectedSubtitle);
}

// The selected subtitle track of the lists; none for none or "no".
std::optional<PlayerTrack> selectedSubtitleTrack(const PlayerTracks &tracks);

class PlayerController : public QObject {
    Q_OBJECT
public:
    // Pushes the player page and completes when that page has been closed.
    using PlayerPageOpener = std::function<QCoro::Task<void>()>;
    using MaxConnectionsLookup = std::function<QCoro::Task<std::optional<int>>(qint64 playlistId)>;
    // The playlist's user name and password, which every line and failure
    // text of its playback masks.
    using PlaylistSecretsLookup = std::function<QCoro::Task<QStringList>(qint64 playlistId)>;
    // The Xtream login of the playlist, which the address that plays gets
    // back (`addressWithLogin`); none for other playlists.
    using StreamLoginLookup = std::function<QCoro::Task<std::optional<StreamLogin>>(qint64 playlistId)>;
    // Runs the call after the next frame has been drawn.
    using FrameScheduler = std::function<void(std::function<void()>)>;

    struct Dependencies {
        std::shared_ptr<PlayerEngine> engine;
        std::shared_ptr<SettingsStore> settings;
        std::shared_ptr<VideoSlotRegistry> videoSlots;
        std::shared_ptr<TransportActionSink> transport;
        MaxConnectionsLookup maxConnections;                       // none: no limit known
        PlaylistSecretsLookup playlistSecrets;                     // none: the pattern rules only
        StreamLoginLookup streamLogin;                             // none: addresses play as given
        std::shared_ptr<TimerClock> clock;                         // none: system time
        std::shared_ptr<ScreenWakeLock> wakeLock;                  // optional
        std::shared_ptr<PictureInPictureService> pictureInPicture; // optional
        std::shared_ptr<HistoryRecorder> history;                  // none: nothing is recorded
        std::shared_ptr<SubtitleStyleState> subtitleStyle;         // optional; set at every open
        PlayerPageOpener openPlayerPage;                           // none: the page cannot be opened
        FrameScheduler afterNextFrame;                             // none: the video slots' frames
        // An Android phone (fixed at creation): the only device that is asked
        // whether picture in picture is available.
        bool androidPhone = false;
    };

    explicit PlayerController(Dependencies deps, QObject *parent = nullptr);
    ~PlayerController() override;

    QCoro::Task<OpenResult> open(PlayRequestPtr request, PlayerPresentation presentation = PlayerPresentation::keep);
    QCoro::Task<void> stop();
    QCoro::Task<void> play();
    QCoro::Task<void> pause();
    QCoro::Task<void> togglePlayPause();
    void handleKeyAction(TransportAction action);
    QCoro::Task<void> seekBy(Duration amount);
    QCoro::Task<void> seekTo(Duration target);
    // true resumes at the offered position, false starts over.
    QCoro::Task<void> answerResume(bool resume);
    QCoro::Task<void> selectAudioTrack(QString id);
    QCoro::Task<void> selectSubtitleTrack(QString id);
    QCoro::Task<void> setVolume(int value);
    QCoro::Task<void> toggleMute();
    // Five up or down, through setVolume.
    QCoro::Task<void> volumeUp();
    QCoro::Task<void> volumeDown();
    // The choice shows at once; the engine then applies it. Only the audio
    // output is stored as a setting; speed and picture size last for the item.
    QCoro::Task<void> setAudioOutput(AudioOutput output);
    QCoro::Task<void> setAspectMode(AspectMode mode);
    // Clamped to 0.25..4; ignored without a request, for a live channel
    // without catch-up and for a number that is not finite.
    QCoro::Task<void> setSpeed(double speed);
    // Opens the current request again with its hooks; a film or an episode
    // goes on from where it stopped.
    QCoro::Task<void> retry();
    void clearExtraNotice();
    // One decoding level down (stored as the setting) and the engine's
    // notice cleared.
    QCoro::Task<void> applyDecoderModeChange();
    // One sample of the stream information: the engine's properties read
    // one after another (none without a player or a request).
    QCoro::Task<StreamStats> readStreamStats();
    void replaceHooks(PlaybackHooks hooks);
    // Starts the sleep timer anew; 0 switches it off.
    void setSleepTimer(int minutes);
    // The answer to the sleep-ended notice: true goes on watching, false
    // stops and leaves the player page.
    QCoro::Task<void> resolveSleepPrompt(bool continueWatching);
    QCoro::Task<void> leavePlayerPage();
    // Opens the player page unless it shows (or is being opened) already.
    QCoro::Task<void> openPlayerRoute();
    QCoro::Task<void> applyPresentation(PlayerPresentation presentation);
    // Ends every listening and timer; the engine keeps playing. Once only.
    void dispose();
    // Whether the player page may offer picture in picture: false at once,
    // asking no channel, unless on an Android phone and not disposed; there,
    // what the picture-in-picture service answers. Never throws.
    QCoro::Task<bool> isPictureInPictureAvailable();

    // The per-open options the engine adds to every open of the media.
    OptionList buildOpenOptions(const PlayableMedia &media);

    // Observable values; each signal fires only when the value changed.
    const PlayerSnapshot &snapshot() const { return snapshot_; }
    int volume() const { return volume_; }
    bool muted() const { return muted_; }
    const PlayerTracks &tracks() const { return tracks_; }
    double speed() const { return speed_; }
    AspectMode aspect() const { return aspect_; }
    AudioOutput audioOutput() const { return audioOutput_; }
    const std::optional<ResumePrompt> &resumePrompt() const { return resumePrompt_; }
    const std::optional<PlayerExtraNotice> &extraNotice() const { return extraNotice_; }
    const PlayRequestPtr &endedRequest() const { return endedRequest_; }
    SleepTimer *sleepTimer() const { return sleepTimer_.get(); }
    bool sleepEnded() const { return sleepEnded_; }

    PlayerEngine *engine() const { return engine_.get(); }
    const PlayRequestPtr &currentRequest() const { return current_; }
    bool isDisposed() const { return scope_.disposed(); }

signals:
    void snapshotChanged();
    void volumeChanged();
    void mutedChanged();
    void tracksChanged();
    void speedChanged();
    void aspectChanged();
    void audioOutputChanged();
    void resumePromptChanged();
    void extraNoticeChanged();
    void endedRequestChanged();
    void sleepEndedChanged();

private:
    QCoro::Task<OpenResult> openEngine(PlayRequestPtr request, std::optional<Duration> start);
    QCoro::Task<void> reportEnd(PlaybackEnd end);
    ResumeDecision resumeDecisionFor(const PlayableMedia &media, const std::optional<HistoryEntry> &saved) const;
    void applyOpenSettings(const PlayableMedia &media);
    void clearSeekTarget();
    void clearPrompt();
    void onEngineSnapshot(const PlayerEngineSnapshot &engineSnapshot);
    void onBackendEvent(const BackendEvent &event);
    void subtitleVisibilityStep();
    void reapplyVolume();
    void publishSnapshot();
    void keepAwakeStep();
    void presenceReaction();
    void schedulePresenceCheck();
    void presenceCheck();
    void pagePushCompleted(int pushCount);
    QCoro::Task<void> followPlayerPage(int pushCount);
    QCoro::Task<void> stopVia(ScreenScope::Token alive);
    // False when the engine refused or did not answer.
    // The aspect value and the view's fit in the subtitle style, at once.
    void showAspect(AspectMode mode);
    QCoro::Task<bool> writeProperty(QString name, QString value);
    QCoro::Task<std::optional<QString>> readProperty(QString name);
    bool isOurs(const PlayerEngineSnapshot &s) const;
    void sleepExpired();
    void clearSleepEnded();
    void scheduleRebuild(Duration target);
    void cancelRebuild();
    QCoro::Task<void> rebuild();
    QCoro::Task<void> reopenRebuilt(PlayableMedia from, PlayableMedia rebuilt, Duration target);

    template <typename T, typename Signal>
    void assign(T &field, T value, Signal signal)
    {
        if (field == value)
            return;
        field = std::move(value);
        emit(this->*signal)();
    }

    Dependencies deps_;
    std::shared_ptr<PlayerEngine> engine_;
    std::shared_ptr<TimerClock> clock_;
    WatchProgressTracker tracker_;
    SerialGate chain_;
    ScreenScope scope_; // its connections, and the token every late result checks
    int transportToken_ = 0;

    // Observable values.
    PlayerSnapshot snapshot_;
    int volume_ = 100;
    bool muted_ = false;
    PlayerTracks tracks_;
    double speed_ = 1.0;
    AspectMode aspect_ = AspectMode::fit;
    AudioOutput audioOutput_ = AudioOutput::normal;
    std::optional<ResumePrompt> resumePrompt_;
    std::optional<PlayerExtraNotice> extraNotice_;
    PlayRequestPtr endedRequest_;
    bool sleepEnded_ = false;

    // Working state.
    int volumeGeneration_ = -1;
    PlayRequestPtr current_;
    int openGeneration_ = 0;
    PlayerPresentation pendingPresentation_ = PlayerPresentation::keep;
    bool endReported_ = true;
    bool activeSeen_ = false;
    bool awaitingPlayerPage_ = false;
    bool pagePushInFlight_ = false;
    int pagePushCount_ = 0;
    bool leavePending_ = false;
    bool presenceCheckScheduled_ = false;
    bool orphanSeenOnce_ = false;
    std::optional<Duration> seekTarget_;
    int seekMismatches_ = 0;
    Duration lastEnginePosition_{0};
    PlayRequestPtr promptRequest_;
    std::optional<int> maxConnections_;
    std::optional<StreamLogin> streamLogin_; // of the current item's playlist
    // The secrets of the current request's playlist, and of the one before:
    // its player may still write a line while it stops.
    std::unique_ptr<PlaybackSecretScope> secretScope_;
    std::unique_ptr<PlaybackSecretScope> previousSecretScope_;
    std::optional<QString> audioOverride_;
    std::optional<QString> subtitleOverride_;
    std::optional<QString> lastSubtitleVisibility_;
    bool keepAwakeOn_ = false;
    std::unique_ptr<SleepTimer> sleepTimer_;
    std::unique_ptr<ClockTimer> sleepStopTimer_; // 60 s after the end without an answer
    // The catch-up rebuild: seeks within 700 ms of each other are merged.
    std::unique_ptr<ClockTimer> rebuildTimer_;
    std::optional<Duration> rebuildTarget_;
    bool rebuilding_ = false;
    bool rebuildAgain_ = false;
};

} // namespace torvel
