#pragma once
// The replay of one past programme of a live channel: its archive address
// at any point of the programme, the media handed to the player, the hooks
// that rebuild the address after a seek, and the checks made before a
// replay starts. Everything here is a pure computation on the UI thread;
// only making the source reads the settings.

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "player/play_request.h"
#include "sources/playlist.h"
#include "sources/xtream_urls.h"

#include <QString>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace torvel {

class SettingsStore;

enum class ReplayIssue { noCatchup, notStarted, unavailable };
TORVEL_ENUM_TABLE(ReplayIssue, {noCatchup, u"noCatchup"}, {notStarted, u"notStarted"}, {unavailable, u"unavailable"});
// "ReplayIssue.noCatchup", ...
inline QString toString(ReplayIssue issue) { return qualifiedEnumText(issue); }

// Why the programme cannot be replayed from its start, or none: not started
// yet, a channel without catch-up, an archive marked missing, or a
// programme outside the channel's archive days.
std::optional<ReplayIssue> replayIssueOf(const Channel &channel, const Programme &programme, UtcTime now);

struct ReplayUrl {
    QString url;
    UtcTime urlStartUtc{}; // where the archive stream begins
    bool operator==(const ReplayUrl &) const = default;
    // "ReplayUrl(urlStartUtc: ...)"; never the address.
    QString toString() const;
};

// The Xtream server's offset for a programme, in minutes: from its server
// start text when that reads as a wall time within 14 hours of the start,
// else the fallback.
qint64 programmeServerOffsetMin(const Programme &programme, qint64 fallback);

struct ReplaySource {
    Channel channel;
    Playlist playlist;
    std::optional<XtreamUrls> xtream; // set for an Xtream login whose client could be built
    qint64 endPadMin = 0;             // the "catchupEndPadMin" setting
    bool correctEpochs = false;       // the "catchupCorrectEpochs" setting

    // An Xtream playlist and a channel with a stream id.
    bool isXtreamChannel() const;
    // The channel's own correction (not for Xtream channels), else the playlist's.
    double correctionHours() const;

    // The address that replays the programme from `at`; none whenever no
    // archive address can be built. Never throws.
    std::optional<ReplayUrl> replayUrlAt(UtcTime now, const Programme &programme, UtcTime at) const;

    // The media of the same programme rebuilt to start near `target` (a
    // position inside the programme), or none: no window, nothing newer to
    // reach while the programme is on air, or no address.
    std::optional<PlayableMedia> seekRequest(const PlayableMedia &media, Micros target, UtcTime now,
                                             const Programme &programme) const;
};

// A replay source with the settings read from the store.
ReplaySource makeReplaySource(Channel channel, Playlist playlist, std::optional<XtreamUrls> xtream,
                              const SettingsStore &settings);

// The live media of the replay: the programme's title (the channel's name
// when blank), the channel's logo, headers, key and flags, and the window of
// the programme with the stream's offset.
PlayableMedia buildReplayRequest(const ReplaySource &source, const Programme &programme, const ReplayUrl &url);

// The hooks of a replay: the seek rebuild on the clock's now, the caption
// under the player's title (times of day by `clock24h`) and the "Back to
// replay list" button, which runs the opener's `back`.
PlaybackHooks replayPlaybackHooks(TimeSource clock, std::shared_ptr<const ReplaySource> source, bool clock24h,
                                  HookAction back, Programme programme);

// Whole calendar days from today's local date to the instant's local date.
int calendarDaysBetween(UtcTime instant, UtcTime today, const QTimeZone &zone = QTimeZone::systemTimeZone());

} // namespace torvel
