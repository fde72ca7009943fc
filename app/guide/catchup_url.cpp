/*
 * Computes the addresses under which a provider replays a past programme. A request is first
 * reduced to one set of token values; the mode then decides whether a template is filled with
 * them, a fixed query is added or the channel's own address is taken apart by a pattern and
 * rebuilt. Headers after "|" are cut off first and put back last, unless the template brings its
 * own. Clock correction moves the instant and then reads its UTC fields, so no time zone is
 * consulted. Addresses for an Xtream login are built separately, from its credentials.
 */
#include "guide/catchup_url.h"

#include "sources/m3u_catchup.h"
#include "sources/m3u_util.h"
#include "sources/xtream_urls.h"

#include <QUrl>

#include <cmath>

namespace torvel {

namespace {

// Fourteen days in minutes, twice the 10080 that the hours of a correction may reach alone.
constexpr qint64 kMaxCorrectionMinutes = 20160;

qint64 clamp(qint64 v, qint64 lo, qint64 hi) { return v < lo ? lo : v > hi ? hi : v; }

// Whole minutes of a positive duration, rounded up.
qint64 minutesRoundedUp(Micros d) { return (d.count() - 1) / kMicrosPerMinute + 1; }

UtcTime plusMinutes(UtcTime t, qint64 minutes)
{
    qint64 micros = 0;
    // On overflow the builtin leaves a wrapped product in micros, so the bound of the matching
    // sign replaces it before the saturating addition.
    if (__builtin_mul_overflow(minutes, kMicrosPerMinute, &micros))
        micros = minutes > 0 ? kMaxTimeMicros : kMinTimeMicros;
    return addSaturated(t, Micros(micros));
}

QString two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// The sign is added after the padding so that it does not use up a digit: -5 with four digits
// gives "-0005".
QString yearText(qint64 year, int digits)
{
    const qint64 magnitude = year < 0 ? -year : year;
    const QString t = QStringLiteral("%1").arg(magnitude, digits, 10, QLatin1Char('0'));
    return year < 0 ? QLatin1Char('-') + t : t;
}

struct Fields {
    qint64 year;
    qint64 month, day, hour, minute, second;
};

Fields fieldsOf(UtcTime t)
{
    // Floor division keeps times before 1970 right: one microsecond before the epoch falls on day
    // -1 at second 86399, where truncation would give day 0 and a negative time.
    const qint64 micros = microsSinceEpoch(t);
    const CivilDate date = civilFromDays(floorDiv(micros, kMicrosPerDay));
    const qint64 secondOfDay = (micros - floorDiv(micros, kMicrosPerDay) * kMicrosPerDay) / kMicrosPerSecond;
    return {date.year, date.month, date.day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
}

// "Y" four-digit year; "m", "d", "H", "M", "S" two digits; anything else copied.
QString formatLetters(UtcTime t, QStringView format)
{
    const Fields f = fieldsOf(t);
    QString out;
    // There is no escape for the six letters: "Y-m-d" gives "2024-03-05", and a literal "d" cannot
    // be written.
    for (QChar c : format) {
        switch (c.unicode()) {
        case u'Y': out += yearText(f.year, 4); break;
        case u'm': out += two(f.month); break;
        case u'd': out += two(f.day); break;
        case u'H': out += two(f.hour); break;
        case u'M': out += two(f.minute); break;
        case u'S': out += two(f.second); break;
        default: out += c;
        }
    }
    return out;
}

// The pattern cut into runs of one character: yyyy, yy, MM, dd, HH, mm, ss
// give fields; every other run is copied.
QString formatRuns(UtcTime t, QStringView pattern)
{
    const Fields f = fieldsOf(t);
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        qsizetype j = i;
        while (j < pattern.size() && pattern[j] == pattern[i])
            ++j;
        // A run must match in full length, so "yyyyMMdd" gives "20240305" while "MMM" is copied as
        // it stands.
        const QStringView run = pattern.sliced(i, j - i);
        if (run == QStringLiteral("yyyy"))
            out += yearText(f.year, 4);
        else if (run == QStringLiteral("yy"))
            out += yearText(f.year % 100, 2);
        else if (run == QStringLiteral("MM"))
            out += two(f.month);
        else if (run == QStringLiteral("dd"))
            out += two(f.day);
        else if (run == QStringLiteral("HH"))
            out += two(f.hour);
        else if (run == QStringLiteral("mm"))
            out += two(f.minute);
        else if (run == QStringLiteral("ss"))
            out += two(f.second);
        else
            out += run;
        i = j;
    }
    return out;
}

std::optional<QString> startFieldValue(const CatchupTokenValues &v, QStringView name)
{
    // The size test comes first because "{}" arrives here as an empty name, for which name[0]
    // would be out of range.
    if (name.size() != 1 || !QStringView(QStringLiteral("YmdHMS")).contains(name[0]))
        return std::nullopt;
    return formatLetters(v.shiftedStart, name);
}

std::optional<qint64> positiveDivisor(QStringView format)
{
    // Nine digits at most keep the sum far from overflow. Zero is refused below because the caller
    // divides by the result.
    if (format.isEmpty() || format.size() > 9)
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : format) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n > 0 ? std::optional<qint64>(n) : std::nullopt;
}

// Handles "name:format" placeholders. No value means that the combination is not supported, and
// the template filler then leaves the placeholder as written.
std::optional<QString> formattedValue(const CatchupTokenValues &v, QStringView name, QStringView format, bool dollar)
{
    if (format.isEmpty())
        return std::nullopt;
    if (!dollar && (name == QStringLiteral("duration") || name == QStringLiteral("offset"))) {
        const std::optional<qint64> n = positiveDivisor(format);
        if (!n)
            return std::nullopt;
        // The format is a divisor here: "{duration:60}" with 5400 seconds gives 90, and any
        // remainder is dropped.
        return QString::number((name == QStringLiteral("duration") ? v.durSec : v.offSec) / *n);
    }
    // Formatted times use the shifted instants whatever correctEpochs says; that flag affects
    // plain epoch numbers only.
    if (name == QStringLiteral("start") || (!dollar && name == QStringLiteral("utc")))
        return formatLetters(v.shiftedStart, format);
    if (name == QStringLiteral("end") || (!dollar && name == QStringLiteral("utcend")))
        return formatLetters(v.shiftedEnd, format);
    if (name == QStringLiteral("timestamp") || (!dollar && name == QStringLiteral("lutc")) ||
        (dollar && name == QStringLiteral("now")))
        return formatLetters(v.shiftedNow, format);
    return std::nullopt;
}

std::optional<QString> placeholderValue(const CatchupTokenValues &v, QStringView name, bool dollar)
{
    // These forms must be recognised before the search for a colon, since a pattern such as
    // "${(b)HH:mm}" contains one itself.
    if (name.startsWith(QStringLiteral("(b)")) || name.startsWith(QStringLiteral("(e)"))) {
        const QStringView pattern = name.sliced(3);
        if (!dollar || pattern.isEmpty())
            return std::nullopt;
        return formatRuns(name.startsWith(QStringLiteral("(b)")) ? v.shiftedStart : v.shiftedEnd, pattern);
    }
    if (const qsizetype colon = name.indexOf(u':'); colon >= 0)
        return formattedValue(v, name.first(colon), name.sliced(colon + 1), dollar);
    // Epoch seconds move only when the request asks for it: a correction of 60 minutes then adds
    // 3600 to start and end. The current time below is never moved.
    const qint64 a = v.correctEpochs ? v.corrMin * 60 : 0;
    if (name == QStringLiteral("start") || (!dollar && name == QStringLiteral("utc")))
        return QString::number(v.startEpoch + a);
    if (name == QStringLiteral("end") || (!dollar && name == QStringLiteral("utcend")))
        return QString::number(v.endEpoch + a);
    if (name == QStringLiteral("timestamp") || (!dollar && name == QStringLiteral("lutc")) ||
        (dollar && name == QStringLiteral("now")))
        return QString::number(v.nowEpoch);
    if (name == QStringLiteral("duration"))
        return QString::number(v.durSec);
    if (dollar && name == QStringLiteral("offset"))
        return QString::number(v.offSec);
    // Without an id this yields no value, like an unknown name; buildCatchupUrl turns such
    // templates down before filling them.
    if (!dollar && name == QStringLiteral("catchup-id"))
        return v.catchupId;
    return startFieldValue(v, name);
}

// Copies the template and replaces "{name}" and "${name}". Inserted values go straight to the
// output and are not scanned again, so braces inside a value have no effect.
QString fillCatchupTemplate(QStringView tpl, const CatchupTokenValues &v, std::set<QString> &unknown)
{
    QString out;
    out.reserve(tpl.size() + 32);
    for (qsizetype i = 0; i < tpl.size();) {
        const bool dollar = tpl[i] == u'$' && i + 1 < tpl.size() && tpl[i + 1] == u'{';
        if (!dollar && tpl[i] != u'{') {
            out += tpl[i++];
            continue;
        }
        const qsizetype open = dollar ? 2 : 1;
        const qsizetype close = tpl.indexOf(u'}', i + open);
        const qsizetype nested = tpl.indexOf(u'{', i + open);
        // An opening without a close, or with another "{" before it, is plain text. Only the
        // opening itself is copied, so in "{a{utc}" the inner "{utc}" is still filled.
        if (close < 0 || (nested >= 0 && nested < close)) {
            out += tpl.sliced(i, open);
            i += open;
            continue;
        }
        const QStringView raw = tpl.sliced(i, close - i + 1);
        if (const std::optional<QString> value = placeholderValue(v, tpl.sliced(i + open, close - i - open), dollar)) {
            out += *value;
        } else {
            // An unknown placeholder stays in the address and is also reported to the caller,
            // braces included.
            out += raw;
            unknown.insert(raw.toString());
        }
        i = close + 1;
    }
    return out;
}

QString appendCatchupTemplate(const QString &bare, QString tpl, const CatchupTokenValues &v, std::set<QString> &unknown)
{
    // Fits the template's first character to the address: "?utc={utc}" after "a?x=1" becomes
    // "a?x=1&utc=…", and a leading "&" after an address without a query becomes "?". Any other
    // beginning is joined unchanged.
    const bool hasQuery = bare.contains(u'?');
    if (tpl.startsWith(u'?') && hasQuery)
        tpl[0] = u'&';
    else if (tpl.startsWith(u'&') && !hasQuery)
        tpl[0] = u'?';
    return bare + fillCatchupTemplate(tpl, v, unknown);
}

// Encodes everything except the characters that JavaScript's encodeURIComponent keeps. "/" and "&"
// are encoded too, so a value stays within one path segment or query field.
QString uriComponent(const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text, "!*'()")); }

} // namespace

