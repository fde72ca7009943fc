/*
 * Converts between the kinds of value a SqlValue can hold and gives result columns their lookup by
 * name. Each conversion tests the variant's alternatives in turn; NULL matches none of them and
 * falls through to 0, 0.0 or an empty string. Text that is not a plain number goes through
 * leadingNumber, so a tail after the digits is ignored rather than reported. A ResultColumns index
 * turns a name into a position among a row's values.
 */
#include "data/sql_value.h"

#include <QLocale>

namespace torvel {

namespace {
// SQLite's own text-to-number rule: the longest leading number, 0 if none.
double leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    int end = 0;
    const int n = int(t.size());
    if (end < n && (t[end] == u'+' || t[end] == u'-'))
        ++end;
    while (end < n && t[end].isDigit() && t[end].unicode() < 128)
        ++end;
    if (end < n && t[end] == u'.') {
        ++end;
        while (end < n && t[end].isDigit() && t[end].unicode() < 128)
            ++end;
    }
    // An exponent counts only when a digit follows: "2e3x" gives 2000, while "2em" leaves end at 1
    // and gives 2.
    if (end < n && (t[end] == u'e' || t[end] == u'E')) {
        int e = end + 1;
        if (e < n && (t[e] == u'+' || t[e] == u'-'))
            ++e;
        if (e < n && t[e].isDigit() && t[e].unicode() < 128) {
            while (e < n && t[e].isDigit() && t[e].unicode() < 128)
                ++e;
            end = e;
        }
    }
    bool ok = false;
    const double d = t.left(end).toDouble(&ok);
    return ok ? d : 0.0;
}
} // namespace

qint64 SqlValue::toInt() const
{
    if (auto i = std::get_if<qint64>(&v_))
        return *i;
    if (auto d = std::get_if<double>(&v_))
        return qint64(*d);
    if (auto s = std::get_if<QString>(&v_)) {
        // Whole integers are parsed directly, since a double cannot hold every integer beyond
        // 2^53. "12.7" fails this parse and is cut to 12 by way of the double.
        bool ok = false;
        const qint64 i = s->trimmed().toLongLong(&ok);
        return ok ? i : qint64(leadingNumber(*s));
    }
    return 0;
}

double SqlValue::toReal() const
{
    if (auto i = std::get_if<qint64>(&v_))
        return double(*i);
    if (auto d = std::get_if<double>(&v_))
        return *d;
    if (auto s = std::get_if<QString>(&v_))
        return leadingNumber(*s);
    return 0.0;
}

QString SqlValue::toText() const
{
    if (auto i = std::get_if<qint64>(&v_))
        return QString::number(*i);
    if (auto d = std::get_if<double>(&v_))
        return QString::number(*d, 'g', QLocale::FloatingPointShortest);
    if (auto s = std::get_if<QString>(&v_))
        return *s;
    return {};
}

QString SqlValue::debugText() const { return isNull() ? QStringLiteral("null") : toText(); }

ResultColumns::ResultColumns(QStringList names) : names_(std::move(names))
{
    for (int i = 0; i < names_.size(); ++i)
        index_.insert(names_[i], i); // a repeated name keeps its last position
    // Insert overwrites, so walking backwards leaves the lowest position: for id, name, id the
    // entry for id goes from 2 to 0.
    for (int i = int(names_.size()) - 1; i >= 0; --i)
        index_.insert(names_[i], i); // ... then the first one wins
}

ResultRow ResultRow::fromPairs(const std::vector<std::pair<QString, SqlValue>> &pairs)
{
    QStringList names;
    std::vector<SqlValue> values;
    for (const auto &[n, v] : pairs) {
        names << n;
        values.push_back(v);
    }
    return ResultRow(std::make_shared<ResultColumns>(names), std::move(values));
}

} // namespace torvel
