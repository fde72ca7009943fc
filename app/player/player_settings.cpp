/*
 * Reads the decoder mode with a fallback and implements the writes of the in-memory settings. A
 * write either fails with SettingWriteFailed while `failWrites` is set, changing nothing, or
 * counts itself in `writes` and stores the value.
 */
#include "player/player_settings.h"

#include "player/engine_config.h"

namespace torvel {

DecoderMode readDecoderMode(PlayerSettings *settings, DevicePlatform platform)
{
    try {
        if (settings)
            return normaliseDecoderMode(settings->decoderMode(), platform);
    } catch (...) {}
    return DecoderMode::automatic;
}

QCoro::Task<void> MemoryPlayerSettings::writeDecoderMode(DecoderMode value)
{
    // The co_return below makes this a coroutine, so the exception is kept in the task and reaches
    // whoever awaits it, not the plain call.
    if (failWrites)
        throw SettingWriteFailed(QStringLiteral("decoderMode"));
    ++writes;
    // Compared before storing, and announced after, so a slot that reads decoderMode() sees the
    // new value.
    const bool changed = value != mode;
    mode = value;
    if (changed)
        emit decoderModeChanged(value);
    co_return;
}

QCoro::Task<void> MemoryPlayerSettings::writeCrashGuardArmedAtMs(qint64 value)
{
    if (failWrites)
        throw SettingWriteFailed(QStringLiteral("crashGuard.armedAtMs"));
    ++writes;
    armedAtMs = value;
    co_return;
}

QCoro::Task<void> MemoryPlayerSettings::writeCrashGuardFailedStarts(qint64 value)
{
    if (failWrites)
        throw SettingWriteFailed(QStringLiteral("crashGuard.failedStarts"));
    ++writes;
    failedStarts = value;
    co_return;
}

QCoro::Task<void> MemoryPlayerSettings::writeCrashGuardMode(QString value)
{
    if (failWrites)
        throw SettingWriteFailed(QStringLiteral("crashGuard.mode"));
    ++writes;
    guardMode = value;
    co_return;
}

} // namespace torvel
