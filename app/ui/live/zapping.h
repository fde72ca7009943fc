#pragma once
// The key tables and list steps of zapping: digits typed on the main row or
// the numpad, Channel Up/Down (and Page Up/Down), and the wrap-around step
// that passes over channels the player cannot open (DRM).

#include "data/catalog_values.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/live/live_filter.h"

#include <QList>

#include <array>
#include <optional>

namespace torvel {

class KeyDispatcher;

// Digit 0 … Digit 9 of the main keyboard row; the index is the digit.
inline constexpr std::array<int, 10> digitKeys = {Qt::Key_0, Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4,
                                                  Qt::Key_5, Qt::Key_6, Qt::Key_7, Qt::Key_8, Qt::Key_9};
// Qt gives numpad digits the same logical keys as the main row and sets
// Qt::KeypadModifier on them; the numpad table is therefore the same codes.
inline constexpr std::array<int, 10> numpadDigitKeys = digitKeys;

// The digit of a main-row or numpad digit key, none for any other key.
std::optional<int> digitOfKey(int key);

// What a key that no control took does on the live screen.
struct ZapKey {
    enum Kind { ignored, digit, step } kind = ignored;
    int value = 0; // the digit, or +1 / -1
};
// `typing`: a text field holds the focus (typing is never zapping). Digits
// count on key-down only; channel steps on key-down and repeats.
ZapKey zapKeyOf(const KeyInput &input, bool typing);

// True when the window's focus is in an editable text field; false without
// a dispatcher.
bool isTextInputFocused(const KeyDispatcher *dispatcher);

// The next row from `start` in the direction of `step`'s sign, wrapping and
// passing over DRM channels; the start row is tried last. A start outside
// the list makes the first move land on the first (+1) or last (-1) row.
// None for an empty list, a zero step or a list of DRM channels only.
std::optional<int> nextPlayableIndex(const LiveChannels &channels, int start, int step);

} // namespace torvel
