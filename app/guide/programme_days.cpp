/*
 * Finds the programmes that overlap a local calendar day by turning the date into a UTC window and
 * reading either the imported guide or the provider's guide for the stream. loadDayProgrammes
 * chooses the source and cuts the listing to the day. streamProgrammes gets the whole listing from
 * cache_, from a request already running in inFlight_, or from a new one. Since listings are kept
 * per stream and not per day, changing the day on one channel needs no new request while its
 * listing is fresh.
 */
#include "guide/programme_days.h"

#include "data/epg_dao.h"
#include "data/repo_unavailable.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"

#include <algorithm>

namespace torvel {

QDateTime localNow(const TimeSource &now, const QTimeZone &zone) { return toDateTime(now()).toTimeZone(zone); }

UtcMicros localDayStart(QDate date, int n, const QTimeZone &zone)
{
    // Days are added to the date before the zone applies; adding 24 hours to an instant would miss
    // midnight by an hour across a daylight-saving change.
    const QDateTime midnight(date.addDays(n), QTime(0, 0), zone);
    return utcFromDateTime(midnight).value_or(UtcMicros());
}

std::pair<UtcMicros, UtcMicros> localDayBounds(QDate date, const QTimeZone &zone)
{
    return {localDayStart(date, 0, zone), localDayStart(date, 1, zone)};
}

ProgrammeDayService::ProgrammeDayService(CatalogDatabase &db, std::shared_ptr<XtreamClientPool> pool,
                                         SettingsStore &settings, TimeSource now, QTimeZone zone)
    : db_(db), pool_(std::move(pool)), settings_(settings), now_(std::move(now)), zone_(std::move(zone))
{}

QCoro::Task<QList<Programme>> ProgrammeDayService::loadDayProgrammes(qint64 playlistId, Channel channel, QDate day)
{
    const std::pair<UtcMicros, UtcMicros> window = localDayBounds(day, zone_);
    const UtcMicros from = window.first, to = window.second;
    PlaylistsDao playlists(db_);
    auto read = playlists.getPlaylist(playlistId);
    const std::optional<Playlist> playlist = co_await std::move(read);
    // Thrown outside the try block below, so the notFound kind does not pass through
    // repoUnavailableFrom.
    if (!playlist)
        throw RepoUnavailable(RepoErrorKind::notFound);
    const QString streamId = channel->streamId.value_or(QString()).trimmed();
    // The id is already trimmed, so one made of spaces counts as missing and leads to the imported
    // guide.
    if (playlist->kind != PlaylistKind::xtream || streamId.isEmpty()) {
        EpgDao dao(db_);
        co_return co_await dao.programmesOfChannel(playlistId, channel->key.text(), from,
                                                   settings_.read(settings::epgOverrideAll), to);
    }
    QList<Programme> all;
    try {
        auto clientTask = pool_->clientFor(*playlist);
        std::shared_ptr<XtreamClient> client = co_await std::move(clientTask);
        auto task = streamProgrammes({playlistId, streamId}, std::move(client), playlist->serverOffsetMin,
                                     channel->epgXmlId.value_or(QString()));
        all = co_await std::move(task);
    } catch (...) {
        throw repoUnavailableFrom(std::current_exception());
    }
    QList<Programme> out;
    for (const Programme &p : all) {
        // Both comparisons are strict: a programme from 23:30 to 00:30 appears on both days, while
        // one that stops exactly at midnight belongs only to the day before.
        if (p->startUtc < to && p->stopUtc > from)
            out.append(p);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Programme &a, const Programme &b) { return a->startUtc < b->startUtc; });
    co_return out;
}

QCoro::Task<QList<Programme>> ProgrammeDayService::streamProgrammes(Key key, std::shared_ptr<XtreamClient> client,
                                                                    std::optional<qint64> serverOffsetMin,
                                                                    QString channelId)
{
    const UtcMicros now = now_();
    // The age is bounded on both sides because the clock can step back. A listing fetched at 12:00
    // serves at 12:09, but not at 12:10, nor at 11:50 after a correction.
    const auto fresh = [&](const Cached &c) {
        const auto age = now - c.fetchedAt;
        return age < freshness && age > -freshness;
    };
    for (const Cached &c : cache_) {
        if (c.key == key && fresh(c)) {
            QList<Programme> copy = c.programmes; // co_return moves from what it is given
            co_return copy;
        }
    }
    const auto joined = std::find_if(inFlight_.begin(), inFlight_.end(), [&](const auto &f) { return f->key == key; });
    std::shared_ptr<InFlight> request;
    if (joined != inFlight_.end()) {
        request = *joined;
        // The joining caller holds its own shared pointer, since the starter removes the entry
        // from inFlight_ before completing it. It gets the listing fetched with the starter's
        // client, offset and channel id.
        co_await awaitCompleter(request->done);
    } else {
        request = std::make_shared<InFlight>();
        request->key = key;
        inFlight_.push_back(request);
        try {
            auto task = client->fetchShortEpg(key.streamId, serverOffsetMin, channelId);
            request->programmes = co_await std::move(task);
            store(key, request->programmes);
        } catch (...) {
            // Kept instead of thrown, so that the cleanup below still runs and the joined callers
            // receive the same failure.
            request->error = std::current_exception();
        }
        // Removed before completion, so a caller that arrives once the waiters resume looks in the
        // cache or asks anew instead of joining a finished request.
        std::erase(inFlight_, request);
        request->done->complete();
    }
    if (request->error)
        std::rethrow_exception(request->error);
    QList<Programme> copy = request->programmes; // shared with the other callers: never moved from
    co_return copy;
}

void ProgrammeDayService::store(const Key &key, const QList<Programme> &programmes)
{
    // Read again after the request, so the age counts from the answer's arrival and not from the
    // call.
    const UtcMicros now = now_();
    std::erase_if(cache_, [&](const Cached &c) { return now - c.fetchedAt >= freshness; });
    putNewest(cache_, Cached{key, now, programmes}, capacity);
}

} // namespace torvel
