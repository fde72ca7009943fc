/*
 * Finds the current and next programme of one focused channel, from the stored guide if that has a
 * current programme, else from the playlist's Xtream server. A new refreshNowNext call supersedes
 * the previous one through cancel, which raises generation_. After its waits a read checks the
 * disposed flag and its own generation before going on, and ends with nullopt when outdated.
 * Server answers are kept in cache_, and lastRequest_ spaces the requests of all channels, not
 * just of one.
 */
#include "guide/focused_now_next.h"

#include "frame/http/xtream_error.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"
#include "frame/timer_clock.h"
#include "guide/programme_reads.h"
#include "sources/playlists_dao.h"
#include "sources/xtream_client.h"
#include "sources/xtream_client_pool.h"
#include "sources/xtream_short_guide.h"

#include <algorithm>

namespace torvel {

FocusedNowNextReader::FocusedNowNextReader(CatalogDatabase &db, std::shared_ptr<XtreamClientPool> pool,
                                           SettingsStore &settings, TimeSource now, std::shared_ptr<TimerClock> timers)
    : db_(db), pool_(std::move(pool)), settings_(settings), now_(std::move(now)), timers_(std::move(timers))
{}

FocusedNowNextReader::~FocusedNowNextReader() { dispose(); }

// The generation goes up first, because completing the wait below may resume the old read at once,
// and it must then find itself outdated.
void FocusedNowNextReader::cancel()
{
    ++generation_;
    if (throttleTimer_)
        throttleTimer_->stop();
    // The member is emptied before the completion, so resumed code does not meet the old completer
    // there.
    if (throttleWait_)
        std::exchange(throttleWait_, nullptr)->complete(); // the waiting read ends as superseded
    if (running_)
        std::exchange(running_, std::nullopt)->cancel();
}

void FocusedNowNextReader::dispose()
{
    // Makes a second call harmless, such as the destructor's after an explicit dispose.
    if (*disposed_)
        return;
    cancel();
    *disposed_ = true;
    cache_.clear();
    throttleTimer_.reset();
}

// Gives nullopt for a superseded or disposed read, and a default result for a failure or a missing
// playlist. The last flag of an answer is true when the pair came from the server, directly or
// through the cache.
QCoro::Task<std::optional<FocusedNowNextRead>> FocusedNowNextReader::refreshNowNext(qint64 playlistId, Channel channel)
{
    if (*disposed_)
        co_return std::nullopt;
    cancel();
    const quint64 generation = generation_;
    const auto disposed = disposed_; // outlives the reader for the checks below
    const QString key = channel->key.text();

    std::optional<FocusedNowNextRead> out;
    try {
        EpgDao dao(db_);
        auto guideRead = dao.currentProgrammes(playlistId, {key}, now_(), settings_.read(settings::epgOverrideAll));
        const NowNext fromGuide = (co_await std::move(guideRead)).value(key);
        if (*disposed || !current(generation))
            co_return std::nullopt;
        // A stored guide that knows only the next programme is not enough here, and the server is
        // asked if possible.
        if (fromGuide.now)
            co_return FocusedNowNextRead{true, fromGuide, false};

        PlaylistsDao playlists(db_);
        auto playlistRead = playlists.getPlaylist(playlistId);
        const std::optional<Playlist> playlist = co_await std::move(playlistRead);
        if (*disposed || !current(generation))
            co_return std::nullopt;
        if (!playlist)
            co_return FocusedNowNextRead{};
        const QString streamId = channel->streamId.value_or(QString()).trimmed();
        // Without a server to ask, the stored pair is the answer even though it has no current
        // programme.
        if (playlist->kind != PlaylistKind::xtream || streamId.isEmpty())
            co_return FocusedNowNextRead{true, fromGuide, false};
        auto clientTask = pool_->clientFor(*playlist);
        const std::shared_ptr<XtreamClient> client = co_await std::move(clientTask);
        if (*disposed || !current(generation))
            co_return std::nullopt;

        const Key cacheKey{playlistId, streamId};
        // After a throttle wait the time, the cache and the last request are all looked at again.
        for (;;) {
            const UtcMicros t = now_();
            const auto cached =
                std::find_if(cache_.begin(), cache_.end(), [&](const Cached &c) { return c.key == cacheKey; });
            if (cached != cache_.end()) {
                const auto age = t - cached->fetchedAt;
                // A negative age, after the clock was set back, rejects the entry. So does a
                // missing validUntil, and a programme ending at exactly t counts as over.
                if (age >= decltype(age)::zero() && age < freshness && cached->validUntil && *cached->validUntil > t) {
                    const NowNext pair = pickNowNext(cached->listings, t);
                    if (pair.now && (*pair.now)->stopUtc > t)
                        co_return FocusedNowNextRead{true, pair, true};
                }
            }
            if (!lastRequest_)
                break;
            const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(t - *lastRequest_);
            // With a 300 ms throttle, a request 120 ms ago means waiting 180 ms, and one 300 ms
            // ago means none. A negative gap, from a clock set back, also goes straight on.
            if (since < std::chrono::milliseconds::zero() || since >= throttle)
                break;
            // Too soon after the last request: the whole step again once 300 ms have passed.
            if (!throttleTimer_) {
                // Created and connected once, then reused, so a timeout has a single handler.
                throttleTimer_ = timers_->createTimer();
                QObject::connect(throttleTimer_.get(), &ClockTimer::timeout, [this] {
                    if (throttleWait_)
                        std::exchange(throttleWait_, nullptr)->complete();
                });
            }
            throttleWait_ = makeCompleter();
            // The local copy keeps the completer alive when the timer or cancel empties the
            // member.
            const CompleterPtr wait = throttleWait_;
            throttleTimer_->start(throttle - since);
            co_await awaitCompleter(wait);
            if (*disposed || !current(generation))
                co_return std::nullopt;
        }

        const CancelToken token;
        running_ = token;
        // Set before the request is sent, so one that fails or is cancelled counts for the
        // throttle too.
        lastRequest_ = now_();
        ++requests_;
        auto request = loadNowNextListings(*client, streamId, token, playlist->serverOffsetMin,
                                           channel->epgXmlId.value_or(QString()));
        const QList<Programme> listings = co_await std::move(request);
        if (*disposed || !current(generation))
            co_return std::nullopt;
        // Reset only after the check above, since in an outdated read running_ may already belong
        // to a newer one.
        running_.reset();
        // The time is taken again because the request itself took time, and a programme may have
        // ended meanwhile.
        const UtcMicros t = now_();
        const NowNext pair = pickNowNext(listings, t);
        remember(cacheKey, t, pair, listings);
        out = FocusedNowNextRead{true, pair, true};
    } catch (const XtreamCancelledError &) {
        co_return std::nullopt; // a newer selection
    } catch (...) {
        if (*disposed || !current(generation))
            co_return std::nullopt;
        running_.reset();
        // Nothing is cached for a failure, so a later read asks the server again.
        out = FocusedNowNextRead{};
    }
    co_return out;
}

void FocusedNowNextReader::remember(const Key &key, UtcMicros fetchedAt, const NowNext &pair,
                                    const QList<Programme> &listings)
{
    // The entry holds until its current programme ends. Without a current programme there is no
    // end time, and the lookup above then passes over the entry.
    const std::optional<UtcMicros> validUntil =
        pair.now ? std::optional<UtcMicros>((*pair.now)->stopUtc) : std::nullopt;
    putNewest(cache_, Cached{key, fetchedAt, validUntil, listings}, capacity);
}

} // namespace torvel
