#pragma once
// A real engine over a real libmpv backend (null audio output), with every
// published snapshot and notice recorded.

#include "player/player_engine.h"
#include "player/support/test_media.h"

#include "support/run_task.h"
#include "support/temp_dir.h"

#include <memory>
#include <vector>

namespace torvel::test {

// Clips shared by the tests of one program, made once.
struct SharedClips {
    QString audio3s;     // 3 s, audio only
    QString audio1s;     // 1 s, audio only
    QString audio10s;    // 10 s, audio only
    QString twoTracks5s; // 5 s, video and two audio tracks (eng, fra)
    QString twoAudio3s;  // 3 s, two audio tracks (eng, fra), no video
    QString videoOnly3s; // 3 s, video without sound
    static const SharedClips &get();
};

class EngineHarness {
public:
    // Without a clock the engine runs on the system clock.
    explicit EngineHarness(PlayerDeviceFacts device = {}, std::shared_ptr<TimerClock> clock = {});
    ~EngineHarness();

    // Starts a new engine run over the same settings (as after a restart).
    void restart();

    PlayableMedia media(const QString &url, MediaKind kind = MediaKind::movie) const;
    bool waitForState(PlayerState state, std::chrono::milliseconds deadline = std::chrono::seconds(30));
    // Distinct states in the order they were published.
    std::vector<PlayerState> stateSequence() const;

    MemoryPlayerSettings settings;
    std::unique_ptr<MediaBackend> backend;
    std::unique_ptr<PlayerEngine> engine;
    std::vector<PlayerEngineSnapshot> snapshots;
    std::vector<std::optional<EngineNotice>> notices;
    std::vector<BackendEvent> events;

private:
    void build();
    void destroy();
    PlayerDeviceFacts device_;
    std::shared_ptr<TimerClock> clock_;
};

} // namespace torvel::test
