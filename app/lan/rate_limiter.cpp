/*
 * Limits how many attempts a key may make within a sliding window. Each key has a queue of the
 * times of its granted attempts, oldest first; tryAcquire drops those that left the window and
 * grants while fewer than the limit remain. Sweeps remove keys with nothing left.
 */
#include "lan/rate_limiter.h"

namespace torvel {

RateLimiter::RateLimiter(int limit, std::chrono::milliseconds window, std::shared_ptr<TimerClock> clock)
    : limit_(limit), windowMs_(window.count()), clock_(std::move(clock))
{
    // retryAfter relies on this: with a limit of zero it would read the front of an empty queue.
    if (limit < 1)
        throw LanArgumentError(QStringLiteral("limit"), QStringLiteral("must be >= 1"));
    if (window.count() <= 0)
        throw LanArgumentError(QStringLiteral("window"), QStringLiteral("must be positive"));
    lastSweep_ = clock_->nowMs();
}

void RateLimiter::prune(std::deque<qint64> &queue, qint64 now) const
{
    while (!queue.empty() && queue.front() <= now - windowMs_)
        queue.pop_front();
}

void RateLimiter::sweep(qint64 now)
{
    lastSweep_ = now;
    for (auto it = entries_.begin(); it != entries_.end();) {
        prune(it.value(), now);
        if (it.value().empty())
            it = entries_.erase(it);
        else
            ++it;
    }
}

bool RateLimiter::tryAcquire(const QString &key)
{
    const qint64 now = clock_->nowMs();
    // A clock that went back sweeps too, which resets lastSweep_; otherwise the next regular sweep
    // would wait until the clock had caught up.
    if (now - lastSweep_ >= windowMs_ || now < lastSweep_)
        sweep(now);
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        if (entries_.size() >= kMaxKeys)
            sweep(now);
        // When the sweep freed no place, a new key is refused, while known keys are still served.
        if (entries_.size() >= kMaxKeys)
            return false;
        it = entries_.insert(key, {});
    } else {
        prune(it.value(), now);
    }
    if (qsizetype(it.value().size()) >= limit_)
        return false;
    // Only granted attempts are recorded, so retrying while refused does not lengthen the wait.
    it.value().push_back(now);
    return true;
}

std::chrono::milliseconds RateLimiter::retryAfter(const QString &key) const
{
    const auto it = entries_.constFind(key);
    if (it == entries_.cend())
        return std::chrono::milliseconds(0);
    const qint64 now = clock_->nowMs();
    std::deque<qint64> queue = it.value();
    prune(queue, now);
    if (qsizetype(queue.size()) < limit_)
        return std::chrono::milliseconds(0);
    // The oldest attempt leaves first and makes room for one more. With a limit of 2, a window of
    // 1000 ms and attempts at 100 and 400, the wait at 900 is 200 ms.
    return std::chrono::milliseconds(std::max<qint64>(0, queue.front() + windowMs_ - now));
}

int RateLimiter::count(const QString &key)
{
    auto it = entries_.find(key);
    if (it == entries_.end())
        return 0;
    prune(it.value(), clock_->nowMs());
    if (it.value().empty()) {
        entries_.erase(it);
        return 0;
    }
    return int(it.value().size());
}

} // namespace torvel
