/*
 * Maps a key event and the page's state to one action through ordered checks, where the first
 * match wins: back, open panel, arrows, channel keys, then keys that ignore repeats, and last the
 * desktop letters. For a seek the map gives just a direction. SeekRepeatTracker supplies the
 * length of the step from its count of repeats, the one state kept here.
 */
#include "ui/player/player_key_map.h"

#include "ui/live/zapping.h"

namespace torvel {

namespace {

PlayerKeyAction keyAction(PlayerKeyCommand command, int amount = 0) { return {command, amount}; }

} // namespace

bool isSeekKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_AudioForward || key == Qt::Key_AudioRewind;
}

PlayerKeyAction mapKeyToPlayerAction(const KeyInput &input, const PlayerKeySituation &s)
{
    using C = PlayerKeyCommand;
    if (input.phase == KeyPhase::up)
        return keyAction(C::none);
    const int key = input.key;
    const bool desktop = s.formFactor == FormFactor::desktop;
    const bool tv = s.formFactor == FormFactor::tv;
    // Tested before the panel, so Escape and Back still give back while a panel is open.
    if (key == Qt::Key_Escape || key == Qt::Key_Back)
        return keyAction(C::back);
    if (s.panelOpen)
        return keyAction(C::panel);
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int sign = key == Qt::Key_Right ? 1 : -1;
        // With engaged controls that lack the focus, desktop arrows still seek, while on other
        // form factors they move left or right.
        const bool seeks = desktop ? (!s.controlsEngaged || !s.controlsFocused || s.seekFocused)
                                   : (!s.controlsEngaged || s.seekFocused);
        if (seeks)
            return keyAction(C::seek, sign);
        return keyAction(key == Qt::Key_Right ? C::right : C::left);
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int sign = key == Qt::Key_Up ? 1 : -1;
        if (desktop)
            return keyAction(C::volume, sign);
        // Up and Down change the channel just on a TV whose controls are not engaged; otherwise
        // they move the focus command up or down.
        if (!tv || s.controlsEngaged)
            return keyAction(key == Qt::Key_Up ? C::up : C::down);
        return keyAction(C::channelStep, sign);
    }
    if (key == Qt::Key_ChannelUp || key == Qt::Key_PageUp)
        return keyAction(C::channelStep, 1);
    if (key == Qt::Key_ChannelDown || key == Qt::Key_PageDown)
        return keyAction(C::channelStep, -1);
    // Keys below act once per press, so holding Space toggles playback once. Left and Right were
    // handled above and do repeat.
    if (input.phase == KeyPhase::repeat)
        return keyAction(C::none);
    if (const auto digit = digitOfKey(key))
        return keyAction(C::digit, *digit);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
    case Qt::Key_MediaTogglePlayPause: return keyAction(C::togglePlayPause);
    case Qt::Key_MediaPlay: return keyAction(C::play);
    case Qt::Key_MediaPause: return keyAction(C::pause);
    case Qt::Key_MediaStop: return keyAction(C::stop);
    case Qt::Key_AudioForward: return keyAction(C::seek, 1);
    case Qt::Key_AudioRewind: return keyAction(C::seek, -1);
    case Qt::Key_MediaNext: return keyAction(C::next);
    case Qt::Key_MediaPrevious: return keyAction(C::previous);
    case Qt::Key_MediaLast: return keyAction(C::lastChannel);
    case Qt::Key_Menu: return keyAction(C::options);
    case Qt::Key_F:
    case Qt::Key_F11: return keyAction(C::toggleFullScreen);
    case Qt::Key_M: return keyAction(C::toggleMute);
    default: break;
    }
    if (!desktop)
        return keyAction(C::none);
    switch (key) {
    case Qt::Key_L: return keyAction(C::lastChannel);
    case Qt::Key_S: return keyAction(C::cycleSubtitles);
    case Qt::Key_A: return keyAction(C::cycleAudio);
    case Qt::Key_O: return keyAction(C::options);
    default: return keyAction(C::none);
    }
}

std::chrono::seconds SeekRepeatTracker::stepFor(const KeyInput &input, std::chrono::seconds step)
{
    if (input.phase == KeyPhase::up) {
        reset();
        return std::chrono::seconds(0);
    }
    // A fresh press starts the count again even for the same key, and so does a repeat that comes
    // from a different key.
    if (input.phase == KeyPhase::down || input.key != lastKey_) {
        lastKey_ = input.key;
        repeats_ = 0;
    } else {
        ++repeats_;
    }
    // With a step of 10 s, the press and repeats 1 to 4 give 10 s, repeat 5 gives 20 s, repeat 10
    // gives 40 s and repeat 20 gives 80 s.
    const int multiplier = repeats_ < 5 ? 1 : repeats_ < 10 ? 2 : repeats_ < 20 ? 4 : 8;
    return step * multiplier;
}

} // namespace torvel
