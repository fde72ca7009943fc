#pragma once
// The keys every screen shares, in Qt's key codes, and the phases a key
// event comes in.
//
// - Activation: Select, Return and keypad Enter (Qt::Key_Enter). Game pad
//   button A never reaches a Qt 6.4 window as a key event, so it has no code
//   here.
// - Back: Escape, and Qt::Key_Back, the platform's go-back and browser-back
//   key (Qt reports both as one key). Only Key_Back is a platform back key:
//   the pop guard tracks it, never Escape.
// - The standard activate keys of controls bound to the activate action
//   (the activate card, the television text field): the activation keys and
//   Space.
// - A key's physical identity is its native scan code, else (synthetic
//   events carry none) its logical key.

#include "player/transport_action_sink.h"
#include "ui/focus/focus_geometry.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QKeyEvent;

namespace torvel {

enum class KeyPhase { down, repeat, up };

// One key event as the key machinery reads it.
struct KeyInput {
    int key = 0;
    quint64 physical = 0;
    KeyPhase phase = KeyPhase::down;
    Qt::KeyboardModifiers modifiers;
    // The character the press produced ("/" typed with Shift on some
    // layouts), empty for none.
    QString text;
};

bool isActivationKey(int key);
bool isStandardActivateKey(int key);
bool isBackKey(int key);
bool isPlatformBackKey(int key);
bool isArrowKey(int key);
// The direction of an arrow key, none for any other key.
std::optional<NavDirection> arrowDirection(int key);
// The player action of a media key, none for any other key.
std::optional<TransportAction> mediaKeyAction(int key);

// The physical identity of a key: the native scan code, else the logical key
// (kept apart from every scan code).
quint64 physicalKeyOf(int key, quint32 nativeScanCode);
// A key press or release as a KeyInput; none for the release half of an
// auto-repeat, which carries nothing of its own.
std::optional<KeyInput> keyInputOf(const QKeyEvent &event);

// The key sets for QML: `KeySets.isStandardActivateKey(event.key)`.
class KeySets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static bool isActivationKey(int key) { return torvel::isActivationKey(key); }
    Q_INVOKABLE static bool isStandardActivateKey(int key) { return torvel::isStandardActivateKey(key); }
    Q_INVOKABLE static bool isBackKey(int key) { return torvel::isBackKey(key); }
};

} // namespace torvel
