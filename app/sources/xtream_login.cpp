/*
 * Turns a decoded login reply into an account or an exception, and works out clock offsets from
 * the times involved. parseXtreamLogin first refuses a reply of the wrong shape, then a failed
 * auth, and only then has accountInfoFromLogin read the fields, whose state can still refuse the
 * login. The reply's two time readings meet in serverUtcOffsetMin. estimateServerClock is a
 * separate step that works on times already read.
 */
#include "sources/xtream_login.h"

#include "frame/http/http_text.h"
#include "frame/http/xtream_error.h"
#include "sources/xtream_fields.h"

#include <QRegularExpression>

#include <cstdlib>
#include <memory>

namespace torvel {

namespace {

constexpr int kMaxMessageLength = 500;
constexpr qint64 kMaxOffsetMin = 14 * 60;
constexpr long long kMinSkewChangeMs = 2000;

// Treats a negative count as unknown, while zero stays a real count.
std::optional<qint64> nonNegative(std::optional<qint64> n)
{
    if (n && *n < 0)
        return std::nullopt;
    return n;
}

// Blank text becomes none, so callers need not tell an empty field from a missing one.
std::optional<QString> trimmedJsonText(const Json *value)
{
    auto t = jsonTrimmedText(value);
    if (t && t->isEmpty())
        return std::nullopt;
    return t;
}

QStringList outputFormats(const Json *value)
{
    QStringList out;
    for (const QString &item : jsonStringListLoose(value)) {
        const QString f = item.trimmed().toLower();
        if (!f.isEmpty())
            out.append(f);
    }
    return out;
}

// The states that refuse a login; any other state lets it through.
bool isInactive(AccountState state)
{
    return state == AccountState::expired || state == AccountState::banned || state == AccountState::disabled;
}

} // namespace

QString XtreamLogin::toString() const
{
    return QStringLiteral("XtreamLogin(%1, %2, https: %3)")
        .arg(baseUrl, account.toString(), https ? QStringLiteral("true") : QStringLiteral("false"));
}

AccountInfo accountInfoFromLogin(const Json &value, std::optional<UtcTime> fetchedAt)
{
    const JsonObject u = jsonMap(jsonMember(value, "user_info"));
    const JsonObject s = jsonMap(jsonMember(value, "server_info"));
    AccountInfo a;
    a.username = trimmedJsonText(jsonMember(u, "username"));
    a.status = trimmedJsonText(jsonMember(u, "status"));
    a.expDate = jsonEpochSeconds(jsonMember(u, "exp_date"));
    a.isTrial = jsonBool(jsonMember(u, "is_trial"));
    a.activeConnections = nonNegative(jsonInt(jsonMember(u, "active_cons")));
    a.maxConnections = nonNegative(jsonInt(jsonMember(u, "max_connections")));
    a.createdAt = jsonEpochSeconds(jsonMember(u, "created_at"));
    a.allowedOutputFormats = outputFormats(jsonMember(u, "allowed_output_formats"));
    a.message = jsonString(jsonMember(u, "message"));
    a.serverTimestampNow = jsonEpochSeconds(jsonMember(s, "timestamp_now"));
    a.serverOffsetMin = serverUtcOffsetMin(jsonMember(s, "time_now"), jsonMember(s, "timestamp_now"));
    a.serverTimezone = trimmedJsonText(jsonMember(s, "timezone"));
    a.fetchedAt = fetchedAt;
    return a;
}

AccountInfo parseXtreamLogin(const Json &value, std::optional<UtcTime> fetchedAt)
{
    // An array is caught ahead of the member lookup so that the error can report its item count.
    if (value.is_array())
        throw XtreamUnexpectedResponseError(QStringLiteral("login: JSON array (%1 items)").arg(value.size()));
    const Json *account = jsonMember(value, "user_info");
    if (!account)
        throw XtreamUnexpectedResponseError(QStringLiteral("login: no user_info"));
    // Read before the checks below because both the rejection and the status error carry it.
    const std::optional<QString> message = excerptText(jsonString(jsonMember(account, "message")), kMaxMessageLength);
    // A missing or unreadable auth is an empty optional, which is unequal to 1, so it is rejected
    // as well.
    if (jsonInt(jsonMember(account, "auth")) != 1)
        throw XtreamAuthRejectedError(message);
    AccountInfo info = accountInfoFromLogin(value, fetchedAt);
    const AccountState state = info.state();
    if (isInactive(state))
        throw XtreamAccountStatusError(state, enumText(state), std::make_shared<const AccountInfo>(info), message);
    return info;
}

std::optional<UtcTime> parseXtreamDateTime(const Json *value)
{
    // There is no end anchor, so trailing text passes. In "2024-1-5 7:30:5" the one-digit seconds
    // do not fit the optional group and count as 0.
    static const QRegularExpression pattern(QStringLiteral(
        "^[ \\t\\n\\r\\f\\v]*([0-9]{4})-([0-9]{1,2})-([0-9]{1,2})[ T]([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?"));
    const std::optional<QString> t = jsonString(value);
    if (!t)
        return std::nullopt;
    const QRegularExpressionMatch m = pattern.match(*t);
    if (!m.hasMatch())
        return std::nullopt;
    const int year = m.captured(1).toInt();
    const unsigned month = m.captured(2).toUInt();
    const unsigned day = m.captured(3).toUInt();
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0;
    // Second 60 is accepted and carries over: 23:59:60 becomes 00:00:00 of the next day.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
    if (!date.ok()) // 30 February
        return std::nullopt;
    using namespace std::chrono;
    return UtcTime(sys_days(date) + hours(hour) + minutes(minute) + seconds(second));
}

std::optional<qint64> serverUtcOffsetMin(const Json *timeNow, const Json *timestampNow)
{
    const std::optional<UtcTime> trueTime = jsonEpochSeconds(timestampNow);
    const std::optional<UtcTime> wallTime = parseXtreamDateTime(timeNow);
    if (!trueTime || !wallTime)
        return std::nullopt;
    const qint64 d = std::chrono::duration_cast<std::chrono::seconds>(*wallTime - *trueTime).count();
    // Rounds the magnitude and restores the sign afterwards, since integer division cuts toward
    // zero. A wall time 7210 s ahead gives 7660 / 900 = 8 quarters, or 120 minutes; -12600 s gives
    // 13050 / 900 = 14 quarters, or -210 minutes.
    const qint64 quarters = (std::llabs(d) + 450) / 900 * (d < 0 ? -1 : 1);
    const qint64 minutes = quarters * 15;
    if (minutes < -kMaxOffsetMin || minutes > kMaxOffsetMin)
        return std::nullopt;
    return minutes;
}

std::optional<long long> estimateServerClock(long long storedSkewMs, long long skewAtFetchMs, UtcTime fetchedAt,
                                             UtcTime serverTimestampNow)
{
    if (!isPlausibleServerTime(serverTimestampNow))
        return std::nullopt;
    // fetchedAt already includes skewAtFetchMs, so the measured gap is added to it to get the full
    // skew. With 5000 held at the fetch and a server 3000 ms ahead of fetchedAt the result is
    // 8000; a stored 5000 is replaced by it, a stored 7000 is kept.
    const long long skew =
        skewAtFetchMs + std::chrono::duration_cast<std::chrono::milliseconds>(serverTimestampNow - fetchedAt).count();
    if (std::llabs(skew - storedSkewMs) < kMinSkewChangeMs)
        return std::nullopt;
    return skew;
}

} // namespace torvel
