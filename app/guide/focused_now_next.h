#pragma once
// The now/next of the focused live channel: the imported guide first; for an
// Xtream channel with nothing on now there, the provider's short guide,
// kept for 300 seconds while its now is still on (at most 256 streams) and
// asked at most once per 300 ms. A read that a newer one (or a cancel)
// supersedes, and every read of a disposed reader, gives nothing.

#include "data/epg_dao.h"
#include "frame/async/async_completer.h"
#include "frame/async/cancel_token.h"
#include "frame/clock.h"
#include "sources/xtream_short_guide.h"

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class CatalogDatabase;
class ClockTimer;
class SettingsStore;
class TimerClock;
class XtreamClientPool;

struct FocusedNowNextRead {
    bool available = false; // false: nothing could be read (no playlist, a provider failure)
    NowNext nowNext;
    bool fromShortGuide = false; // else from the imported guide
    bool operator==(const FocusedNowNextRead &) const = default;
};

class FocusedNowNextReader {
public:
    static constexpr std::chrono::seconds freshness{300};
    static constexpr int capacity = 256;
    static constexpr std::chrono::milliseconds throttle{300};

    FocusedNowNextReader(CatalogDatabase &db, std::shared_ptr<XtreamClientPool> pool, SettingsStore &settings,
                         TimeSource now, std::shared_ptr<TimerClock> timers);
    ~FocusedNowNextReader();

    // The channel's now/next; none when superseded, cancelled or disposed.
    // Starting a read supersedes the one before.
    QCoro::Task<std::optional<FocusedNowNextRead>> refreshNowNext(qint64 playlistId, Channel channel);
    // Supersedes the running read: its short-guide request is cancelled.
    void cancel();
    // Cancels, empties the cache and refuses every later read.
    void dispose();

    int cachedCount() const { return int(cache_.size()); }
    int requestCount() const { return requests_; }

private:
    using Key = ShortGuideKey;
    struct Cached {
        Key key;
        UtcMicros fetchedAt;
        std::optional<UtcMicros> validUntil;
        QList<Programme> listings;
    };
    bool current(quint64 generation) const { return !*disposed_ && generation == generation_; }
    void remember(const Key &key, UtcMicros fetchedAt, const NowNext &pair, const QList<Programme> &listings);

    CatalogDatabase &db_;
    std::shared_ptr<XtreamClientPool> pool_;
    SettingsStore &settings_;
    TimeSource now_;
    std::shared_ptr<TimerClock> timers_;
    std::unique_ptr<ClockTimer> throttleTimer_;
    CompleterPtr throttleWait_;
    std::optional<CancelToken> running_;
    std::optional<UtcMicros> lastRequest_;
    std::vector<Cached> cache_; // oldest first
    quint64 generation_ = 0;
    int requests_ = 0;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
};

} // namespace torvel
