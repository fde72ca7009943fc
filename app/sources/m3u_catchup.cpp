/*
 * Derives a channel's catch-up settings from its own attributes, those of the playlist header and
 * the stream address. parseM3uCatchup collects days, mode, source and correction, trying the
 * channel before the header for each. At the end usable checks the chosen mode against the address
 * and source, and an unfit mode becomes none.
 */
#include "sources/m3u_catchup.h"

#include "frame/json.h"
#include "frame/lenient_json.h"

#include <QRegularExpression>

#include <array>

namespace torvel {

const QRegularExpression &xtreamLiveAddressPattern()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(http[s]?://[^/]+)/(?:live/)?([^/]+)/([^/]+)/([^/\.]+)(\.ts|\.m3u8?)?$)"));
    return re;
}

const QRegularExpression &flussonicAddressPattern()
{
    static const QRegularExpression re(QStringLiteral(R"(^(http[s]?://[^/]+)/(.*)/([^/]*)(mpegts|\.m3u8)(\?.+=.+)?$)"));
    return re;
}

namespace {

QString trimmedValue(const m3u::TextMap &map, QStringView key)
{
    const QString *value = map.find(key);
    return value ? value->trimmed() : QString();
}

// The first key with a number that is not negative wins; unreadable or negative values pass to the
// next key. A zero counts as found, so it also keeps the header from being asked.
std::optional<qint64> daysFrom(const m3u::TextMap &map)
{
    static const std::array<QStringView, 4> keys{u"catchup-days", u"timeshift", u"tvg-rec", u"catchup-time"};
    for (QStringView key : keys) {
        const QString text = trimmedValue(map, key);
        if (text.isEmpty())
            continue;
        const std::optional<qint64> n = jsonInt(Json(text.toStdString()));
        if (!n || *n < 0)
            continue;
        // This value is divided by 86400 and rounded up: 86400 gives 1 and 90000 gives 2.
        if (key == u"catchup-time")
            return *n / 86400 + (*n % 86400 != 0 ? 1 : 0);
        return *n;
    }
    return std::nullopt;
}

std::optional<CatchupMode> namedMode(const m3u::TextMap &channel, const m3u::TextMap &header)
{
    // Both keys of the channel come before those of the header. An unknown mode name does not end
    // the search.
    for (const m3u::TextMap *map : {&channel, &header})
        for (QStringView key : {QStringView(u"catchup"), QStringView(u"catchup-type")}) {
            const QString text = trimmedValue(*map, key);
            if (text.isEmpty())
                continue;
            if (const std::optional<CatchupMode> mode = parseCatchupMode(text))
                return mode;
        }
    return std::nullopt;
}

std::optional<double> correctionFrom(const m3u::TextMap &map)
{
    const QString text = trimmedValue(map, u"catchup-correction");
    if (text.isEmpty())
        return std::nullopt;
    const std::optional<double> hours = lenient::parseLooseDecimal(Json(text.toStdString()));
    // A value out of range is dropped, not clamped, so the header's correction can still apply.
    if (!hours || *hours < -24.0 || *hours > 24.0)
        return std::nullopt;
    return hours;
}

// Reads config.source, which must be set before the call; bare is the address without its pipe
// headers.
bool usable(CatchupMode mode, const M3uCatchupConfig &config, const QString &bare)
{
    switch (mode) {
    case CatchupMode::none: return true;
    case CatchupMode::defaultMode:
    case CatchupMode::append:
    case CatchupMode::vod: return config.source.has_value();
    case CatchupMode::shift: {
        const QString lower = bare.toLower();
        return lower.startsWith(u"http://") || lower.startsWith(u"https://");
    }
    case CatchupMode::xc: return xtreamLiveAddressPattern().match(bare).hasMatch();
    case CatchupMode::flussonic: return flussonicAddressPattern().match(bare).hasMatch();
    }
    return false;
}

} // namespace

QString M3uCatchupConfig::toString() const
{
    const QString corr = correction ? lenient::realText(*correction) : QStringLiteral("null");
    return QStringLiteral("M3uCatchupConfig(%1, %2 d, source: %3, corr: %4)")
        .arg(catchupModeName(mode))
        .arg(days)
        .arg(source ? QStringLiteral("yes") : QStringLiteral("no"), corr);
}

M3uCatchupConfig parseM3uCatchup(const m3u::TextMap &channel, const m3u::TextMap &header, QStringView streamUrl)
{
    M3uCatchupConfig config;
    std::optional<qint64> days = daysFrom(channel);
    if (!days)
        days = daysFrom(header);
    // The limit is applied to the 64-bit number before it is stored, so a huge value ends as 365.
    config.days = std::clamp<qint64>(days.value_or(0), 0, 365);

    const QString bare = m3u::splitPipeHeaders(streamUrl).address;
    CatchupMode mode = CatchupMode::none;
    // A named mode wins. Otherwise any timeshift text means shift, even one that is not a number,
    // and only then do days above zero with an Xtream address give xc.
    if (const std::optional<CatchupMode> named = namedMode(channel, header))
        mode = *named;
    else if (!trimmedValue(channel, u"timeshift").isEmpty() || !trimmedValue(header, u"timeshift").isEmpty())
        mode = CatchupMode::shift;
    else if (config.days > 0 && xtreamLiveAddressPattern().match(bare).hasMatch())
        mode = CatchupMode::xc;

    QString source = trimmedValue(channel, u"catchup-source");
    if (source.isEmpty())
        source = trimmedValue(header, u"catchup-source");
    if (!source.isEmpty())
        config.source = source;
    config.correction = correctionFrom(channel);
    if (!config.correction)
        config.correction = correctionFrom(header);

    // An unfit mode is not replaced by another guess: append without a source gives none even for
    // an Xtream address. Days, source and correction keep their values.
    config.mode = usable(mode, config, bare) ? mode : CatchupMode::none;
    return config;
}

} // namespace torvel
