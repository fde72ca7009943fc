/*
 * Turns key events into digit or channel-step requests, and finds the next row without DRM by
 * modular steps through the list.
 */
#include "ui/live/zapping.h"

#include "ui/focus/key_dispatcher.h"

#include <algorithm>

namespace torvel {

std::optional<int> digitOfKey(int key)
{
    const auto it = std::find(digitKeys.begin(), digitKeys.end(), key);
    if (it == digitKeys.end())
        return std::nullopt;
    return int(it - digitKeys.begin());
}

ZapKey zapKeyOf(const KeyInput &input, bool typing)
{
    if (typing || input.phase == KeyPhase::up)
        return {};
    if (const auto d = digitOfKey(input.key))
        return input.phase == KeyPhase::down ? ZapKey{ZapKey::digit, *d} : ZapKey{};
    switch (input.key) {
    case Qt::Key_ChannelUp:
    case Qt::Key_PageUp: return {ZapKey::step, +1};
    case Qt::Key_ChannelDown:
    case Qt::Key_PageDown: return {ZapKey::step, -1};
    default: return {};
    }
}

bool isTextInputFocused(const KeyDispatcher *dispatcher) { return dispatcher && dispatcher->isTypingInTextField(); }

std::optional<int> nextPlayableIndex(const LiveChannels &channels, int start, int step)
{
    const int n = int(channels.size());
    if (n == 0 || step == 0)
        return std::nullopt;
    const int dir = step < 0 ? -1 : 1;
    int i = start;
    // A start outside the list is put one step before the edge: with 5 rows and +1, i becomes 4
    // and the first step lands on 0.
    if (i < 0 || i >= n)
        i = dir < 0 ? 0 : n - 1;
    for (int tries = 0; tries < n; ++tries) {
        // In C++ -1 % 5 is -1, so n is added before the second remainder: (-1 + 5) % 5 gives 4.
        i = ((i + dir) % n + n) % n;
        if (!channels[i].drm())
            return i;
    }
    return std::nullopt;
}

} // namespace torvel
