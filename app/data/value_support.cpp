/*
 * Converts points in time and durations to and from stored microseconds, QDateTime and text, and
 * gives the field types of value records their JSON, text and hash forms. Days are split off with
 * floorDiv, so times before 1970 fall on the right date with a time of day that is not negative.
 * The calendar functions count years from March 1, which puts the leap day at the end of the year,
 * and work in eras of 400 years, or 146097 days.
 */
#include "data/value_support.h"

#include "data/table_schema.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace torvel {

namespace {
QString pad(qint64 v, int width) { return QStringLiteral("%1").arg(v, width, 10, QLatin1Char('0')); }
} // namespace

// Day 0 becomes 719468, which is era 4 and day 135080 of it; that gives year 369 of the era, day
// 306 of the March-based year and month index 10, hence 1970-01-01.
CivilDate civilFromDays(qint64 z)
{
    z += 719468;
    // Division truncates towards zero, so negative values are shifted first: -1 must land in era
    // -1, not 0.
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {qint64(yoe) + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The inverse of civilFromDays. 2000-02-29 counts as day 365 of March-based year 1999, the last
// day of era 4, and gives 11016.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d)
{
    y -= m <= 2 ? 1 : 0;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate utcDateOf(UtcMicros time) { return civilFromDays(floorDiv(storedMicros(time), kMicrosPerDay)); }

// Both limits are themselves accepted.
std::optional<UtcMicros> utcFromStoredMicros(qint64 micros)
{
    if (micros > kMaxTimeMicros || micros < kMinTimeMicros)
        return std::nullopt;
    return UtcMicros(Micros(micros));
}

std::optional<UtcMicros> utcFromDateTime(const QDateTime &time)
{
    if (!time.isValid())
        return std::nullopt;
    const qint64 ms = time.toMSecsSinceEpoch();
    // Checked in milliseconds before the multiplication below, which therefore cannot overflow.
    if (ms > kMaxTimeMicros / 1000 || ms < kMinTimeMicros / 1000)
        return std::nullopt;
    return UtcMicros(Micros(ms * 1000));
}

QDateTime toDateTime(UtcMicros time)
{
    return QDateTime::fromMSecsSinceEpoch(floorDiv(storedMicros(time), 1000), Qt::UTC);
}

// One microsecond before 1970 is day -1 with 86399999999 microseconds in the day, and prints as
// 1969-12-31T23:59:59.999999Z.
QString utcTimeText(UtcMicros time)
{
    const qint64 us = storedMicros(time);
    const qint64 days = floorDiv(us, kMicrosPerDay);
    const qint64 inDay = us - days * kMicrosPerDay;
    const CivilDate date = civilFromDays(days);
    const qint64 y = date.year;
    QString year;
    // Year -5 prints as -0005 and year 10000 as +010000.
    if (y >= -9999 && y <= 9999)
        year = y < 0 ? QStringLiteral("-") + pad(-y, 4) : pad(y, 4);
    else
        year = (y < 0 ? QStringLiteral("-") : QStringLiteral("+")) + pad(y < 0 ? -y : y, 6);
    const qint64 secs = inDay / 1000000;
    const qint64 micros = inDay % 1000000;
    QString out = year + QLatin1Char('-') + pad(date.month, 2) + QLatin1Char('-') + pad(date.day, 2) +
                  QLatin1Char('T') + pad(secs / 3600, 2) + QLatin1Char(':') + pad(secs / 60 % 60, 2) +
                  QLatin1Char(':') + pad(secs % 60, 2) + QLatin1Char('.') + pad(micros / 1000, 3);
    if (micros % 1000)
        out += pad(micros % 1000, 3);
    return out + QLatin1Char('Z');
}

// The sign is taken off first so that the parts are not negative themselves: -90.5 seconds gives
// -0:01:30.500000. Hours do not wrap into days.
QString durationText(Micros d)
{
    qint64 us = d.count();
    QString sign;
    if (us < 0) {
        sign = QStringLiteral("-");
        us = -us;
    }
    const qint64 secs = us / 1000000;
    return sign + QString::number(secs / 3600) + QLatin1Char(':') + pad(secs / 60 % 60, 2) + QLatin1Char(':') +
           pad(secs % 60, 2) + QLatin1Char('.') + pad(us % 1000000, 6);
}

namespace value {

nlohmann::ordered_json json(const QString &v) { return v.toStdString(); }
nlohmann::ordered_json json(const QStringList &v)
{
    auto out = nlohmann::ordered_json::array();
    for (const QString &s : v)
        out.push_back(s.toStdString());
    return out;
}
// QMap iterates in key order and ordered_json keeps insertion order, so equal maps give identical
// JSON.
nlohmann::ordered_json json(const TextMap &v)
{
    auto out = nlohmann::ordered_json::object();
    for (auto it = v.begin(); it != v.end(); ++it)
        out[it.key().toStdString()] = it.value().toStdString();
    return out;
}
nlohmann::ordered_json json(const ItemKey &v) { return v.text().toStdString(); }
nlohmann::ordered_json json(UtcMicros v) { return utcTimeText(v).toStdString(); }
nlohmann::ordered_json json(Micros v) { return qint64(v.count()); }
nlohmann::ordered_json json(double v)
{
    // JSON has no form for NaN or infinity, so these become null.
    if (!std::isfinite(v))
        return nullptr;
    return v;
}

QString text(const QString &v) { return v; }
// Items are neither quoted nor escaped, so the text is for reading and cannot be split back
// reliably.
QString text(const QStringList &v) { return QLatin1Char('[') + v.join(QStringLiteral(", ")) + QLatin1Char(']'); }
QString text(const ItemKey &v) { return v.text(); }
QString text(UtcMicros v) { return utcTimeText(v); }
QString text(Micros v) { return durationText(v); }
// Plain values print as they do in the rows' text forms.
QString text(bool v) { return schema::valueText(v); }
QString text(qint64 v) { return schema::valueText(v); }
QString text(double v) { return schema::valueText(v); }

// Adding the pair hashes makes their order irrelevant. Each pair is hashed with seed 0, and the
// caller's seed enters once at the end.
size_t hash(const TextMap &v, size_t seed)
{
    size_t sum = 0;
    for (auto it = v.begin(); it != v.end(); ++it)
        sum += ::qHashMulti(0, it.key(), it.value());
    return ::qHash(sum, seed);
}

} // namespace value
} // namespace torvel
