#include "sources/xtream_reply.h"

#include "frame/json.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace torvel {

namespace {

constexpr qint64 kMaxWaitMs = 24LL * 3600 * 1000;

int monthNumber(const QString &name)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString lower = name.toLower();
    for (int i = 0; i < 12; ++i)
        if (lower == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

std::optional<QDateTime> makeUtc(int year, int month, int day, int h, int m, int s)
{
    const QDate date(year, month, day);
    const QTime time(h, m, s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc());
}

} // namespace

std::optional<QString> xtreamErrorMessage(const QString &text)
{
    std::optional<Json> value;
    try {
        value = jsonDecodeText(text);
    } catch (...) {
        return std::nullopt;
    }
    const JsonObject map = jsonMap(*value);
    if (auto m = jsonString(jsonMember(map, "message")))
        return m;
    if (auto m = jsonString(jsonMember(jsonMember(map, "user_info"), "message")))
        return m;
    return jsonString(jsonMember(map, "error"));
}

std::optional<QDateTime> parseHttpDate(const QString &text)
{
    // Sun, 06 Nov 1994 08:49:37 GMT
    static const QRegularExpression imf(QStringLiteral(
        "^[A-Za-z]{3}, ([0-9]{2}) ([A-Za-z]{3}) ([0-9]{4}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT$"));
    // Sunday, 06-Nov-94 08:49:37 GMT
    static const QRegularExpression rfc850(QStringLiteral(
        "^[A-Za-z]{6,9}, ([0-9]{2})-([A-Za-z]{3})-([0-9]{2}) ([0-9]{2}):([0-9]{2}):([0-9]{2}) GMT$"));
    // Sun Nov  6 08:49:37 1994
    static const QRegularExpression asctime(QStringLiteral(
        "^[A-Za-z]{3} ([A-Za-z]{3}) ([ 0-9][0-9]) ([0-9]{2}):([0-9]{2}):([0-9]{2}) ([0-9]{4})$"));
    if (auto m = imf.match(text); m.hasMatch()) {
        const int month = monthNumber(m.captured(2));
        if (!month)
            return std::nullopt;
        return makeUtc(m.captured(3).toInt(), month, m.captured(1).toInt(), m.captured(4).toInt(),
                       m.captured(5).toInt(), m.captured(6).toInt());
    }
    if (auto m = rfc850.match(text); m.hasMatch()) {
        const int month = monthNumber(m.captured(2));
        if (!month)
            return std::nullopt;
        // Two-digit years: 70 to 99 are 19xx, the rest 20xx.
        int year = m.captured(3).toInt();
        year += year >= 70 ? 1900 : 2000;
        return makeUtc(year, month, m.captured(1).toInt(), m.captured(4).toInt(), m.captured(5).toInt(),
                       m.captured(6).toInt());
    }
    if (auto m = asctime.match(text); m.hasMatch()) {
        const int month = monthNumber(m.captured(1));
        if (!month)
            return std::nullopt;
        return makeUtc(m.captured(6).toInt(), month, m.captured(2).trimmed().toInt(), m.captured(3).toInt(),
                       m.captured(4).toInt(), m.captured(5).toInt());
    }
    return std::nullopt;
}

std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now)
{
    if (!value)
        return std::nullopt;
    const QString t = value->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (digits.match(t).hasMatch()) {
        const qint64 seconds = t.toLongLong();
        return std::chrono::milliseconds(std::min(seconds * 1000, kMaxWaitMs));
    }
    const auto date = parseHttpDate(t);
    if (!date)
        return std::nullopt;
    const QDateTime reference = now ? *now : QDateTime::currentDateTimeUtc();
    const qint64 wait = reference.msecsTo(*date);
    return std::chrono::milliseconds(std::clamp<qint64>(wait, 0, kMaxWaitMs));
}

} // namespace torvel
