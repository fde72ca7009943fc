#pragma once
// The player page's key map: one key event and the page's situation become
// one action, with no side effects. The page carries the action out
// (PlayerPage); QML only forwards the keys.

#include "frame/device_profile.h"
#include "frame/enum_table.h"
#include "ui/focus/key_vocabulary.h"

#include <chrono>

namespace torvel {

enum class PlayerKeyCommand {
    none,
    panel,
    back,
    togglePlayPause,
    play,
    pause,
    stop,
    seek,
    channelStep,
    next,
    previous,
    digit,
    lastChannel,
    options,
    toggleFullScreen,
    toggleMute,
    volume,
    left,
    right,
    up,
    down,
    cycleSubtitles,
    cycleAudio
};
TORVEL_ENUM_TABLE(PlayerKeyCommand, {none, u"none"}, {panel, u"panel"}, {back, u"back"},
                  {togglePlayPause, u"togglePlayPause"}, {play, u"play"}, {pause, u"pause"}, {stop, u"stop"},
                  {seek, u"seek"}, {channelStep, u"channelStep"}, {next, u"next"}, {previous, u"previous"},
                  {digit, u"digit"}, {lastChannel, u"lastChannel"}, {options, u"options"},
                  {toggleFullScreen, u"toggleFullScreen"}, {toggleMute, u"toggleMute"}, {volume, u"volume"},
                  {left, u"left"}, {right, u"right"}, {up, u"up"}, {down, u"down"}, {cycleSubtitles, u"cycleSubtitles"},
                  {cycleAudio, u"cycleAudio"});

// `amount`: +1 or -1 for seek, channelStep and volume, the digit for digit,
// 0 otherwise.
struct PlayerKeyAction {
    PlayerKeyCommand command = PlayerKeyCommand::none;
    int amount = 0;
    bool operator==(const PlayerKeyAction &) const = default;
};

// What the page knows when a key arrives.
struct PlayerKeySituation {
    bool panelOpen = false;
    FormFactor formFactor = FormFactor::desktop;
    // Tab navigation is under way and the focus is on the controls (or
    // playback is down, the controls are pinned, the focus is on a notice).
    bool controlsFocused = false;
    // The controls are shown and not passive, or playback is down, or they
    // are pinned, or the focus is on a notice.
    bool controlsEngaged = false;
    bool seekFocused = false;
};

PlayerKeyAction mapKeyToPlayerAction(const KeyInput &input, const PlayerKeySituation &situation);

// The key-seek acceleration: the press and the first four repeats seek one
// step, then twice from the fifth repeat, four times from the tenth and
// eight times from the twentieth. A release, or another key, starts again.
class SeekRepeatTracker {
public:
    // The step for this event (zero for a release).
    std::chrono::seconds stepFor(const KeyInput &input, std::chrono::seconds step);
    void reset()
    {
        lastKey_ = 0;
        repeats_ = 0;
    }
    int repeats() const { return repeats_; }

private:
    int lastKey_ = 0;
    int repeats_ = 0;
};

// Keys whose release ends a key seek.
bool isSeekKey(int key);

} // namespace torvel
