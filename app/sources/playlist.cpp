/*
 * Turns playlists and their account details into JSON, reads account details back, and derives the
 * hashes, sort order and identity keys by which playlists are compared. Dates read from a stored
 * account are checked step by step and reduced to a UTC instant before they reach AccountInfo.
 * Matching incoming playlists to existing ones builds on the other parts: the existing list is put
 * in playlist order, indexed by uid and by identity key, and then searched by uid first. No state
 * is kept between calls apart from constant patterns and a shared null value.
 */
#include "sources/playlist.h"

#include "frame/credential_store.h"
#include "frame/json.h"
#include "frame/lenient_json.h"
#include "sources/input_validation.h"

#include <QDate>
#include <QDateTime>
#include <QHashFunctions>
#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>

namespace torvel {

namespace {

bool isValidCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The month test must come first, because m - 1 indexes the table below. The table gives
    // February 28 days and the leap test raises that to 29: 1900 divides by 100 but not by 400, so
    // 29 February 1900 is refused, while 2000 passes.
    if (m < 1 || m > 12 || d < 1)
        return false;
    static constexpr unsigned lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= (m == 2 && leap ? 29u : lengths[m - 1]);
}

} // namespace

namespace {

// An ISO-8601 date or date-time text of a stored account; a time without
// zone is local time. None when it does not parse, or when the instant
// falls outside the representable range or away from the written year.
std::optional<UtcMicros> accountDateOf(const Json &value)
{
    if (!value.is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(value.get_ref<const std::string &>());

    // The year is checked by itself before the full pattern runs. A dash must follow its digits,
    // so a text such as 20240115 already yields none here.
    static const QRegularExpression yearPrefix(QStringLiteral("^([+-]?[0-9]+)-"));
    qsizetype start = 0;
    while (start < text.size() && isInputWhiteSpace(text[start]))
        ++start;
    const auto prefix = yearPrefix.match(QStringView(text).mid(start));
    if (!prefix.hasMatch())
        return std::nullopt;
    QString yearDigits = prefix.captured(1);
    if (yearDigits.startsWith(u'+') || yearDigits.startsWith(u'-'))
        yearDigits = yearDigits.mid(1);
    // Leading zeros do not count towards the length limit, so 002024 is measured as 2024. The size
    // test keeps the last digit, so 0000 becomes 0 and not an empty text.
    while (yearDigits.size() > 1 && yearDigits.startsWith(u'0'))
        yearDigits = yearDigits.mid(1);
    // Length is tested before conversion because toLongLong returns 0 on overflow, and a very long
    // year would then pass the upper bound.
    if (yearDigits.size() > 6 || yearDigits.toLongLong() > 275760)
        return std::nullopt;

    // Groups 1 to 3 hold the date, 4 to 6 the time, 7 the fraction, 8 the whole zone and 9 to 11
    // its sign, hours and minutes. The zone sits inside the optional time part, so a bare date
    // cannot carry one. Adding a group shifts the numbers used below.
    static const QRegularExpression isoPattern(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    const auto m = isoPattern.match(trimInputText(text));
    if (!m.hasMatch())
        return std::nullopt;

    const int writtenYear = m.captured(1).toInt();
    const unsigned month = m.captured(2).toUInt();
    const unsigned dayOfMonth = m.captured(3).toUInt();
    // Groups that took no part in the match come back empty and count as zero, so 2024-05-01T10
    // means 10:00:00.
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    std::int64_t fraction = 0;
    // The fraction becomes microseconds by cutting or padding to six digits: .5 gives 500000, and
    // .1234567 gives 123456, cut and not rounded.
    if (!m.captured(7).isEmpty())
        fraction = m.captured(7).left(6).leftJustified(6, u'0').toLongLong();

    // The pattern fixes just the number of digits, so ranges are tested here. Hour 24 and second
    // 60 are refused.
    if (!isValidCivil(writtenYear, month, dayOfMonth) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // This is the written wall-clock time counted as if it were UTC; the zone offset is taken off
    // later. For 02:30:05.5 the time part is 9005 seconds, or 9005500000 microseconds. The 64-bit
    // cast is needed because a late hour in microseconds does not fit a 32-bit int.
    const std::int64_t civilMicros = daysFromCivil(writtenYear, month, dayOfMonth) * kMicrosPerDay +
                                     ((std::int64_t(hour) * 60 + minute) * 60 + second) * 1'000'000 + fraction;

    std::int64_t offsetSeconds = 0;
    const QString zone = m.captured(8).trimmed();
    if (zone.isEmpty()) {
        // Local time: the platform's offset at that wall-clock time.
        const QDateTime local(QDate(writtenYear, int(month), int(dayOfMonth)), QTime(hour, minute, second),
                              Qt::LocalTime);
        if (!local.isValid())
            return std::nullopt;
        offsetSeconds = local.offsetFromUtc();
    } else if (zone != u"z" && zone != u"Z") {
        const int sign = m.captured(9) == u"-" ? -1 : 1;
        const int zoneHours = m.captured(10).toInt();
        const int zoneMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        // The sign covers hours and minutes together: +05:30 gives 19800 seconds and -03:30 gives
        // -12600. The offset is subtracted below, so 12:00 at +05:30 becomes 06:30 UTC.
        offsetSeconds = sign * (zoneHours * 3600 + zoneMinutes * 60);
    }

    const auto instant = utcFromStoredMicros(civilMicros - offsetSeconds * 1'000'000);
    if (!instant)
        return std::nullopt;
    // A zone can carry an instant over New Year, so a difference of one year is accepted:
    // 2023-12-31T23:30-01:00 is 00:30 UTC on 1 January 2024. A larger gap yields none.
    if (std::abs(utcDateOf(*instant).year - writtenYear) > 1)
        return std::nullopt;
    return instant;
}

} // namespace

// ---- enumerations --------------------------------------------------------

namespace {

// Stored and typed texts are read trimmed and in any case.
template <TabledEnum E>
std::optional<E> enumOf(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    return parseEnum<E>(trimInputText(*text).toLower());
}

} // namespace

std::optional<PlaylistKind> playlistKindOf(const std::optional<QString> &text) { return enumOf<PlaylistKind>(text); }

std::optional<LiveFormat> liveFormatOf(const std::optional<QString> &text) { return enumOf<LiveFormat>(text); }

std::optional<CatchupStyle> catchupStyleOf(const std::optional<QString> &text) { return enumOf<CatchupStyle>(text); }

TextEncoding textEncodingOf(const QString &text)
{
    // Not trimmed; any other text is utf8.
    return parseEnum<TextEncoding>(text.toLower()).value_or(TextEncoding::utf8);
}

AccountState accountStateOf(const std::optional<QString> &status)
{
    // A missing status and a text that names no known state both end up as unknown, so callers
    // need not tell them apart.
    return enumOf<AccountState>(status).value_or(AccountState::unknown);
}

bool isAccountExpired(const std::optional<AccountInfo> &account, UtcMicros now)
{
    // No account means not expired. An expired state decides before the date is looked at, so a
    // later expDate cannot override it. Otherwise an expDate equal to now already counts as
    // expired, and an account without one does not expire by date.
    if (!account)
        return false;
    if (account->state() == AccountState::expired)
        return true;
    return account->expDate && *account->expDate <= now;
}

// ---- JSON maps -----------------------------------------------------------

namespace {

Json jsonTextOrNull(const std::optional<QString> &text) { return text ? Json(text->toStdString()) : Json(nullptr); }

Json intOrNull(const std::optional<std::int64_t> &value) { return value ? Json(*value) : Json(nullptr); }

Json timeOrNull(const std::optional<UtcMicros> &time)
{
    // Times are stored as text because accountDateOf accepts strings and turns a JSON number into
    // none.
    return time ? Json(utcTimeText(*time).toStdString()) : Json(nullptr);
}

Json textArray(const QStringList &list)
{
    Json array = Json::array();
    for (const QString &text : list)
        array.push_back(text.toStdString());
    return array;
}

} // namespace

Json AccountInfo::toJson() const
{
    // Absent values are written as null, so the set of keys is the same for each account. The key
    // names must stay in step with fromJson, which would read a renamed key as missing.
    Json json = Json::object();
    json["username"] = jsonTextOrNull(username);
    json["status"] = jsonTextOrNull(status);
    json["expDate"] = timeOrNull(expDate);
    json["isTrial"] = isTrial;
    json["activeConnections"] = intOrNull(activeConnections);
    json["maxConnections"] = intOrNull(maxConnections);
    json["createdAt"] = timeOrNull(createdAt);
    json["allowedOutputFormats"] = textArray(allowedOutputFormats);
    json["message"] = jsonTextOrNull(message);
    json["serverTimestampNow"] = timeOrNull(serverTimestampNow);
    json["serverOffsetMin"] = intOrNull(serverOffsetMin);
    json["serverTimezone"] = jsonTextOrNull(serverTimezone);
    json["fetchedAt"] = timeOrNull(fetchedAt);
    return json;
}

std::optional<AccountInfo> AccountInfo::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    try {
        // Stands in for absent keys, so that they read the same as keys holding null. It is static
        // because the lambda returns a reference to it, and find is used because operator[] on a
        // const map must not be given an absent key.
        static const Json missing;
        const auto at = [&value](const char *key) -> const Json & {
            const auto it = value.find(key);
            return it == value.end() ? missing : *it;
        };
        AccountInfo account;
        account.username = jsonText(at("username"));
        account.status = jsonText(at("status"));
        // A date that cannot be read leaves just this field empty, whereas an exception from any
        // of these conversions discards the whole account.
        account.expDate = accountDateOf(at("expDate"));
        account.isTrial = jsonBool(at("isTrial"), false);
        account.activeConnections = jsonInt(at("activeConnections"));
        account.maxConnections = jsonInt(at("maxConnections"));
        account.createdAt = accountDateOf(at("createdAt"));
        account.allowedOutputFormats = jsonStringList(at("allowedOutputFormats"));
        account.message = jsonText(at("message"));
        account.serverTimestampNow = accountDateOf(at("serverTimestampNow"));
        account.serverOffsetMin = jsonInt(at("serverOffsetMin"));
        account.serverTimezone = jsonText(at("serverTimezone"));
        account.fetchedAt = accountDateOf(at("fetchedAt"));
        return account;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

QString AccountInfo::toString() const
{
    const auto count = [](const std::optional<std::int64_t> &n) {
        return n ? QString::number(*n) : QStringLiteral("null");
    };
    return QStringLiteral("AccountInfo(state: %1, expires: %2, connections: %3/%4)")
        .arg(storedText(state()), expDate ? utcTimeText(*expDate) : QStringLiteral("null"), count(activeConnections),
             count(maxConnections));
}

Json Playlist::toJson() const
{
    Json json = Json::object();
    // Enum values below are written as their stored text and not as numbers, so the JSON does not
    // depend on the order of the enumerators.
    json["id"] = id;
    json["uid"] = uid.toStdString();
    json["kind"] = storedText(kind).toStdString();
    json["name"] = name.toStdString();
    json["baseUrl"] = jsonTextOrNull(baseUrl);
    json["username"] = jsonTextOrNull(username);
    json["passwordRef"] = jsonTextOrNull(passwordRef);
    json["m3uUrl"] = jsonTextOrNull(m3uUrl);
    json["m3uFilePath"] = jsonTextOrNull(m3uFilePath);
    json["epgUrls"] = textArray(epgUrls);
    json["headerEpgUrls"] = textArray(headerEpgUrls);
    json["userAgent"] = jsonTextOrNull(userAgent);
    json["allowBadCert"] = allowBadCert;
    json["liveFormat"] = storedText(liveFormat).toStdString();
    json["catchupCorrectionH"] = catchupCorrectionH;
    json["catchupStyle"] = storedText(catchupStyle).toStdString();
    json["encoding"] = storedText(encoding).toStdString();
    json["refreshHours"] = intOrNull(refreshHours);
    json["sort"] = sort;
    json["isActive"] = isActive;
    json["account"] = account ? account->toJson() : Json(nullptr);
    json["serverOffsetMin"] = intOrNull(serverOffsetMin);
    json["authBlocked"] = authBlocked;
    json["lastEpgSync"] = timeOrNull(lastEpgSync);
    return json;
}

QString Playlist::toString() const
{
    // All four values go into one arg call, which substitutes in a single pass. With chained
    // calls, a name containing %1 could be altered by a later substitution.
    return QStringLiteral("Playlist(id: %1, uid: %2, kind: %3, name: %4)")
        .arg(QString::number(id), uid, storedText(kind), name);
}

// ---- hashes --------------------------------------------------------------

namespace {

// Updates the seed in place. The old seed feeds into each step through the shifts, so the order of
// calls is part of the result.
void mixHash(size_t &seed, size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// An absent value gets a constant of its own, so that it normally hashes apart from an empty text.
// The overloads below do the same for numbers and times.
size_t hashOf(const std::optional<QString> &text) { return text ? qHash(*text) : 0x51ed27u; }

size_t hashOf(const std::optional<std::int64_t> &value) { return value ? std::hash<std::int64_t>{}(*value) : 0x7a3c1u; }

size_t hashOf(const std::optional<UtcMicros> &time)
{
    return time ? std::hash<std::int64_t>{}(storedMicros(*time)) : 0x2b9du;
}

size_t hashOf(double value)
{
    // 0.0 and -0.0 are equal and must hash alike.
    return value == 0.0 ? 0 : std::hash<double>{}(value);
}

size_t hashOf(const QStringList &list)
{
    // Starting from the length makes an empty list hash to 0 and lets the number of entries
    // influence the result.
    size_t seed = size_t(list.size());
    for (const QString &text : list)
        mixHash(seed, qHash(text));
    return seed;
}

} // namespace

size_t accountInfoHash(const AccountInfo &a, size_t seed)
{
    mixHash(seed, hashOf(a.username));
    mixHash(seed, hashOf(a.status));
    mixHash(seed, hashOf(a.expDate));
    mixHash(seed, size_t(a.isTrial));
    mixHash(seed, hashOf(a.activeConnections));
    mixHash(seed, hashOf(a.maxConnections));
    mixHash(seed, hashOf(a.createdAt));
    mixHash(seed, hashOf(a.allowedOutputFormats));
    mixHash(seed, hashOf(a.message));
    mixHash(seed, hashOf(a.serverTimestampNow));
    mixHash(seed, hashOf(a.serverOffsetMin));
    mixHash(seed, hashOf(a.serverTimezone));
    mixHash(seed, hashOf(a.fetchedAt));
    return seed;
}

size_t playlistHash(const Playlist &p, size_t seed)
{
    // std::hash is named directly because hashOf would pick its double overload for a plain
    // integer, and large ids would lose precision there.
    mixHash(seed, std::hash<std::int64_t>{}(p.id));
    mixHash(seed, qHash(p.uid));
    mixHash(seed, size_t(p.kind));
    mixHash(seed, qHash(p.name));
    mixHash(seed, hashOf(p.baseUrl));
    mixHash(seed, hashOf(p.username));
    mixHash(seed, hashOf(p.passwordRef));
    mixHash(seed, hashOf(p.m3uUrl));
    mixHash(seed, hashOf(p.m3uFilePath));
    mixHash(seed, hashOf(p.epgUrls));
    mixHash(seed, hashOf(p.headerEpgUrls));
    mixHash(seed, hashOf(p.userAgent));
    mixHash(seed, size_t(p.allowBadCert));
    mixHash(seed, size_t(p.liveFormat));
    mixHash(seed, hashOf(p.catchupCorrectionH));
    mixHash(seed, size_t(p.catchupStyle));
    mixHash(seed, size_t(p.encoding));
    mixHash(seed, hashOf(p.refreshHours));
    mixHash(seed, std::hash<std::int64_t>{}(p.sort));
    mixHash(seed, size_t(p.isActive));
    // The account is hashed from a seed of 0, independent of the fields before it, and mixed in as
    // one value. A missing account has its own constant.
    mixHash(seed, p.account ? accountInfoHash(*p.account, 0) : 0x3f1u);
    mixHash(seed, hashOf(p.serverOffsetMin));
    mixHash(seed, size_t(p.authBlocked));
    mixHash(seed, hashOf(p.lastEpgSync));
    return seed;
}

// ---- guide link lists ----------------------------------------------------

QStringList epgUrlListOf(const std::optional<QString> &text)
{
    QStringList list;
    // Text that is absent, is not JSON or is not an array gives an empty list.
    const auto decoded = tryJsonDecode(text);
    if (!decoded || !decoded->is_array())
        return list;
    for (const Json &element : *decoded) {
        // Numbers and booleans are kept as text, while null, arrays and objects are skipped. The
        // result of jsonText is dereferenced unchecked, so this test must admit just the types it
        // can turn into text.
        if (element.is_string() || element.is_number() || element.is_boolean())
            list.append(*jsonText(element));
    }
    return list;
}

// ---- order, identity and matching ----------------------------------------

int comparePlaylistOrder(const Playlist &a, const Playlist &b)
{
    // Comparing, rather than subtracting, avoids overflow for values far apart. The id settles
    // equal sort values, so 0 means that both are equal.
    if (a.sort != b.sort)
        return a.sort < b.sort ? -1 : 1;
    if (a.id != b.id)
        return a.id < b.id ? -1 : 1;
    return 0;
}

std::optional<QString> playlistIdentityKey(PlaylistKind kind, const std::optional<QString> &baseUrl,
                                           const std::optional<QString> &m3uUrl, const std::optional<QString> &username)
{
    switch (kind) {
    case PlaylistKind::xtream: {
        if (!baseUrl)
            return std::nullopt;
        const auto url = parseHttpUrl(baseUrl);
        const QString user = username ? trimInputText(*username) : QString();
        if (!url || user.isEmpty())
            return std::nullopt;
        // The key holds host, port and user, but neither scheme nor path. Host TV over https
        // without a port and user bob give xtream|tv:443|bob. The user keeps its case and is
        // inserted last, so percent signs in it are not taken for placeholders.
        const int defaultPort = url->scheme().toLower() == u"https" ? 443 : 80;
        return QStringLiteral("xtream|%1:%2|%3").arg(url->host().toLower()).arg(url->port(defaultPort)).arg(user);
    }
    case PlaylistKind::m3uUrl: {
        if (!m3uUrl)
            return std::nullopt;
        const auto url = parseHttpUrl(m3uUrl);
        if (!url)
            return std::nullopt;
        const QString scheme = url->scheme().toLower();
        QString key = QStringLiteral("m3u_url|") + scheme + QStringLiteral("://");
        const QString userInfo = url->userInfo(QUrl::FullyEncoded);
        if (!userInfo.isEmpty())
            key += userInfo + u'@';
        // An IPv6 literal keeps its brackets, so that "[::1]:81" and "[::1:81]" differ.
        const QString host = url->host(QUrl::FullyEncoded).toLower();
        key += host.contains(u':') ? u'[' + host + u']' : host;
        const int defaultPort = scheme == u"https" ? 443 : 80;
        // A default port is left out, so http with port 80 and http without a port share a key,
        // while port 8080 is appended.
        if (url->port() != -1 && url->port() != defaultPort)
            key += u':' + QString::number(url->port());
        // Path and query keep their case and are part of the identity, with an empty path counting
        // as a single slash. A fragment is not included.
        const QString path = url->path(QUrl::FullyEncoded);
        key += path.isEmpty() ? QStringLiteral("/") : path;
        if (url->hasQuery())
            key += u'?' + url->query(QUrl::FullyEncoded);
        return key;
    }
    // A file playlist has no identity key, so matching can find it by uid alone.
    case PlaylistKind::m3uFile: return std::nullopt;
    }
    return std::nullopt;
}

QMap<QString, Playlist> matchExistingPlaylists(const QList<IncomingPlaylist> &incoming, const QList<Playlist> &existing)
{
    // Sorting a copy decides which playlist wins when several share a uid or key: the first in
    // playlist order. The indexes below hold positions in this copy, so it must not change after
    // they are built.
    QList<Playlist> sorted = existing;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Playlist &a, const Playlist &b) { return comparePlaylistOrder(a, b) < 0; });
    QHash<QString, qsizetype> byUid;
    QHash<QString, qsizetype> byKey;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const Playlist &p = sorted[i];
        // The contains test keeps the earlier entry, since insert would replace it. Of two
        // playlists with the same key and sort values 1 and 2, the one with 1 is found.
        if (!byUid.contains(p.uid))
            byUid.insert(p.uid, i);
        if (const auto key = playlistIdentityKey(p.kind, p.baseUrl, p.m3uUrl, p.username); key && !byKey.contains(*key))
            byKey.insert(*key, i);
    }
    QMap<QString, Playlist> result;
    for (const IncomingPlaylist &in : incoming) {
        // A uid match wins even if the identity key would lead to another playlist. The key is
        // tried when the uid is unknown, and an entry that matches neither way is left out of the
        // result.
        auto found = byUid.constFind(in.uid);
        if (found == byUid.constEnd()) {
            const auto key = playlistIdentityKey(in.kind, in.baseUrl, in.m3uUrl, in.username);
            if (!key)
                continue;
            found = byKey.constFind(*key);
            if (found == byKey.constEnd())
                continue;
        }
        // Results are filed under the incoming uid, which may differ from the uid of the playlist
        // found. Two incoming entries can map to the same existing playlist.
        result.insert(in.uid, sorted[*found]);
    }
    return result;
}

QString passwordKeyOf(const Playlist &playlist)
{
    // An empty passwordRef is treated like a missing one, and the key is then derived from the
    // uid.
    return playlist.passwordRef && !playlist.passwordRef->isEmpty() ? *playlist.passwordRef : passwordKey(playlist.uid);
}

} // namespace torvel
