#pragma once
// The Xtream short guide: the listing replies of "get_short_epg" and
// "get_simple_data_table" read into programmes, and the now/next request.

#include "data/catalog_values.h"
#include "frame/async/cancel_token.h"
#include "frame/json.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace torvel {

class XtreamClient;

// A caller's server offset is used when its magnitude is at most this many
// minutes; otherwise each listing derives its own from "start" and
// "start_timestamp".
inline constexpr qint64 kMaxCallerServerOffsetMin = 10080;

// The programmes of a listing reply (a list, or an object whose
// "epg_listings" is a list or an object of listings), sorted by start with
// equal starts in reply order; no source, generation or row id. Listings
// without a channel id, a start or a stop are dropped, and so are repeats of
// the same start, stop and title. Never throws.
QList<Programme> parseXtreamEpgListings(const Json &reply, const QString &defaultChannelId,
                                        std::optional<qint64> serverOffsetMin);

// The key of a stream's short-guide caches.
struct ShortGuideKey {
    qint64 playlistId = 0;
    QString streamId;
    bool operator==(const ShortGuideKey &) const = default;
};

// Stores `entry` as the newest of `cache` (oldest first) in place of the
// entry of its key, the oldest leaving first, so at most `capacity` remain.
template <typename Entry>
void putNewest(std::vector<Entry> &cache, Entry entry, size_t capacity)
{
    std::erase_if(cache, [&](const Entry &e) { return e.key == entry.key; });
    while (!cache.empty() && cache.size() >= capacity)
        cache.erase(cache.begin());
    cache.push_back(std::move(entry));
}

// "get_short_epg" with stream_id and limit 4 under the token, read by
// parseXtreamEpgListings.
QCoro::Task<QList<Programme>> loadNowNextListings(XtreamClient &client, QString streamId, CancelToken cancel,
                                                  std::optional<qint64> serverOffsetMin, QString defaultChannelId);

} // namespace torvel