qint64 correctionMinutes(double hours, qint64 extraMinutes)
{
    double m = hours * 60.0;
    // NaN compares false with every bound, so the finite test must catch it before the conversion
    // to an integer, which would be undefined. 5.5 hours give 330; 200 hours give 12000, which is
    // over the limit and counts as 0.
    if (!std::isfinite(m) || std::fabs(m) > 10080.0)
        m = 0.0;
    const qint64 base = qint64(std::round(m));
    // The extra is limited before the addition so that an extreme value cannot overflow the sum.
    const qint64 extra = clamp(extraMinutes, -kMaxCorrectionMinutes, kMaxCorrectionMinutes);
    return clamp(base + extra, -kMaxCorrectionMinutes, kMaxCorrectionMinutes);
}

QString xtreamStartText(UtcTime t)
{
    const Fields f = fieldsOf(t);
    return yearText(f.year, 4) + QLatin1Char('-') + two(f.month) + QLatin1Char('-') + two(f.day) + QLatin1Char(':') +
           two(f.hour) + QLatin1Char('-') + two(f.minute);
}

// With a shift of 60, 12:34:56 becomes 13:34:56, is cut to 13:34:00 and returns as 12:34:00. The
// result is an unshifted instant again.
UtcTime floorToMinuteShifted(UtcTime t, qint64 shiftMin)
{
    const qint64 shifted = microsSinceEpoch(plusMinutes(t, shiftMin));
    return plusMinutes(utcFromMicros(floorDiv(shifted, kMicrosPerMinute) * kMicrosPerMinute), -shiftMin);
}

