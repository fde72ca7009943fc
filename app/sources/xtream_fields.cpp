/*
 * Reads single fields of a row and turns the loose forms a provider may send into one normal form,
 * or into none. The readers share no state and can be called in any order. Those that take a row
 * look up their own keys and try the alternatives in a fixed order; most build on jsonTrimmedText,
 * jsonImageUrl or normalizeCategoryId.
 */
#include "sources/xtream_fields.h"

#include "frame/lenient_json.h"

#include <QRegularExpression>

#include <cmath>

namespace torvel {

namespace {

constexpr qint64 kMaxEpochSeconds = 8'640'000'000'000LL;

bool inYearRange(qint64 year) { return year >= 1900 && year <= 2100; }

std::optional<double> looseDecimal(const Json *value)
{
    return value ? lenient::parseLooseDecimal(*value) : std::nullopt;
}

double roundedToCents(double x) { return std::round(x * 100.0) / 100.0; }

} // namespace

std::optional<QString> normalizeCategoryId(const Json *value)
{
    // Works on the digits as text, so an id of any length keeps its value. "+0012.00" gives "12",
    // while "-7" and "7.5" do not match and are returned as they are.
    static const QRegularExpression number(QStringLiteral("^[+]?([0-9]+)(?:\\.0+)?$"));
    const QString t = jsonString(value).value_or(QString()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    const QRegularExpressionMatch m = number.match(t);
    if (!m.hasMatch())
        return t;
    const QString digits = m.captured(1);
    qsizetype zeros = 0;
    // Stops before the last digit, so an id of zeros never becomes empty.
    while (zeros + 1 < digits.size() && digits[zeros] == u'0')
        ++zeros;
    return digits.mid(zeros);
}

std::optional<QString> jsonTrimmedText(const Json *value)
{
    if (auto s = jsonString(value))
        return s->trimmed();
    return std::nullopt;
}

std::optional<QString> jsonImageUrl(const Json *value)
{
    QString t = jsonString(value).value_or(QString()).trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The Unicode option makes \s match blanks such as the no-break space as well. Blanks at the
    // ends were trimmed before and do not become "%20".
    static const QRegularExpression blank(QStringLiteral("\\s"), QRegularExpression::UseUnicodePropertiesOption);
    t.replace(blank, QStringLiteral("%20"));
    return t;
}

std::optional<QString> jsonReleaseDate(const JsonObject &row)
{
    for (const char *key : {"releasedate", "release_date", "releaseDate"}) {
        // A present but blank text ends the search with an empty result.
        if (auto t = jsonTrimmedText(jsonMember(row, key)))
            return t;
    }
    return std::nullopt;
}

std::optional<qint64> jsonYear(const JsonObject &row)
{
    if (auto year = jsonInt(jsonMember(row, "year")); year && inYearRange(*year))
        return year;
    const QString date = jsonReleaseDate(row).value_or(QString());
    if (date.size() < 4)
        return std::nullopt;
    bool ok = false;
    // Works only for dates that begin with the year: "2019-05-01" gives 2019, while "19/05/2019"
    // starts with "19/0", which is no number, and gives none.
    const qint64 year = date.left(4).toLongLong(&ok, 10);
    if (ok && inYearRange(year))
        return year;
    return std::nullopt;
}

std::optional<double> jsonRating(const JsonObject &row)
{
    if (auto r = looseDecimal(jsonMember(row, "rating")); r && *r > 0 && *r <= 10)
        return roundedToCents(*r);
    // Reached also when "rating" is 0 or out of range, so 0 with a five-point 4.3 gives 8.6.
    if (auto f = looseDecimal(jsonMember(row, "rating_5based")); f && *f > 0 && *f <= 5)
        return roundedToCents(*f * 2);
    return std::nullopt;
}

QStringList jsonBackdrops(const JsonObject &row)
{
    QStringList out;
    for (const QString &item : jsonStringListLoose(jsonMember(row, "backdrop_path"))) {
        // Wrapped as a Json value so that jsonImageUrl can apply its rules to it.
        const Json text = item.trimmed().toStdString();
        if (auto url = jsonImageUrl(&text))
            out.append(*url);
    }
    return out;
}

std::optional<QString> jsonTmdbId(const JsonObject &row)
{
    for (const char *key : {"tmdb_id", "tmdb"}) {
        auto id = normalizeCategoryId(jsonMember(row, key));
        // Compared after normalising, so "000" counts as absent too, and "tmdb" is tried next.
        if (id && *id != u"0")
            return id;
    }
    return std::nullopt;
}

std::optional<UtcTime> jsonEpochSeconds(const Json *value)
{
    const std::optional<qint64> n = jsonInt(value);
    // A stamp of 0 gives none instead of a date in 1970.
    if (!n || *n < 1 || *n > kMaxEpochSeconds)
        return std::nullopt;
    return UtcTime(std::chrono::seconds(*n));
}

} // namespace torvel
