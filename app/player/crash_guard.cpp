/*
 * Keeps a small record of engine starts in the settings, where it outlives a crash: an armed
 * stamp, the mode it was armed in and a count of failed starts. A stamp found by check is cleared
 * and passed to countFailedStart, which remembers the first failure and lowers the decoder mode at
 * the second. The settings and the guard may both go away during a write, so the coroutines take a
 * weak pointer and a life token before their first wait and test them afterwards.
 */
#include "player/crash_guard.h"

#include "player/engine_config.h"

#include <algorithm>

namespace torvel {

namespace {

// The value of a read, or the fallback when the read throws.
template <typename T, typename Read>
T readOr(T fallback, Read read)
{
    try {
        return read();
    } catch (...) {
        return fallback;
    }
}

} // namespace

CrashGuard::CrashGuard(PlayerSettings *settings, DevicePlatform platform,
                       std::function<void(std::exception_ptr)> writeFailed, QObject *parent)
    : QObject(parent), settings_(settings), platform_(platform), writeFailed_(std::move(writeFailed))
{}

QCoro::Task<void> CrashGuard::write(CrashGuard *guard, ScreenScope::Token alive, QCoro::Task<void> write)
{
    try {
        co_await std::move(write);
    } catch (...) {
        // The order of the test matters: the guard may be gone after the wait, so the pointer is
        // followed only once the token says it is alive.
        if (alive.alive() && guard->writeFailed_)
            guard->writeFailed_(std::current_exception());
    }
}

QCoro::Task<void> CrashGuard::arm(DecoderMode mode, qint64 nowMs)
{
    QPointer<PlayerSettings> s = settings_;
    const ScreenScope::Token alive = scope_.token();
    if (!s)
        co_return;
    // 0 stands for "not armed": the stamp is never 0.
    const qint64 stamp = std::max<qint64>(1, nowMs);
    const QString name = storedModeName(mode);
    // The stamp goes first. A death between the two writes leaves it beside the mode stored
    // before; check counts an empty one against the current mode.
    co_await write(this, alive, s->writeCrashGuardArmedAtMs(stamp));
    if (s)
        co_await write(this, alive, s->writeCrashGuardMode(name));
}

QCoro::Task<void> CrashGuard::disarm()
{
    QPointer<PlayerSettings> s = settings_;
    const ScreenScope::Token alive = scope_.token();
    if (!s)
        co_return;
    // The three values are read before the first wait, and only those that differ from their
    // cleared state are written, so disarming a cleared guard writes nothing.
    const qint64 armed = readOr<qint64>(0, [&] { return s->crashGuardArmedAtMs(); });
    const qint64 count = readOr<qint64>(0, [&] { return s->crashGuardFailedStarts(); });
    const QString mode = readOr<QString>({}, [&] { return s->crashGuardMode(); });
    if (armed != 0 && s)
        co_await write(this, alive, s->writeCrashGuardArmedAtMs(0));
    if (count != 0 && s)
        co_await write(this, alive, s->writeCrashGuardFailedStarts(0));
    if (!mode.isEmpty() && s)
        co_await write(this, alive, s->writeCrashGuardMode(QString()));
}

QCoro::Task<void> CrashGuard::unarm()
{
    QPointer<PlayerSettings> s = settings_;
    const ScreenScope::Token alive = scope_.token();
    if (!s)
        co_return;
    const qint64 armed = readOr<qint64>(0, [&] { return s->crashGuardArmedAtMs(); });
    if (armed != 0)
        co_await write(this, alive, s->writeCrashGuardArmedAtMs(0));
}

QCoro::Task<std::optional<DecoderStepDown>> CrashGuard::check()
{
    QPointer<PlayerSettings> s = settings_;
    const ScreenScope::Token alive = scope_.token();
    if (!s)
        co_return std::nullopt;
    const qint64 armed = readOr<qint64>(0, [&] { return s->crashGuardArmedAtMs(); });
    if (armed == 0)
        co_return std::nullopt;
    const QString stored = readOr<QString>({}, [&] { return s->crashGuardMode(); });
    const DecoderMode current = readDecoderMode(s, platform_);
    // Cleared before the start is counted, so one crash is not counted again by a later check,
    // even if this run dies in between.
    co_await write(this, alive, s->writeCrashGuardArmedAtMs(0));
    if (!alive.alive() || !s)
        co_return std::nullopt;
    // An empty stored mode cannot show a change and is counted. With "performance" stored and
    // "default" current, the count is dropped instead.
    if (!stored.isEmpty() && stored != storedModeName(current)) {
        // The mode changed since the guard was armed: that start does not count.
        co_await write(this, alive, s->writeCrashGuardFailedStarts(0));
        if (s)
            co_await write(this, alive, s->writeCrashGuardMode(QString()));
        co_return std::nullopt;
    }
    co_return co_await countFailedStart(current);
}

QCoro::Task<std::optional<DecoderStepDown>> CrashGuard::countFailedStart(DecoderMode mode)
{
    QPointer<PlayerSettings> s = settings_;
    const ScreenScope::Token alive = scope_.token();
    if (!s)
        co_return std::nullopt;
    // A negative stored count is taken as none.
    const qint64 count = readOr<qint64>(0, [&] { return std::max<qint64>(0, s->crashGuardFailedStarts()); });
    if (count == 0) {
        co_await write(this, alive, s->writeCrashGuardFailedStarts(1));
        co_return std::nullopt;
    }
    // The second failure clears the count before the step, so the lower mode starts from zero. It
    // stays cleared when there is no lower mode.
    co_await write(this, alive, s->writeCrashGuardFailedStarts(0));
    if (!s)
        co_return std::nullopt;
    co_await write(this, alive, s->writeCrashGuardMode(QString()));
    if (!alive.alive() || !s)
        co_return std::nullopt;
    const auto target = stepDownTarget(mode, platform_);
    if (!target)
        co_return std::nullopt;
    // A failed write is reported but does not stop the step-down from being returned. The result
    // keeps the mode as given: performance off Android goes straight to software.
    co_await write(this, alive, s->writeDecoderMode(*target));
    if (!alive.alive())
        co_return std::nullopt;
    co_return DecoderStepDown{mode, *target};
}

} // namespace torvel
