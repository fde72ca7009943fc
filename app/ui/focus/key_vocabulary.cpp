/*
 * Sorts Qt key codes into the sets the focus code asks about and turns Qt key events into KeyInput
 * values. The sets build on one another, so a key added to the activation keys also becomes a
 * standard activate key, and a new platform back key also a back key. None of the functions keeps
 * state.
 */
#include "ui/focus/key_vocabulary.h"

#include <QKeyEvent>

namespace torvel {

bool isActivationKey(int key) { return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter; }

bool isStandardActivateKey(int key) { return isActivationKey(key) || key == Qt::Key_Space; }

bool isBackKey(int key) { return key == Qt::Key_Escape || isPlatformBackKey(key); }

bool isPlatformBackKey(int key) { return key == Qt::Key_Back; }

bool isArrowKey(int key) { return arrowDirection(key).has_value(); }

std::optional<TransportAction> mediaKeyAction(int key)
{
    switch (key) {
    case Qt::Key_MediaTogglePlayPause: return TransportAction::playPause;
    case Qt::Key_MediaPlay: return TransportAction::play;
    case Qt::Key_MediaPause: return TransportAction::pause;
    case Qt::Key_MediaStop: return TransportAction::stop;
    case Qt::Key_MediaNext: return TransportAction::next;
    case Qt::Key_MediaPrevious: return TransportAction::previous;
    case Qt::Key_AudioForward: return TransportAction::fastForward;
    case Qt::Key_AudioRewind: return TransportAction::rewind;
    default: return std::nullopt;
    }
}

quint64 physicalKeyOf(int key, quint32 nativeScanCode)
{
    if (nativeScanCode != 0)
        return nativeScanCode;
    // Bit 32 lies above every 32-bit scan code, so the two kinds cannot collide: key 0x20 becomes
    // 0x100000020. The quint32 cast keeps a negative key from spreading its sign over the upper
    // half.
    return (quint64(1) << 32) | quint32(key);
}

std::optional<KeyInput> keyInputOf(const QKeyEvent &event)
{
    KeyInput input;
    input.key = event.key();
    input.physical = physicalKeyOf(event.key(), event.nativeScanCode());
    input.modifiers = event.modifiers();
    input.text = event.text();
    // A held key thus reads as down, repeat, repeat, up, even where Qt reports a release between
    // the repeats.
    if (event.type() == QEvent::KeyPress)
        input.phase = event.isAutoRepeat() ? KeyPhase::repeat : KeyPhase::down;
    else if (event.type() == QEvent::KeyRelease && !event.isAutoRepeat())
        input.phase = KeyPhase::up;
    else
        return std::nullopt;
    return input;
}

std::optional<NavDirection> arrowDirection(int key)
{
    switch (key) {
    case Qt::Key_Up: return NavDirection::up;
    case Qt::Key_Down: return NavDirection::down;
    case Qt::Key_Left: return NavDirection::left;
    case Qt::Key_Right: return NavDirection::right;
    default: return std::nullopt;
    }
}

} // namespace torvel