CatchupTokenValues catchupTokenValues(const CatchupRequest &r)
{
    CatchupTokenValues v;
    const qint64 pad = clamp(r.endPadMin, 0, 1440);
    // A programme of 89.5 minutes with a pad of 5 counts as 90 + 5 = 95. Without a positive
    // duration the pad stands alone, and the result is at least 1 so that no address asks for an
    // empty stretch.
    const qint64 durMin = std::max<qint64>(1, r.duration.count() > 0 ? pad + minutesRoundedUp(r.duration) : pad);
    v.startEpoch = floorDiv(microsSinceEpoch(r.startUtc), kMicrosPerSecond);
    v.nowEpoch = floorDiv(microsSinceEpoch(r.nowUtc), kMicrosPerSecond);
    v.durSec = durMin * 60;
    // The end follows from the floored start and the padded length, so end minus start equals
    // durSec, a multiple of 60. Later divisions by 60 are therefore exact.
    v.endEpoch = v.startEpoch + v.durSec;
    v.offSec = v.nowEpoch - v.startEpoch;
    v.corrMin = correctionMinutes(r.correctionH);
    v.correctEpochs = r.correctEpochs;
    v.shiftedStart = plusMinutes(r.startUtc, v.corrMin);
    // Computed from the start with the same padded minutes as endEpoch, so that both forms of the
    // end agree.
    v.shiftedEnd = plusMinutes(r.startUtc, v.corrMin + durMin);
    v.shiftedNow = plusMinutes(r.nowUtc, v.corrMin);
    if (r.catchupId) {
        // A blank id counts as none, which makes templates that need one unusable.
        const QString id = r.catchupId->trimmed();
        if (!id.isEmpty())
            v.catchupId = uriComponent(id);
    }
    return v;
}

