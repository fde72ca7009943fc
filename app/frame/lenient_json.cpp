/*
 * Turns loosely typed JSON values into finite doubles, and doubles back into text.
 */
#include "frame/lenient_json.h"

#include "frame/json.h"
#include "frame/text_scan.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace torvel::lenient {

QString realText(double value)
{
    // 3.0 gives "3" and 2.50 gives "2.5"; infinities and NaN fail the finite test and take the
    // general form below.
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> parseLooseDecimal(const Json &value)
{
    if (value.is_number()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    }
    if (!value.is_string())
        return std::nullopt;
    const QString raw = QString::fromStdString(value.get_ref<const std::string &>());
    QString text = text::trimmedBy(raw, text::isUnicodeSpace).toString();
    if (text.isEmpty())
        return std::nullopt;
    // "1,5" becomes "1.5", and "1,234" reads as 1.234. "1,234.5" keeps its comma and is refused by
    // the pattern, as is "1,2,3" once it is "1.2.3".
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // A text such as "1e999" fits the pattern but overflows a double.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace torvel::lenient
