/*
 * Turns a programme of a channel with catch-up into playable media and rebuilds that media when
 * the viewer seeks. replayIssueOf says why a programme cannot be replayed, replayUrlAt makes the
 * address for a point inside it, and buildReplayRequest wraps the first address into media. The
 * hooks keep the source and the programme, so a seek runs through seekRequest back to replayUrlAt.
 * The media's CatchupBase carries the programme's start, duration and current offset from one
 * rebuild to the next.
 */
#include "guide/replay_session.h"

#include "frame/json.h"
#include "frame/settings/settings_store.h"
#include "guide/catchup_url.h"
#include "guide/replay_hooks.h"
#include "sources/xtream_login.h"

#include <QDateTime>

#include <cmath>

namespace torvel {

namespace {

// The largest offset programmeServerOffsetMin accepts in either direction, in minutes: 14 hours.
constexpr qint64 kMaxServerOffsetMin = 840;

// A finished task: the rebuild is a pure computation, and the coroutine owns
// its result, so nothing refers back to the hook that made it.
QCoro::Task<std::optional<PlayableMedia>> finished(std::optional<PlayableMedia> media) { co_return media; }

} // namespace

// No value means the programme can be replayed. One that is still on air passes the first check,
// as only its start has to lie in the past.
std::optional<ReplayIssue> replayIssueOf(const Channel &channel, const Programme &programme, UtcTime now)
{
    if (programme->startUtc >= now)
        return ReplayIssue::notStarted;
    if (channel->catchupMode == CatchupMode::none || channel->catchupDays <= 0)
        return ReplayIssue::noCatchup;
    if (programme->hasArchive == false)
        return ReplayIssue::unavailable;
    // The cap of 36500 days keeps the product within 64-bit microseconds, however large the
    // channel's day count is. The depth is measured from the programme's start: with 7 days, one
    // that began 7 days and a minute ago is already out of reach.
    const Micros depth = std::chrono::seconds(86400) * std::min<qint64>(channel->catchupDays, 3650 * 10);
    if (programme->stopUtc > programme->startUtc && programme->startUtc >= addSaturated(now, -depth))
        return std::nullopt;
    return ReplayIssue::unavailable;
}

QString ReplayUrl::toString() const
{
    return QStringLiteral("ReplayUrl(urlStartUtc: ") + value::text(urlStartUtc) + u')';
}

// Measures the offset as the parsed server text minus the programme's UTC start: 20:00 against
// 18:00 gives 120 minutes. The playlist's offset, passed as fallback, is used when the text is
// absent, unreadable or too far off.
qint64 programmeServerOffsetMin(const Programme &programme, qint64 fallback)
{
    if (!programme->serverStartText)
        return fallback;
    const Json textValue(programme->serverStartText->toStdString());
    const std::optional<UtcTime> server = parseXtreamDateTime(&textValue);
    if (!server)
        return fallback;
    const double seconds = double((*server - programme->startUtc).count()) / 1e6;
    // Rounding absorbs differences of some seconds: 7190 seconds is 119.83 minutes and becomes
    // 120.
    const double minutes = std::round(seconds / 60.0);
    return std::fabs(minutes) <= kMaxServerOffsetMin ? qint64(minutes) : fallback;
}

// A channel of an Xtream playlist without a usable stream id counts as a plain one: it gets its
// address from buildCatchupUrl and may use its own correction.
bool ReplaySource::isXtreamChannel() const
{
    return playlist.kind == PlaylistKind::xtream && channel->streamId && !channel->streamId->trimmed().isEmpty();
}

double ReplaySource::correctionHours() const
{
    // A channel correction of 0 still counts as set and overrides the playlist's value.
    if (!isXtreamChannel() && channel->catchupCorrectionH)
        return *channel->catchupCorrectionH;
    return playlist.catchupCorrectionH;
}

std::optional<ReplayUrl> ReplaySource::replayUrlAt(UtcTime now, const Programme &programme, UtcTime at) const
{
    try {
        // The address covers only what is left from the requested point: 20 minutes into a
        // 60-minute programme, 40 remain. At or past the stop there is nothing to ask for.
        const Micros remaining = programme->stopUtc - at;
        if (remaining <= Micros::zero())
            return std::nullopt;
        if (isXtreamChannel()) {
            if (!xtream)
                return std::nullopt;
            const qint64 serverOffset = programmeServerOffsetMin(programme, playlist.serverOffsetMin.value_or(0));
            const QString url = xtreamTimeshiftUrl(*xtream, {.remaining = remaining,
                                                             .endPadMin = endPadMin,
                                                             .liveFormat = playlist.liveFormat,
                                                             .serverOffsetMin = serverOffset,
                                                             .at = at,
                                                             .correctionH = correctionHours(),
                                                             .streamId = channel->streamId->trimmed(),
                                                             .style = playlist.catchupStyle});
            // The start returned can differ from the requested point, which is why callers compute
            // their offset from it and not from the seek target.
            return ReplayUrl{url, floorToMinuteShifted(at, correctionMinutes(correctionHours(), serverOffset))};
        }
        const std::optional<CatchupUrl> built = buildCatchupUrl({.mode = channel->catchupMode,
                                                                 .streamUrl = channel->url,
                                                                 .source = channel->catchupSource,
                                                                 .startUtc = at,
                                                                 .duration = remaining,
                                                                 .nowUtc = now,
                                                                 .correctionH = correctionHours(),
                                                                 .endPadMin = endPadMin,
                                                                 .correctEpochs = correctEpochs,
                                                                 .catchupId = programme->catchupId});
        // A live address would not begin at the requested point, so it is refused like a failed
        // build.
        if (!built || built->isLive)
            return std::nullopt;
        return ReplayUrl{built->url, built->urlStartUtc};
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<PlayableMedia> ReplaySource::seekRequest(const PlayableMedia &media, Micros target, UtcTime now,
                                                       const Programme &programme) const
{
    if (!media->catchupBase)
        return std::nullopt;
    const CatchupBase &base = *media->catchupBase;
    const UtcTime start = base->programmeStartUtc;
    const Micros d = base->programmeDuration;
    const Micros oneSecond = std::chrono::seconds(1);
    target = std::max(target, Micros::zero());
    // Stays one second short of the end, so that replayUrlAt still finds time remaining: in a
    // 3600-second programme the last target is 3599. A programme shorter than a second allows only
    // 0.
    if (target > d - oneSecond)
        target = d < oneSecond ? Micros::zero() : d - oneSecond;
    if (now < addSaturated(start, d)) {
        // While the programme is on air, a seek stays 60 seconds behind the clock. With a start at
        // 20:00 and now at 20:30, a target of 29:30 is pulled back to 29:00.
        const Micros cap = (now - start) - std::chrono::seconds(60);
        if (target > cap) {
            // Playback already at or past the cap would jump backwards on a forward seek, so
            // nothing is rebuilt. This also covers the first minute, when the cap is negative and
            // an offset of 0 exceeds it.
            if (base->offset >= cap)
                return std::nullopt;
            target = cap;
        }
    }
    const std::optional<ReplayUrl> r = replayUrlAt(now, programme, addSaturated(start, target));
    if (!r)
        return std::nullopt;
    // The programme's start and duration stay as they were, so the next seek is measured from the
    // same origin; only the address and the offset change.
    return copyWith(media,
                    {.url = r->url,
                     .catchupBase = CatchupBase(
                         {.programmeStartUtc = start, .programmeDuration = d, .offset = r->urlStartUtc - start})});
}

ReplaySource makeReplaySource(Channel channel, Playlist playlist, std::optional<XtreamUrls> xtream,
                              const SettingsStore &settings)
{
    // The settings are read once, here, so a replay keeps its padding and epoch rule even if the
    // settings change while it plays.
    return ReplaySource{.channel = std::move(channel),
                        .playlist = std::move(playlist),
                        .xtream = std::move(xtream),
                        .endPadMin = settings.read(settings::catchupEndPadMin),
                        .correctEpochs = settings.read(settings::catchupCorrectEpochs)};
}

PlayableMedia buildReplayRequest(const ReplaySource &source, const Programme &programme, const ReplayUrl &url)
{
    const Channel &ch = source.channel;
    const QString title = programme->title.trimmed();
    // The offset tells where the address starts relative to the programme, and it can be negative:
    // an address from 20:00:00 for a programme starting at 20:00:30 gives -30 seconds.
    return PlayableMedia({.url = url.url,
                          .headers = ch->headers,
                          .kind = MediaKind::live,
                          .playlistId = ch->playlistId,
                          .itemKey = ch->key,
                          .title = title.isEmpty() ? ch->name : title,
                          .image = ch->logo,
                          .isRadio = ch->isRadio,
                          .drm = ch->drm,
                          .catchupBase = CatchupBase({.programmeStartUtc = programme->startUtc,
                                                      .programmeDuration = programme->stopUtc - programme->startUtc,
                                                      .offset = url.urlStartUtc - programme->startUtc})});
}

PlaybackHooks replayPlaybackHooks(TimeSource clock, std::shared_ptr<const ReplaySource> source, bool clock24h,
                                  HookAction back, Programme programme)
{
    PlaybackHooks hooks;
    // This lambda must be made before onSeekRebuild, which moves source and programme away. It
    // copies just the name and the two instants it shows.
    hooks.controlsInfoBuilder = [name = source->channel->name, start = programme->startUtc, stop = programme->stopUtc,
                                 clock24h](const PlayerScreenHandle &) {
        return HookView{replayCaptionView(), std::make_unique<ReplayCaption>(name, start, stop, clock24h)};
    };
    // Each call copies the back action into a new control, so the builder can run more than once.
    hooks.auxiliaryBuilder = [back = std::move(back)](const PlayerScreenHandle &) {
        return HookView{replayBackView(), std::make_unique<ReplayBackControl>(back)};
    };
    hooks.onSeekRebuild = [clock = std::move(clock), source = std::move(source),
                           programme = std::move(programme)](PlayableMedia current, Duration target) {
        // The clock is asked at every seek, so the limit for a programme still on air moves along
        // with it.
        return finished(source->seekRequest(current, target, clock(), programme));
    };
    return hooks;
}

// Counts calendar dates in the zone, not spans of 24 hours, and is negative for the past: 23:50
// yesterday seen from 00:10 today gives -1, though only 20 minutes lie between.
int calendarDaysBetween(UtcTime instant, UtcTime today, const QTimeZone &zone)
{
    const QDate day = toDateTime(instant).toTimeZone(zone).date();
    const QDate todayDate = toDateTime(today).toTimeZone(zone).date();
    return int(todayDate.daysTo(day));
}

} // namespace torvel
