/*
 * Reads JSON values whose type cannot be relied on, by testing the stored type and converting from
 * those that make sense. jsonText and jsonStringList build on jsonString, which uses realText for
 * fractional types. Each typed get comes after a matching type test, which is what keeps a wrong
 * shape from throwing.
 */
#include "sources/lenient_json.h"

#include "sources/input_validation.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace torvel::lenient {

std::optional<Json> tryJsonDecode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text->toUtf8();
    // The last argument turns parse exceptions off, so malformed text comes back as a discarded
    // value. The text "null" is valid and yields a JSON null, not none.
    Json value = Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

QString realText(double value)
{
    // 3.0 becomes "3" and 2.5 stays "2.5".
    if (std::isfinite(value) && value == std::trunc(value))
        return QString::number(value, 'f', 0);
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<QString> jsonString(const Json &value)
{
    // This test is true for unsigned numbers too, so they are told apart inside; read as signed, a
    // value above the signed maximum would come out wrong.
    if (value.is_number_integer()) {
        if (value.is_number_unsigned())
            return QString::number(value.get<std::uint64_t>());
        return QString::number(value.get<std::int64_t>());
    }
    if (value.is_number_float())
        return realText(value.get<double>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get_ref<const std::string &>());
        // Trimming serves only the blank test; the text returned keeps its outer spaces.
        if (trimInputText(text).isEmpty())
            return std::nullopt;
        return text;
    }
    return std::nullopt;
}

std::optional<QString> jsonText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    return jsonString(value);
}

std::optional<std::int64_t> jsonInt(const Json &value)
{
    // Must come before the general integer test, which also accepts unsigned values, so that those
    // too large for the signed type give none.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        // The upper bound is excluded because 2^63 itself no longer fits, while -2^63 does. The
        // cut goes toward zero: -2.9 gives -2.
        const double d = value.get<double>();
        // Cut to the integer part, within the 64-bit range.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return std::int64_t(std::trunc(d));
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        // "-12.75" gives -12, while "12." and "1e3" do not match. Digits beyond 64 bits match but
        // fail in the conversion.
        static const QRegularExpression pattern(QStringLiteral("^([+-]?)([0-9]+)(?:\\.[0-9]+)?$"));
        const auto match =
            pattern.match(trimInputText(QString::fromStdString(value.get_ref<const std::string &>())));
        if (!match.hasMatch())
            return std::nullopt;
        bool ok = false;
        const qint64 parsed = (match.captured(1) + match.captured(2)).toLongLong(&ok);
        if (!ok)
            return std::nullopt;
        return parsed;
    }
    return std::nullopt;
}

bool jsonBool(const Json &value, bool fallback)
{
    if (value.is_boolean())
        return value.get<bool>();
    // Any number other than zero is true, 0.5 included. The text "2", in contrast, is no known
    // word and gives the fallback.
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string()) {
        const QString text = trimInputText(QString::fromStdString(value.get_ref<const std::string &>())).toLower();
        if (text == u"1" || text == u"true" || text == u"yes" || text == u"on" || text == u"y")
            return true;
        if (text == u"0" || text == u"false" || text == u"no" || text == u"off" || text == u"n")
            return false;
    }
    return fallback;
}

QStringList jsonStringList(const Json &value)
{
    QStringList list;
    if (value.is_array()) {
        // Nulls, objects and nested arrays have no text and are skipped, so the list can be
        // shorter than the array and positions may shift.
        for (const Json &element : value) {
            if (auto text = jsonText(element))
                list.append(*text);
        }
        return list;
    }
    // A lone boolean gives an empty list, although a boolean inside an array becomes "true" or
    // "false".
    if (value.is_string() || value.is_number()) {
        if (auto text = jsonString(value))
            list.append(*text);
    }
    return list;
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
    QString text = trimInputText(QString::fromStdString(value.get_ref<const std::string &>()));
    if (text.isEmpty())
        return std::nullopt;
    // "7,5" is read as 7.5. "1,234.5" already has a point, keeps its comma and is refused by the
    // pattern.
    if (!text.contains(u'.'))
        text.replace(u',', u'.');
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)(?:[eE][+-]?[0-9]+)?$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = text.toDouble(&ok);
    // Catches numbers that are well formed but too large for a double, such as "1e999".
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace torvel::lenient
