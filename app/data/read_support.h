#pragma once
// Small helpers of the list reads: columns of a result row by name, times
// clamped to the representable range, finite reals, and excluded category ids as SQL text.

#include "data/sql_value.h"
#include "data/value_support.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace torvel::reads {

inline std::optional<QString> optText(const ResultRow &row, const char *name)
{
    const SqlValue v = row.value(QLatin1String(name));
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toText());
}

inline std::optional<qint64> optInt(const ResultRow &row, const char *name)
{
    const SqlValue v = row.value(QLatin1String(name));
    return v.isInteger() ? std::optional<qint64>(v.toInt()) : std::nullopt;
}

// A number column as a real, only when it holds a finite number.
inline std::optional<double> optFiniteReal(const ResultRow &row, const char *name)
{
    const SqlValue v = row.value(QLatin1String(name));
    if (!v.isReal() && !v.isInteger())
        return std::nullopt;
    const double r = v.toReal();
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
}

inline UtcMicros clampedUtc(qint64 micros)
{
    constexpr qint64 limit = 8'640'000'000'000'000'000;
    return UtcMicros(std::chrono::microseconds(std::clamp<qint64>(micros, -limit, limit)));
}

// The ids ascending as decimal integers joined by ", ".
inline QString joinIds(const std::set<qint64> &ids)
{
    QStringList parts;
    for (qint64 id : ids)
        parts << QString::number(id);
    return parts.join(QStringLiteral(", "));
}

// "1" without ids, else "(column IS NULL OR column NOT IN (ids))".
inline QString categoryClause(const std::set<qint64> &excluded, const QString &column)
{
    if (excluded.empty())
        return QStringLiteral("1");
    return QLatin1Char('(') + column + QStringLiteral(" IS NULL OR ") + column + QStringLiteral(" NOT IN (") +
           joinIds(excluded) + QStringLiteral("))");
}

} // namespace torvel::reads