std::optional<CatchupUrl> buildCatchupUrl(const CatchupRequest &r)
{
    if (r.mode == CatchupMode::none)
        return std::nullopt;
    // Covers programmes that start in the future as well, since the difference is then negative.
    // The stream address goes back whole, with its headers, before any template or pattern is
    // looked at.
    if (r.nowUtc - r.startUtc < std::chrono::seconds(1))
        return CatchupUrl{.url = r.streamUrl, .isLive = true, .durationMin = 0, .urlStartUtc = r.startUtc};

    const CatchupTokenValues v = catchupTokenValues(r);
    // The queries and patterns below must see the address alone; a "?" inside a header would
    // otherwise pass for a query.
    const QString bare = m3u::splitPipeHeaders(r.streamUrl).address;
    const std::optional<QString> streamTail = m3u::pipeHeaderTail(r.streamUrl);
    std::set<QString> unknown;
    std::optional<QString> ownTail;
    QString url;

    // The template when it can be used: not blank, and not asking for "{catchup-id}" when the
    // request has none.
    const auto templateText = [&]() -> std::optional<QString> {
        if (!r.source)
            return std::nullopt;
        const QString t = r.source->trimmed();
        if (t.isEmpty() || (t.contains(QStringLiteral("{catchup-id}")) && !v.catchupId))
            return std::nullopt;
        return t;
    };

    switch (r.mode) {
    case CatchupMode::none: return std::nullopt;
    case CatchupMode::defaultMode:
    case CatchupMode::append:
    case CatchupMode::vod: {
        const std::optional<QString> tpl = templateText();
        if (!tpl)
            return std::nullopt;
        // In the default mode the template's first character decides: "?" or "&" makes it an
        // addition to the channel's address, anything else a complete address. The vod mode takes
        // it as complete in either case.
        const bool appended = r.mode == CatchupMode::append ||
                              (r.mode == CatchupMode::defaultMode && (tpl->startsWith(u'?') || tpl->startsWith(u'&')));
        url = appended ? appendCatchupTemplate(bare, *tpl, v, unknown) : fillCatchupTemplate(*tpl, v, unknown);
        // A template chooses what is opened: only the network streams that a
        // playlist entry may name, never a local file or a player protocol.
        if (!m3u::hasPlayableNetworkScheme(url))
            return std::nullopt;
        // Read from the filled address, so headers written in the template take the place of the
        // channel's own.
        ownTail = m3u::pipeHeaderTail(url);
        break;
    }
    case CatchupMode::shift:
        // Going through the template filler makes "utc" follow correctEpochs like any other start
        // placeholder.
        url = bare + (bare.contains(u'?') ? u'&' : u'?') +
              fillCatchupTemplate(QStringLiteral("utc={utc}&lutc={lutc}"), v, unknown);
        break;
    case CatchupMode::flussonic: {
        const QRegularExpressionMatch m = flussonicAddressPattern().match(bare);
        if (!m.hasMatch())
            return std::nullopt;
        const QString server = m.captured(1), path = m.captured(2), prefix = m.captured(3), query = m.captured(5);
        // The mpegts form names the absolute start epoch, the other form the seconds between start
        // and now. For an hour ago the latter ends in "timeshift_rel-3600.m3u8", with "video-" in
        // front when the prefix is "video"; "index" adds nothing.
        if (m.captured(4) == QStringLiteral("mpegts")) {
            const qint64 a = v.correctEpochs ? v.corrMin * 60 : 0;
            url = server + u'/' + path + QStringLiteral("/timeshift_abs-") + QString::number(v.startEpoch + a) +
                  QStringLiteral(".ts") + query;
        } else {
            const QString p = (!prefix.isEmpty() && prefix != QStringLiteral("index")) ? prefix + u'-' : QString();
            url = server + u'/' + path + u'/' + p + QStringLiteral("timeshift_rel-") + QString::number(v.offSec) +
                  QStringLiteral(".m3u8") + query;
        }
        break;
    }
    case CatchupMode::xc: {
        const QRegularExpressionMatch m = xtreamLiveAddressPattern().match(bare);
        if (!m.hasMatch())
            return std::nullopt;
        // The start is written in corrected time whatever correctEpochs says, because it is a
        // formatted time and not an epoch.
        const QString start = xtreamStartText(plusMinutes(r.startUtc, correctionMinutes(r.correctionH)));
        url = m.captured(1) + QStringLiteral("/timeshift/") + m.captured(2) + u'/' + m.captured(3) + u'/' +
              QString::number(v.durSec / 60) + u'/' + start + u'/' + m.captured(4) +
              (m.captured(5).startsWith(QStringLiteral(".m3u")) ? QStringLiteral(".m3u8") : QStringLiteral(".ts"));
        break;
    }
    }
    // The channel's headers return only when the template brought none; the two sets are not
    // merged.
    if (!ownTail && streamTail)
        url += u'|' + *streamTail;
    // The xc address names its start without seconds, so playback begins at the cut minute.
    // Reporting that instant lets a caller map stream positions to the right time.
    const UtcTime urlStart =
        r.mode == CatchupMode::xc ? floorToMinuteShifted(r.startUtc, correctionMinutes(r.correctionH)) : r.startUtc;
    return CatchupUrl{.url = url,
                      .isLive = false,
                      .durationMin = v.durSec / 60,
                      .urlStartUtc = urlStart,
                      .unknownTokens = std::move(unknown)};
}

