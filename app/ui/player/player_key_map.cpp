#include "ui/player/player_key_map.h"

#include "ui/live/zapping.h"

namespace torvel {

namespace {

PlayerKeyAction act(PlayerKeyCommand command, int amount = 0) { return {command, amount}; }

} // namespace

bool isSeekKey(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_AudioForward || key == Qt::Key_AudioRewind;
}

PlayerKeyAction mapKeyToPlayerAction(const KeyInput &input, const PlayerKeySituation &s)
{
    using C = PlayerKeyCommand;
    if (input.phase == KeyPhase::up)
        return act(C::none);
    const int key = input.key;
    const bool desktop = s.formFactor == FormFactor::desktop;
    const bool tv = s.formFactor == FormFactor::tv;
    if (key == Qt::Key_Escape || key == Qt::Key_Back)
        return act(C::back);
    if (s.panelOpen)
        return act(C::panel);
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int sign = key == Qt::Key_Right ? 1 : -1;
        const bool seeks = desktop ? (!s.controlsEngaged || !s.controlsFocused || s.seekFocused)
                                   : (!s.controlsEngaged || s.seekFocused);
        if (seeks)
            return act(C::seek, sign);
        return act(key == Qt::Key_Right ? C::right : C::left);
    }
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        const int sign = key == Qt::Key_Up ? 1 : -1;
        if (desktop)
            return act(C::volume, sign);
        if (!tv || s.controlsEngaged)
            return act(key == Qt::Key_Up ? C::up : C::down);
        return act(C::channelStep, sign);
    }
    if (key == Qt::Key_ChannelUp || key == Qt::Key_PageUp)
        return act(C::channelStep, 1);
    if (key == Qt::Key_ChannelDown || key == Qt::Key_PageDown)
        return act(C::channelStep, -1);
    if (input.phase == KeyPhase::repeat)
        return act(C::none);
    if (const auto digit = digitOfKey(key))
        return act(C::digit, *digit);
    switch (key) {
    case Qt::Key_Space:
    case Qt::Key_K:
    case Qt::Key_MediaTogglePlayPause: return act(C::togglePlayPause);
    case Qt::Key_MediaPlay: return act(C::play);
    case Qt::Key_MediaPause: return act(C::pause);
    case Qt::Key_MediaStop: return act(C::stop);
    case Qt::Key_AudioForward: return act(C::seek, 1);
    case Qt::Key_AudioRewind: return act(C::seek, -1);
    case Qt::Key_MediaNext: return act(C::next);
    case Qt::Key_MediaPrevious: return act(C::previous);
    case Qt::Key_MediaLast: return act(C::lastChannel);
    case Qt::Key_Menu: return act(C::options);
    case Qt::Key_F:
    case Qt::Key_F11: return act(C::toggleFullScreen);
    case Qt::Key_M: return act(C::toggleMute);
    default: break;
    }
    if (!desktop)
        return act(C::none);
    switch (key) {
    case Qt::Key_L: return act(C::lastChannel);
    case Qt::Key_S: return act(C::cycleSubtitles);
    case Qt::Key_A: return act(C::cycleAudio);
    case Qt::Key_O: return act(C::options);
    default: return act(C::none);
    }
}

std::chrono::seconds SeekRepeatTracker::stepFor(const KeyInput &input, std::chrono::seconds step)
{
    if (input.phase == KeyPhase::up) {
        reset();
        return std::chrono::seconds(0);
    }
    if (input.phase == KeyPhase::down || input.key != lastKey_) {
        lastKey_ = input.key;
        repeats_ = 0;
    } else {
        ++repeats_;
    }
    const int multiplier = repeats_ < 5 ? 1 : repeats_ < 10 ? 2 : repeats_ < 20 ? 4 : 8;
    return step * multiplier;
}

} // namespace torvel
