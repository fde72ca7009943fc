#pragma once
// The server clock: for each host, how far the time in its replies' Date
// headers is from the device clock. Fed by the HTTP client (only clients that
// validate certificates); safe to use from any thread.

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace torvel {

class ServerClock {
public:
    using NowSource = std::function<QDateTime()>;

    // now defaults to the device's current time in UTC.
    explicit ServerClock(NowSource now = {});

    // The one clock that clients share unless told otherwise.
    static std::shared_ptr<ServerClock> shared();

    // Records the offset of host's clock (server time minus device time).
    // Invalid times are ignored.
    void recordDate(const QString &host, const QDateTime &serverTime);

    // The last recorded offset of host, or none.
    std::optional<std::chrono::milliseconds> offset(const QString &host) const;

private:
    NowSource now_;
    mutable std::mutex mutex_;
    QHash<QString, qint64> offsets_;
};

} // namespace torvel