QString xtreamTimeshiftUrl(const XtreamUrls &urls, const XtreamTimeshift &s)
{
    const QString id = xtreamIdSegment(s.streamId);
    // The server's offset is added to the user's correction: 1 hour and 120 minutes shift the
    // start by 180 minutes.
    const QString start = xtreamStartText(plusMinutes(s.at, correctionMinutes(s.correctionH, s.serverOffsetMin)));
    // 30 minutes and 10 seconds remaining with a pad of 5 give 31 + 5 = 36.
    const qint64 minutes =
        std::max<qint64>(1, s.remaining.count() > 0 ? s.endPadMin + minutesRoundedUp(s.remaining) : s.endPadMin);
    const QString user = uriComponent(urls.username());
    const QString password = uriComponent(urls.password());
    QString base = urls.base();
    // Trailing slashes go first because both styles add their own, which would otherwise double.
    while (base.endsWith(u'/'))
        base.chop(1);
    // The php style carries its values in the query and no file ending, so liveFormat matters only
    // to the path style.
    if (s.style == CatchupStyle::php)
        return base + QStringLiteral("/streaming/timeshift.php?username=") + user + QStringLiteral("&password=") +
               password + QStringLiteral("&stream=") + id + QStringLiteral("&start=") + start +
               QStringLiteral("&duration=") + QString::number(minutes);
    return base + QStringLiteral("/timeshift/") + user + u'/' + password + u'/' + QString::number(minutes) + u'/' +
           start + u'/' + id + u'.' + storedText(s.liveFormat);
}

