#pragma once
// Archive addresses of past programmes: the catch-up templates of M3U
// playlists with their placeholders, the shift and Flussonic forms and the
// Xtream timeshift addresses. Pure computations; none of the text forms
// prints an address, a template, a header or a catch-up id.
//
//   CatchupRequest r{.mode = CatchupMode::append, .streamUrl = url, .source = "?utc={utc}", ...};
//   buildCatchupUrl(r)->url;   // url + "?utc=" + the start epoch

#include "data/catalog_values.h"
#include "frame/clock.h"
#include "sources/playlist.h"

#include <QString>

#include <optional>
#include <set>

namespace torvel {

class XtreamUrls;

struct CatchupRequest {
    CatchupMode mode = CatchupMode::none;
    QString streamUrl;             // the channel's address, maybe with "|" headers
    std::optional<QString> source; // the address template
    UtcTime startUtc{};
    Micros duration{}; // from startUtc to the programme's end
    UtcTime nowUtc{};
    double correctionH = 0.0;
    qint64 endPadMin = 0;
    bool correctEpochs = false;
    std::optional<QString> catchupId;

    bool operator==(const CatchupRequest &) const = default;
    QString toString() const;
};

struct CatchupTokenValues {
    qint64 startEpoch = 0;
    qint64 endEpoch = 0;
    qint64 nowEpoch = 0;
    qint64 durSec = 0;
    qint64 offSec = 0;
    qint64 corrMin = 0;
    bool correctEpochs = false;
    UtcTime shiftedStart{};
    UtcTime shiftedEnd{};
    UtcTime shiftedNow{};
    std::optional<QString> catchupId; // percent-encoded

    QString toString() const;
};

struct CatchupUrl {
    QString url;
    bool isLive = false;
    qint64 durationMin = 0;
    UtcTime urlStartUtc{};
    std::set<QString> unknownTokens; // placeholders left as written

    bool operator==(const CatchupUrl &) const = default;
    QString toString() const;
};

// Hours of correction plus extra minutes as whole minutes: hours beyond 7
// days (or not finite) count as 0, halves round away from zero, the extra
// and the sum are held within ±20160.
qint64 correctionMinutes(double hours, qint64 extraMinutes = 0);

// "YYYY-MM-DD:HH-MM" from the UTC fields ("-" before a negative year).
QString xtreamStartText(UtcTime t);

// The time cut down to a whole minute in the frame shifted by `shiftMin`.
UtcTime floorToMinuteShifted(UtcTime t, qint64 shiftMin);

CatchupTokenValues catchupTokenValues(const CatchupRequest &request);

// The address of the request; none when the mode offers no archive address
// for this channel. A programme that started less than a second before now
// gives the live address with isLive set.
std::optional<CatchupUrl> buildCatchupUrl(const CatchupRequest &request);

struct XtreamTimeshift {
    Micros remaining{};
    qint64 endPadMin = 0;
    LiveFormat liveFormat = LiveFormat::ts;
    qint64 serverOffsetMin = 0;
    UtcTime at{};
    double correctionH = 0.0;
    QString streamId;
    CatchupStyle style = CatchupStyle::path;
};
// The timeshift address of an Xtream login in path or php style. Throws
// XtreamFormatError for a blank stream id.
QString xtreamTimeshiftUrl(const XtreamUrls &urls, const XtreamTimeshift &shift);

} // namespace torvel
