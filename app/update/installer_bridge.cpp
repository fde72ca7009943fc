/*
 * Talks to the host over one method channel to start a Windows installer and follow it until it
 * takes over, ends or runs out of time. Every answer used is first reduced to a text, a platform
 * error or a missing channel, and the outcomes are decided by comparing those texts. A hand-over
 * sends the run request, reports the start, then polls with a pause between polls. Most endings
 * after the start also send a release request, but a hand-off or a lost channel returns without
 * one. The free functions build the strings that go into the request.
 */
#include "update/installer_bridge.h"

#include "frame/async/async_completer.h"

#include <QStringList>

#include <cmath>

namespace torvel {

namespace {

const std::string updateChannelName = "torvel/update";

// A reply as the bridge reads it: the text of a success, the code of a
// platform error, or a missing channel.
struct BridgeReply {
    enum class Kind { text, platformError, noChannel };
    Kind kind = Kind::noChannel;
    QString text; // the reply's text, or the error's code
};

BridgeReply readBridgeReply(const channel::MethodReply &reply)
{
    switch (reply.kind) {
    case channel::MethodReply::Kind::success: return {BridgeReply::Kind::text, channelReplyText(reply.result)};
    case channel::MethodReply::Kind::error:
        // The "no-handler" error code is treated like notImplemented, so callers have a single
        // case for a host that doesn't answer on this channel.
        if (reply.errorCode == "no-handler")
            return {BridgeReply::Kind::noChannel, {}};
        return {BridgeReply::Kind::platformError, QString::fromStdString(reply.errorCode)};
    case channel::MethodReply::Kind::notImplemented: break;
    }
    return {BridgeReply::Kind::noChannel, {}};
}

InstallerHandoff failedHandoff(QString reason)
{
    return {InstallerHandoff::Kind::failed, std::nullopt, std::move(reason)};
}

channel::Value textValue(const QString &text) { return channel::Value(text.toStdString()); }

} // namespace

QString installerCommandLine(WindowsInstallMode mode, const QString &logFile, const QString &eventName)
{
    // The log path is quoted because a temporary folder may contain spaces, which would otherwise
    // split the switch in two. The event name is added without quotes, so it must not contain
    // spaces.
    const QStringList switches{
        mode == WindowsInstallMode::admin ? QStringLiteral("/ALLUSERS") : QStringLiteral("/CURRENTUSER"),
        QStringLiteral("/SILENT"),
        QStringLiteral("/SP-"),
        QStringLiteral("/NORESTART"),
        QStringLiteral("/CLOSEAPPLICATIONS"),
        QStringLiteral("/NOCANCEL"),
        QStringLiteral("/LOG=\"") + logFile + QLatin1Char('"'),
        QStringLiteral("/TORVELEVENT=") + eventName,
    };
    return switches.join(QLatin1Char(' '));
}

QString installerEventName(qint64 processId)
{
    return QStringLiteral("Local\\TorvelPlayerUpdate-") + QString::number(processId);
}

QString installerLogFolder(const QString &tempFolder) { return tempFolder + QStringLiteral("\\TorvelPlayer"); }

QString installerLogFile(const QString &tempFolder)
{
    return installerLogFolder(tempFolder) + QStringLiteral("\\update.log");
}

QString channelReplyText(const channel::Value &value)
{
    if (const auto *text = value.get<std::string>())
        return QString::fromStdString(*text);
    if (const auto *b = value.get<bool>())
        return *b ? QStringLiteral("true") : QStringLiteral("false");
    // Whole numbers may arrive in either width, so both are tried: 7 reads as "7" whether it came
    // as 32 or 64 bits.
    if (const auto *i = value.get<std::int32_t>())
        return QString::number(*i);
    if (const auto *l = value.get<std::int64_t>())
        return QString::number(*l);
    // Only finite whole values pass, so 3.0 gives "3" while 2.5 gives the empty text. The bound
    // keeps the value below 2^53, where a double still holds each integer exactly, and well inside
    // the range of the cast.
    if (const auto *d = value.get<double>(); d && std::isfinite(*d) && *d == std::trunc(*d) && std::abs(*d) < 9.0e15)
        return QString::number(static_cast<qint64>(*d));
    return QString();
}

WindowsInstallerBridge::WindowsInstallerBridge(HostMessenger messenger, std::shared_ptr<TimerClock> timers,
                                               std::function<qint64()> monotonicMs)
    : messenger_(messenger), timers_(std::move(timers)), monotonicMs_(std::move(monotonicMs))
{
    // The fallback captures its own share of the clock through the member, since the constructor's
    // parameter has already been moved from.
    if (!monotonicMs_)
        monotonicMs_ = [clock = timers_] { return clock->nowMs(); };
}

QCoro::Task<WindowsInstallMode> WindowsInstallerBridge::installMode()
{
    HostMessenger::Call call = messenger_.call(updateChannelName, {"getInstallMode", channel::Value()});
    const channel::MethodReply reply = co_await call;
    const BridgeReply read = readBridgeReply(reply);
    // Errors, a missing channel and unexpected texts all end as `user`; only the exact text
    // "admin" selects the other mode.
    co_return read.kind == BridgeReply::Kind::text &&read.text == QLatin1String("admin") ? WindowsInstallMode::admin
                                                                                         : WindowsInstallMode::user;
}

QCoro::Task<void> WindowsInstallerBridge::release()
{
    HostMessenger::Call call = messenger_.call(updateChannelName, {"releaseInstaller", channel::Value()});
    co_await call; // errors ignored
}

QCoro::Task<void> WindowsInstallerBridge::wait(std::chrono::milliseconds duration)
{
    // The timer's signal may come from inside the clock's own loop: the
    // completer resumes this wait from the event loop instead.
    const auto done = makeCompleter();
    // The timer must outlive the wait: it is a local of this coroutine, so it stays alive while
    // suspended and is destroyed once the wait is over.
    std::unique_ptr<ClockTimer> timer = timers_->createTimer(false);
    QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), [done] { done->complete(); });
    timer->start(duration);
    co_await awaitCompleter(done);
}