// ---- text forms --------------------------------------------------------------

QString CatchupRequest::toString() const
{
    return QStringLiteral("CatchupRequest(") + catchupModeName(mode) + QStringLiteral(", startUtc: ") +
           value::text(startUtc) + QStringLiteral(", duration: ") + value::text(duration) +
           QStringLiteral(", nowUtc: ") + value::text(nowUtc) + QStringLiteral(", correctionH: ") +
           QString::number(correctionH) + QStringLiteral(", endPadMin: ") + QString::number(endPadMin) +
           QStringLiteral(", correctEpochs: ") + boolText(correctEpochs) + QStringLiteral(", hasSource: ") +
           boolText(source.has_value()) + QStringLiteral(", hasCatchupId: ") + boolText(catchupId.has_value()) +
           QLatin1Char(')');
}

QString CatchupTokenValues::toString() const
{
    return QStringLiteral("CatchupTokenValues(startEpoch: ") + QString::number(startEpoch) +
           QStringLiteral(", endEpoch: ") + QString::number(endEpoch) + QStringLiteral(", nowEpoch: ") +
           QString::number(nowEpoch) + QStringLiteral(", durSec: ") + QString::number(durSec) +
           QStringLiteral(", offSec: ") + QString::number(offSec) + QStringLiteral(", corrMin: ") +
           QString::number(corrMin) + QStringLiteral(", correctEpochs: ") + boolText(correctEpochs) + QLatin1Char(')');
}

QString CatchupUrl::toString() const
{
    // The set is ordered, so equal sets print their placeholders in the same order.
    QStringList tokens(unknownTokens.begin(), unknownTokens.end());
    return QStringLiteral("CatchupUrl(isLive: ") + boolText(isLive) + QStringLiteral(", durationMin: ") +
           QString::number(durationMin) + QStringLiteral(", urlStartUtc: ") + value::text(urlStartUtc) +
           QStringLiteral(", unknownTokens: {") + tokens.join(QStringLiteral(", ")) + QStringLiteral("})");
}

} // namespace torvel
