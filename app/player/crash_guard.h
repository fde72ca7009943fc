#pragma once
// The decoder-mode crash guard. Each start arms it (the time and the decoder
// mode, in the settings); a start that plays disarms it and one that ends in
// order un-arms it. A guard still armed when the engine starts means that the
// last run died during a start: the first such start is counted, and the
// second in a row (in the mode it was armed in) steps the decoder mode down.
// Decoder failures of a start count the same way.
//
// Reads that throw count as their default; failed writes are logged and the
// guard goes on. Its operations are meant to run one at a time, in order.

#include "frame/async/screen_scope.h"
#include "player/player_settings.h"
#include "player/player_types.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

namespace torvel {

struct DecoderStepDown {
    DecoderMode from = DecoderMode::automatic;
    DecoderMode to = DecoderMode::automatic;
};

class CrashGuard : public QObject {
    Q_OBJECT
public:
    // `writeFailed` hears of each setting write that failed.
    CrashGuard(PlayerSettings *settings, DevicePlatform platform, std::function<void(std::exception_ptr)> writeFailed,
               QObject *parent = nullptr);

    // At the engine's start: counts a start that the last run did not survive
    // (unless the user changed the mode since). Gives the step-down it made.
    QCoro::Task<std::optional<DecoderStepDown>> check();
    // A start in `mode` begins (`nowMs`: the engine's time).
    QCoro::Task<void> arm(DecoderMode mode, qint64 nowMs);
    // The start played: the guard and its count are cleared.
    QCoro::Task<void> disarm();
    // The start ended in order without playing: the count stays.
    QCoro::Task<void> unarm();
    // A failed start in `mode`: the first is counted, the second steps the
    // mode down (when there is a lower one). Gives the step-down it made.
    QCoro::Task<std::optional<DecoderStepDown>> countFailedStart(DecoderMode mode);

private:
    // Touches the guard only to report a failure, and only while it exists.
    static QCoro::Task<void> write(CrashGuard *guard, ScreenScope::Token alive, QCoro::Task<void> write);

    QPointer<PlayerSettings> settings_;
    DevicePlatform platform_;
    std::function<void(std::exception_ptr)> writeFailed_;
    // The guard's life: a write that ends after it went reports nothing.
    ScreenScope scope_;
};

} // namespace torvel
