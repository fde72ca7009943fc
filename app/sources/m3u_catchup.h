#pragma once
// The catch-up settings of an M3U channel, read from its entry's attributes
// with the playlist header's attributes as fallback.

#include "data/catalog_values.h"
#include "sources/m3u_util.h"

#include <QRegularExpression>
#include <QString>

#include <optional>

namespace torvel {

struct M3uCatchupConfig {
    CatchupMode mode = CatchupMode::none; // none when unusable with the address
    qint64 days = 0;                      // 0..365
    std::optional<QString> source;        // the trimmed address template
    std::optional<double> correction;     // hours, -24..24

    // "M3uCatchupConfig(append, 3 d, source: yes, corr: null)"
    QString toString() const;
    friend bool operator==(const M3uCatchupConfig &, const M3uCatchupConfig &) = default;
};

// The Xtream live address (groups: server, user name, password, stream id,
// extension) and the Flussonic address (groups: server, path, file prefix,
// "mpegts" or ".m3u8", query) that the catch-up modes xc and flussonic need.
const QRegularExpression &xtreamLiveAddressPattern();
const QRegularExpression &flussonicAddressPattern();

// Never fails: missing or malformed attributes give 0 days and mode none.
M3uCatchupConfig parseM3uCatchup(const m3u::TextMap &channel, const m3u::TextMap &header, QStringView streamUrl);

} // namespace torvel
