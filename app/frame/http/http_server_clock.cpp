/*
 * Keeps the latest clock offset per host under a mutex, with host names lower-cased on writing and
 * reading so that their case does not matter.
 */
#include "frame/http/http_server_clock.h"

namespace torvel {

ServerClock::ServerClock(NowSource now) : now_(std::move(now))
{
    if (!now_)
        now_ = [] { return QDateTime::currentDateTimeUtc(); };
}

std::shared_ptr<ServerClock> ServerClock::shared()
{
    static const auto clock = std::make_shared<ServerClock>();
    return clock;
}

void ServerClock::recordDate(const QString &host, const QDateTime &serverTime)
{
    if (!serverTime.isValid() || host.isEmpty())
        return;
    // Positive when the server is ahead: 12:00:05 there against 12:00:00 here gives 5000 ms.
    const qint64 offset = now_().msecsTo(serverTime);
    std::lock_guard lock(mutex_);
    offsets_.insert(host.toLower(), offset);
}

std::optional<std::chrono::milliseconds> ServerClock::offset(const QString &host) const
{
    std::lock_guard lock(mutex_);
    const auto it = offsets_.constFind(host.toLower());
    if (it == offsets_.constEnd())
        return std::nullopt;
    return std::chrono::milliseconds(*it);
}

} // namespace torvel