// The request and the callback are taken by value so that they live in the coroutine's own frame
// across its suspensions.
QCoro::Task<InstallerHandoff> WindowsInstallerBridge::handOver(InstallerRequest request, std::function<void()> started)
{
    const channel::Value arguments(channel::ValueMap{
        {channel::Value("path"), textValue(request.path)},
        {channel::Value("args"), textValue(request.args)},
        {channel::Value("sha256"), textValue(request.sha256)},
        {channel::Value("signerSha256"), request.signerSha256 ? textValue(*request.signerSha256) : channel::Value()},
        {channel::Value("event"), textValue(request.event)},
    });
    HostMessenger::Call run = messenger_.call(updateChannelName, {"runInstaller", arguments});
    const channel::MethodReply runReply = co_await run;
    const BridgeReply answer = readBridgeReply(runReply);
    if (answer.kind == BridgeReply::Kind::platformError)
        co_return failedHandoff(answer.text);
    if (answer.kind == BridgeReply::Kind::noChannel)
        co_return failedHandoff(QStringLiteral("no_channel"));
    const QString &text = answer.text;
    if (text == QLatin1String("hashMismatch"))
        co_return InstallerHandoff{InstallerHandoff::Kind::hashMismatch, std::nullopt, {}};
    if (text == QLatin1String("badSignature"))
        co_return InstallerHandoff{InstallerHandoff::Kind::badSignature, std::nullopt, {}};
    if (text != QLatin1String("started")) {
        // The host's reason follows the seven characters of "failed:", so "failed:abc" gives the
        // reason "abc". Other unexpected texts become the reason unchanged.
        if (text.startsWith(QLatin1String("failed:")))
            co_return failedHandoff(text.mid(7));
        co_return failedHandoff(text.isEmpty() ? QStringLiteral("unknown") : text);
    }

    if (started)
        started();
    // The limit counts from after the callback and is tested only between polls, so a poll already
    // under way can run past it. With 250 ms pauses, 600000 ms allows at most about 2400 polls.
    const qint64 since = monotonicMs_();
    while (monotonicMs_() - since < pollLimitMs) {
        HostMessenger::Call poll = messenger_.call(updateChannelName, {"pollInstaller", channel::Value()});
        const channel::MethodReply pollReply = co_await poll;
        const BridgeReply state = readBridgeReply(pollReply);
        if (state.kind == BridgeReply::Kind::platformError) {
            auto releasing = release();
            co_await releasing;
            co_return failedHandoff(state.text);
        }
        if (state.kind == BridgeReply::Kind::noChannel)
            co_return failedHandoff(QStringLiteral("no_channel"));
        const QString &reply = state.text;
        if (reply == QLatin1String("handoff"))
            co_return InstallerHandoff{InstallerHandoff::Kind::handoff, std::nullopt, {}};
        if (reply == QLatin1String("waiting")) {
            auto waiting = wait(pollInterval);
            co_await waiting;
            continue;
        }
        // Neither "handoff" nor "waiting" was answered, so polling is over whatever the text says,
        // and the release goes out before the text is interpreted.
        auto releasing = release();
        co_await releasing;
        if (reply.startsWith(QLatin1String("exited:"))) {
            const QString rest = reply.mid(7);
            bool isNumber = false;
            const qint64 code = rest.toLongLong(&isNumber);
            // Text that isn't a number, or one too large for 64 bits, is passed on as the failure
            // reason.
            if (!isNumber)
                co_return failedHandoff(rest);
            // These four codes count as a cancelled installation and keep the code in the result.
            // Any other number is a failure with its digits as the reason, so "exited:1" gives
            // "1".
            if (code == 0 || code == 2 || code == 5 || code == 1223)
                co_return InstallerHandoff{InstallerHandoff::Kind::cancelled, code, {}};
            co_return failedHandoff(QString::number(code));
        }
        co_return failedHandoff(reply.isEmpty() ? QStringLiteral("unknown") : reply);
    }
    // Reached only when the time limit passes. The result is cancelled without an exit code, which
    // sets it apart from an installer that ended by itself.
    auto releasing = release();
    co_await releasing;
    co_return InstallerHandoff{InstallerHandoff::Kind::cancelled, std::nullopt, {}};
}

} // namespace torvel
