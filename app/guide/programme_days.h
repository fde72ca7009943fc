#pragma once
// A channel's programmes for one local calendar day: the Xtream day guide of
// the stream (cached for 10 minutes, at most 32 streams, one request per
// stream at a time) or, for M3U playlists and channels without a stream id,
// the imported guide. Local days follow the zone's calendar, so a day with a
// daylight-saving change is 23 or 25 hours long.

#include "data/catalog_values.h"
#include "frame/async/async_completer.h"
#include "frame/clock.h"
#include "sources/xtream_short_guide.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QTimeZone>

#include <chrono>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace torvel {

class CatalogDatabase;
class SettingsStore;
class XtreamClient;
class XtreamClientPool;

// The clock's time as a date-time of the zone.
QDateTime localNow(const TimeSource &now, const QTimeZone &zone = QTimeZone::systemTimeZone());
// Midnight of the date's local day plus n days, as an instant.
UtcMicros localDayStart(QDate date, int n, const QTimeZone &zone = QTimeZone::systemTimeZone());
// From the date's local midnight to the next day's.
std::pair<UtcMicros, UtcMicros> localDayBounds(QDate date, const QTimeZone &zone = QTimeZone::systemTimeZone());

class ProgrammeDayService {
public:
    static constexpr std::chrono::minutes freshness{10};
    static constexpr int capacity = 32;

    ProgrammeDayService(CatalogDatabase &db, std::shared_ptr<XtreamClientPool> pool, SettingsStore &settings,
                        TimeSource now, QTimeZone zone = QTimeZone::systemTimeZone());

    // The channel's programmes overlapping the day, by start. Provider and
    // playlist failures are RepoUnavailable (a missing playlist notFound); a
    // cancellation is raised unchanged. A failed request is not cached.
    QCoro::Task<QList<Programme>> loadDayProgrammes(qint64 playlistId, Channel channel, QDate day);

    int cachedCount() const { return int(cache_.size()); }

private:
    using Key = ShortGuideKey;
    struct Cached {
        Key key;
        UtcMicros fetchedAt;
        QList<Programme> programmes;
    };
    struct InFlight {
        Key key;
        CompleterPtr done = makeCompleter();
        QList<Programme> programmes;
        std::exception_ptr error;
    };

    QCoro::Task<QList<Programme>> streamProgrammes(Key key, std::shared_ptr<XtreamClient> client,
                                                   std::optional<qint64> serverOffsetMin, QString channelId);
    void store(const Key &key, const QList<Programme> &programmes);

    CatalogDatabase &db_;
    std::shared_ptr<XtreamClientPool> pool_;
    SettingsStore &settings_;
    TimeSource now_;
    QTimeZone zone_;
    std::vector<Cached> cache_; // oldest first
    std::vector<std::shared_ptr<InFlight>> inFlight_;
};

} // namespace torvel
