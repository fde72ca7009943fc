/*
 * Turns loosely typed JSON, date texts and addresses into checked values, mostly answering none or
 * a fallback where the input does not fit. The throwing and the optional decoders share one
 * depth-limited parse, repeated on a patched copy when a number overflows a double. Readers then
 * work on the decoded values: their pointer overloads map a null pointer to none, so a member
 * lookup can feed a reader directly. Integer texts and leading years share the magnitude and sign
 * helpers, and both date readers share one ISO parser.
 */
#include "frame/json.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace torvel {

namespace {

// 2^63 as a double: the first value past the signed 64-bit range.
constexpr double kTwoPow63 = 9223372036854775808.0;

// The upper bound is exclusive because 2^63-1 has no exact double, while -2^63 has one and is
// allowed. A value that passes can be cast to qint64 without undefined behaviour; NaN fails both
// comparisons.
bool inInt64Range(double d) { return d >= -kTwoPow63 && d < kTwoPow63; }

QString fromStd(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Shortest decimal text that reads back as the same double.
QString shortestDecimal(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    std::array<char, 64> buf{};
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d);
    return QString::fromLatin1(buf.data(), res.ptr - buf.data());
}

// Integral values print without a fraction or exponent: 3.0 gives "3" and 1e20 gives
// "100000000000000000000". Fractions, NaN and the infinities go on to shortestDecimal.
QString floatText(double d)
{
    if (std::isfinite(d) && std::trunc(d) == d) {
        if (inInt64Range(d))
            return QString::number(qint64(d));
        // Integral but beyond 64 bits: every digit of its exact value.
        std::array<char, 400> buf{};
        // The largest double has 309 integral digits, so 400 characters hold any value with its
        // sign.
        auto res = std::to_chars(buf.data(), buf.data() + buf.size(), d, std::chars_format::fixed, 0);
        return QString::fromLatin1(buf.data(), res.ptr - buf.data());
    }
    return shortestDecimal(d);
}

// Parses ASCII digits into a magnitude; none when it exceeds 2^64-1.
std::optional<quint64> parseMagnitude(QStringView digits)
{
    quint64 v = 0;
    for (QChar c : digits) {
        const quint64 d = quint64(c.unicode() - u'0');
        // Tested before multiplying so that v * 10 + d cannot wrap. With v = 1844674407370955161
        // the digit 5 still passes and gives 2^64-1, while the digit 6 gives none. The caller must
        // pass only ASCII digits, as the subtraction above does not check them.
        if (v > (std::numeric_limits<quint64>::max() - d) / 10)
            return std::nullopt;
        v = v * 10 + d;
    }
    return v;
}

std::optional<qint64> signedFromMagnitude(bool negative, quint64 magnitude)
{
    constexpr quint64 maxPos = quint64(std::numeric_limits<qint64>::max());
    if (!negative)
        return magnitude <= maxPos ? std::optional<qint64>(qint64(magnitude)) : std::nullopt;
    if (magnitude <= maxPos)
        return -qint64(magnitude);
    // The minimum has no positive counterpart, so the magnitude 9223372036854775808 is accepted
    // only with a minus sign and returned as a constant; casting it to qint64 and negating it
    // would not work.
    if (magnitude == maxPos + 1)
        return std::numeric_limits<qint64>::min();
    return std::nullopt;
}

const QRegularExpression &integerTextPattern()
{
    // Group 1 is the sign and group 2 the whole digits; the fraction is matched but not captured,
    // which is how it gets dropped. A point needs a digit after it, so "42." does not match, and
    // neither does "1e3".
    static const QRegularExpression re(QStringLiteral("^([+-]?)([0-9]+)(?:\\.[0-9]+)?$"));
    return re;
}

// Percent-decodes `text` to bytes; false when an escape is malformed.
bool percentDecodeBytes(const QString &text, bool plusIsSpace, QByteArray &out)
{
    const QByteArray in = text.toUtf8();
    out.clear();
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '%') {
            // Both hex digits must exist: for "%4" the size is 2 and i + 2 is 2, so the escape is
            // malformed.
            if (i + 2 >= in.size())
                return false;
            auto hexVal = [](char h) -> int {
                if (h >= '0' && h <= '9')
                    return h - '0';
                if (h >= 'a' && h <= 'f')
                    return h - 'a' + 10;
                if (h >= 'A' && h <= 'F')
                    return h - 'A' + 10;
                return -1;
            };
            const int a = hexVal(in[i + 1]);
            const int b = hexVal(in[i + 2]);
            if (a < 0 || b < 0)
                return false;
            // The decoded byte goes straight to the output and is not looked at again, so "%2B" (2
            // * 16 + 11 = 43) stays a "+" even when a bare "+" means a space.
            out.append(char(a * 16 + b));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return true;
}

std::optional<QString> strictUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a later call. The error flag is read only after the conversion to QString, which is what
    // runs the decoder.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return s;
}

std::optional<QString> decodeStrictComponent(const QString &text, bool plusIsSpace)
{
    // With nothing to decode the text is returned as it is, without the round trip through UTF-8.
    if (!text.contains(u'%') && !(plusIsSpace && text.contains(u'+')))
        return text;
    QByteArray bytes;
    if (!percentDecodeBytes(text, plusIsSpace, bytes))
        return std::nullopt;
    return strictUtf8(bytes);
}

} // namespace

const Json *jsonMember(const Json &value, std::string_view key)
{
    if (!value.is_object())
        return nullptr;
    auto it = value.find(key);
    // The pointer leads into the value itself, so it is usable only while that value lives and is
    // not changed.
    return it == value.end() ? nullptr : &*it;
}

const Json *jsonMember(const Json *value, std::string_view key) { return value ? jsonMember(*value, key) : nullptr; }

const Json *jsonMember(const JsonObject &object, std::string_view key)
{
    for (const auto &entry : object) {
        if (entry.first == key)
            return &entry.second;
    }
    return nullptr;
}

std::optional<QString> jsonString(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::string: {
        QString s = fromStd(value.get_ref<const std::string &>());
        if (s.trimmed().isEmpty())
            return std::nullopt;
        return s;
    }
    case Json::value_t::number_integer: return QString::number(value.get<qint64>());
    // Kept apart from the signed case so that values above 2^63-1, such as 18446744073709551615,
    // print in full instead of turning negative.
    case Json::value_t::number_unsigned: return QString::number(value.get<quint64>());
    case Json::value_t::number_float: return floatText(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    default: return std::nullopt;
    }
}

std::optional<QString> jsonString(const Json *value) { return value ? jsonString(*value) : std::nullopt; }

std::optional<QString> jsonText(const Json &value)
{
    if (value.is_string())
        return fromStd(value.get_ref<const std::string &>());
    return jsonString(value);
}

std::optional<QString> jsonText(const Json *value) { return value ? jsonText(*value) : std::nullopt; }

std::optional<qint64> jsonInt(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::number_integer: return value.get<qint64>();
    case Json::value_t::number_unsigned: {
        const quint64 u = value.get<quint64>();
        // The parser stores non-negative integers as unsigned, so a plain 7 comes this way too. A
        // value above 2^63-1 gives none rather than wrapping to a negative number.
        return signedFromMagnitude(false, u);
    }
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        const double t = std::trunc(d);
        // The range is checked before the cast, which would be undefined outside it. Truncating
        // first makes -0.5 read as 0.
        if (!inInt64Range(t))
            return std::nullopt;
        return qint64(t);
    }
    case Json::value_t::boolean: return value.get<bool>() ? 1 : 0;
    case Json::value_t::string: {
        const QString s = fromStd(value.get_ref<const std::string &>()).trimmed();
        const auto m = integerTextPattern().match(s);
        if (!m.hasMatch())
            return std::nullopt;
        const auto magnitude = parseMagnitude(m.capturedView(2));
        if (!magnitude)
            return std::nullopt;
        return signedFromMagnitude(m.capturedView(1) == u"-", *magnitude);
    }
    default: return std::nullopt;
    }
}

std::optional<qint64> jsonInt(const Json *value) { return value ? jsonInt(*value) : std::nullopt; }

bool jsonBool(const Json &value, bool fallback)
{
    switch (value.type()) {
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return value.get<qint64>() != 0;
    case Json::value_t::number_unsigned: return value.get<quint64>() != 0;
    // Not truncated as in jsonInt: 0.5 is true here although jsonInt reads it as 0.
    case Json::value_t::number_float: return value.get<double>() != 0.0;
    case Json::value_t::string: {
        const QString w = fromStd(value.get_ref<const std::string &>()).trimmed().toLower();
        if (w == u"1" || w == u"true" || w == u"yes" || w == u"on" || w == u"y")
            return true;
        if (w == u"0" || w == u"false" || w == u"no" || w == u"off" || w == u"n")
            return false;
        return fallback;
    }
    default: return fallback;
    }
}

bool jsonBool(const Json *value, bool fallback) { return value ? jsonBool(*value, fallback) : fallback; }

JsonObject jsonMap(const Json &value)
{
    if (!value.is_object())
        return {};
    return value.get_ref<const JsonObject &>();
}

JsonObject jsonMap(const Json *value) { return value ? jsonMap(*value) : JsonObject{}; }

QStringList jsonStringList(const Json &value)
{
    // The two list readers differ on blank items: ["a", "", null] gives "a" and "" here but only
    // "a" in the loose form. A single value follows the loose rule, so a lone blank text gives an
    // empty list.
    if (!value.is_array())
        return jsonStringListLoose(value);
    QStringList out;
    for (const auto &item : value) {
        if (auto s = jsonText(item))
            out.append(*s);
    }
    return out;
}

QStringList jsonStringList(const Json *value) { return value ? jsonStringList(*value) : QStringList{}; }

QStringList jsonStringListLoose(const Json &value)
{
    QStringList out;
    if (value.is_array()) {
        for (const auto &item : value) {
            if (auto s = jsonString(item))
                out.append(*s);
        }
    } else if (value.is_string() || value.is_number()) {
        // A lone boolean is neither a string nor a number and gives an empty list, whereas a
        // boolean inside an array is read as "true" or "false".
        if (auto s = jsonString(value))
            out.append(*s);
    }
    return out;
}

QStringList jsonStringListLoose(const Json *value) { return value ? jsonStringListLoose(*value) : QStringList{}; }

JsonDecodeError::JsonDecodeError(const std::string &message, std::size_t offset)
    : std::runtime_error(message), offset_(offset)
{}

namespace {

// The standard document builder, stopping at nesting beyond kMaxJsonDepth
// and noting where and why a decoding failed.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false tells the base not to throw on a parse error but to record it, so decodeOnce can
    // collect the outcome from the fields below. The parser is instantiated with this class, which
    // is why the functions here are called although they override nothing virtual.
    BoundedBuilder(Json &root, int maxDepth) : Base(root, false), maxDepth_(maxDepth) {}

    // The depth is tested before the base opens the object, and returning false stops the parser.
    // With a limit of 1, "[1]" passes and "[[1]]" stops at the second bracket.
    bool start_object(std::size_t n) { return enter() && Base::start_object(n); }
    bool start_array(std::size_t n) { return enter() && Base::start_array(n); }
    bool end_object()
    {
        // Counts open levels only, so any number of neighbouring objects at one level costs a
        // single level.
        --depth_;
        return Base::end_object();
    }
    bool end_array()
    {
        --depth_;
        return Base::end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string &token, const Exception &e)
    {
        failedAt = position;
        overflow = e.id == 406; // a number beyond the range of a double
        return Base::parse_error(position, token, e);
    }

    bool tooDeep = false;
    bool overflow = false;
    std::size_t failedAt = 0;

private:
    bool enter()
    {
        // Parsing ends at the first refusal, so the flag is not overwritten by a later call and
        // stays set for decodeOnce.
        tooDeep = ++depth_ > maxDepth_;
        return !tooDeep;
    }
    int maxDepth_;
    int depth_ = 0;
};

bool isNumberByte(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E'; }

// Calls f(i) for each byte outside strings; f returns the index of the last
// byte it took, or -1 to stop.
template <typename F>
void scanOutsideStrings(const QByteArray &utf8, F &&f)
{
    bool inString = false;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (inString) {
            // Skips the escaped byte, so the quote in \" does not end the string. Bytes of
            // multi-byte UTF-8 characters are never equal to a quote or a backslash, so a scan by
            // bytes is enough.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if ((i = f(i)) < 0) {
            return;
        }
    }
}

// Where the nesting of `utf8` first goes beyond `maxDepth`.
std::size_t tooDeepOffset(const QByteArray &utf8, int maxDepth)
{
    // The builder's callbacks for opening brackets receive no byte position, so the place is found
    // by a second scan that counts the same way. The end of the text is the answer when the limit
    // is never passed.
    std::size_t at = std::size_t(utf8.size());
    int depth = 0;
    scanOutsideStrings(utf8, [&](qsizetype i) -> qsizetype {
        const char c = utf8[i];
        if ((c == '[' || c == '{') && ++depth > maxDepth) {
            at = std::size_t(i);
            return -1;
        }
        if (c == ']' || c == '}')
            --depth;
        return i;
    });
    return at;
}

// `utf8` with every number beyond the range of a double that is a member or
// an item written as null (padded to its length), so that one such field
// costs only that field. A bare number stays as it is.
QByteArray overflowsAsNull(QByteArray utf8)
{
    int depth = 0;
    scanOutsideStrings(utf8, [&utf8, &depth](qsizetype begin) -> qsizetype {
        const char c = utf8[begin];
        if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
        // At depth 0 the number is the whole document and is left alone, so that it still fails as
        // out of range. Inside a container only a minus sign or a digit can begin a number.
        if (depth <= 0 || (c != '-' && (c < '0' || c > '9')))
            return begin;
        qsizetype end = begin;
        while (end < utf8.size() && isNumberByte(utf8[end]))
            ++end;
        double value = 0;
        const auto r = std::from_chars(utf8.constData() + begin, utf8.constData() + end, value);
        const QByteArrayView token(utf8.constData() + begin, end - begin);
        // from_chars reports the same error for values too close to zero, so a token with a
        // negative exponent, such as 1e-400, is left as it is.
        const bool tiny = token.contains("e-") || token.contains("E-");
        // The length test keeps the four bytes of "null" inside the token. "1e400" becomes "null"
        // and one space; as the length does not change, offsets reported by the second parse also
        // fit the original text.
        if (r.ec == std::errc::result_out_of_range && !tiny && end - begin >= 4) {
            std::memcpy(utf8.data() + begin, "null", 4);
            std::memset(utf8.data() + begin + 4, ' ', std::size_t(end - begin - 4));
        }
        // The scan continues after the returned index, so the whole number is passed over at once.
        return end - 1;
    });
    return utf8;
}

struct Decoded {
    bool ok = false;
    bool tooDeep = false;
    bool overflow = false;
    std::size_t failedAt = 0;
};

Decoded decodeOnce(const QByteArray &utf8, Json &out, int maxDepth)
{
    BoundedBuilder builder(out, maxDepth);
    const bool ok = Json::sax_parse(utf8.constData(), utf8.constData() + utf8.size(), &builder) &&
                    !builder.is_errored() && !builder.tooDeep;
    // A depth refusal does not go through parse_error and leaves failedAt at 0, hence the separate
    // search for its offset.
    return Decoded{ok, builder.tooDeep, builder.overflow,
                   builder.tooDeep ? tooDeepOffset(utf8, maxDepth) : builder.failedAt};
}

Decoded decodeBounded(const QByteArray &utf8, Json &out, int maxDepth = kMaxJsonDepth)
{
    Decoded d = decodeOnce(utf8, out, maxDepth);
    // The copy and second parse are paid for only after an overflow. The output is reset first
    // because the failed parse may have left part of a document in it. The second result replaces
    // the first, so a bare number still reports overflow, and any other error further on is
    // reported as itself.
    if (!d.ok && d.overflow) {
        out = Json();
        d = decodeOnce(overflowsAsNull(utf8), out, maxDepth);
    }
    return d;
}

} // namespace

Json jsonDecodeText(const QByteArray &utf8) { return jsonDecodeText(utf8, kMaxJsonDepth); }

Json jsonDecodeText(const QByteArray &utf8, int maxDepth)
{
    // A negative limit becomes 0, which accepts bare scalars only; a larger one than kMaxJsonDepth
    // is lowered to it.
    maxDepth = std::clamp(maxDepth, 0, kMaxJsonDepth);
    Json value;
    const Decoded d = decodeBounded(utf8, value, maxDepth);
    // The specific failures are tested before the general one, because d.ok is false for them as
    // well and the last test would catch them all.
    if (d.tooDeep)
        throw JsonTooDeep("malformed JSON: nested deeper than " + std::to_string(maxDepth) + " levels", d.failedAt);
    if (!d.ok && d.overflow)
        throw JsonNumberOutOfRange("malformed JSON: number out of range at byte " + std::to_string(d.failedAt),
                                   d.failedAt);
    if (!d.ok)
        throw JsonDecodeError("malformed JSON at byte " + std::to_string(d.failedAt), d.failedAt);
    return value;
}

Json jsonDecodeText(const QString &text) { return jsonDecodeText(text.toUtf8()); }

std::optional<Json> tryJsonDecodeBytes(const QByteArray &utf8)
{
    if (utf8.isEmpty())
        return std::nullopt;
    Json value;
    try {
        if (!decodeBounded(utf8, value).ok)
            return std::nullopt;
    } catch (const Json::exception &) {
        return std::nullopt;
    }
    // The text "null" gives a present optional that holds a JSON null, which differs from none.
    return value;
}

std::optional<Json> tryJsonDecode(const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return std::nullopt;
    return tryJsonDecodeBytes(text->toUtf8());
}

namespace {

// An ISO 8601 reading: the instant at millisecond precision and the
// microseconds below the millisecond that the fraction gave.
struct IsoDateTime {
    QDateTime time;
    int subMillisMicros = 0;
};

std::optional<IsoDateTime> parseIsoDateTime(const QString &text)
{
    // Date, optional time (minutes, seconds and a fraction each optional),
    // optional zone: "Z" or an offset of hours and optional minutes. The
    // separators "-" and ":" may be left out (basic format).
    static const QRegularExpression re(
        QStringLiteral("^([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[T ]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([+-])([0-9]{2})(?::?([0-9]{2}))?)?)?$"));
    // In the basic format the year first takes up to six digits and then gives some back:
    // "20240305" matches only with four, since month and day need the other four.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    auto num = [&](int group) { return m.capturedView(group).toInt(); };
    const int year = m.capturedView(1).toInt();
    const QDate date(year, num(2), num(3));
    // The pattern checks only digit counts; this rejects days such as 30 February.
    if (!date.isValid())
        return std::nullopt;
    int hour = 0, minute = 0, second = 0, msec = 0, micros = 0;
    if (m.hasCaptured(4)) {
        hour = num(4);
        minute = m.hasCaptured(5) ? num(5) : 0;
        second = m.hasCaptured(6) ? num(6) : 0;
        if (m.hasCaptured(7)) {
            // Milliseconds from the first three fraction digits, the
            // microseconds below them from the next three.
            QString frac = m.captured(7).left(6);
            // Padding gives each digit its place value: ".5" becomes "500000", so 500 ms and 0 µs,
            // and ".1234567" is cut to "123456", so 123 ms and 456 µs.
            while (frac.size() < 6)
                frac.append(u'0');
            msec = QStringView(frac).left(3).toInt();
            micros = QStringView(frac).mid(3).toInt();
        }
    }
    // Parts that were left out are 0, so a date alone means midnight. QTime takes neither hour 24
    // nor second 60, so both give none.
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return std::nullopt;
    if (!m.hasCaptured(8))
        return IsoDateTime{QDateTime(date, time, Qt::LocalTime), micros};
    int offsetSeconds = 0;
    if (m.hasCaptured(9)) {
        const int oh = num(10);
        const int om = m.hasCaptured(11) ? num(11) : 0;
        if (oh > 23 || om > 59)
            return std::nullopt;
        // "Z" has no sign group and keeps the offset 0. "+01:30" gives 5400 seconds, which are
        // subtracted below, so 10:20+01:30 becomes 08:50 UTC.
        offsetSeconds = (oh * 3600 + om * 60) * (m.capturedView(9) == u"-" ? -1 : 1);
    }
    QDateTime utc(date, time, Qt::UTC);
    return IsoDateTime{utc.addSecs(-offsetSeconds), micros};
}

} // namespace

std::optional<QDateTime> tryParseDateTime(const QString &text)
{
    auto parsed = parseIsoDateTime(text);
    if (!parsed)
        return std::nullopt;
    return parsed->time;
}

std::optional<UtcTime> tryParseUtcTime(const QString &text)
{
    const auto parsed = parseIsoDateTime(text);
    if (!parsed || !parsed->time.isValid())
        return std::nullopt;
    const qint64 ms = parsed->time.toMSecsSinceEpoch();
    constexpr qint64 limitMs = kMaxTimeMicros / 1000;
    // Bounding the milliseconds first keeps the multiplication below within range.
    if (ms > limitMs || ms < -limitMs)
        return std::nullopt;
    const qint64 micros = ms * 1000 + parsed->subMillisMicros;
    // The added microseconds can carry a time in the last millisecond past the upper limit. They
    // are never negative, so the lower limit needs no second test. Before the epoch they add up
    // correctly too: 23:59:59.9995 UTC on the eve of 1970 is -1 ms plus 500 µs, which is -500 µs.
    if (micros > kMaxTimeMicros)
        return std::nullopt;
    return utcFromMicros(micros);
}

std::optional<qint64> leadingYear(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^[\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}"
                       "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]*([+-]?)([0-9]+)-"));
    // The "-" must follow the digits directly: "2024-03" gives 2024 and "-0044-03" gives -44, but
    // "2024" alone gives none. The rest of the text is not examined.
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto magnitude = parseMagnitude(m.capturedView(2));
    if (!magnitude)
        return std::nullopt;
    return signedFromMagnitude(m.capturedView(1) == u"-", *magnitude);
}

std::optional<QDateTime> dateTimeFromEpochMicros(std::optional<qint64> micros)
{
    // The range of a point in time: 100,000,000 days either side of the epoch.
    constexpr qint64 limit = 8'640'000'000'000'000'000LL;
    if (!micros || *micros > limit || *micros < -limit)
        return std::nullopt;
    qint64 ms = *micros / 1000;
    // Division truncates toward zero, so a negative remainder means the result is one too high:
    // -1500 gives -1 with remainder -500 and becomes -2, while -2000 has no remainder and stays
    // -2.
    if (*micros % 1000 < 0)
        --ms; // round down for times before the epoch
    QDateTime dt = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

QString safeDecodeComponent(const QString &text)
{
    return decodeStrictComponent(text, /*plusIsSpace=*/false).value_or(text);
}

QString newUuidV4()
{
    std::array<unsigned char, 16> b{};
    // RAND_bytes returns 1 only on success. Going on after a failure would build the identifier
    // from the zeroed array.
    if (RAND_bytes(b.data(), int(b.size())) != 1)
        throw std::runtime_error("the system random source failed");
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    b[8] = (b[8] & 0x3F) | 0x80; // RFC 4122 variant
    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(36);
    for (std::size_t i = 0; i < b.size(); ++i) {
        // A dash goes before bytes 4, 6, 8 and 10, which groups the 32 digits as 8-4-4-4-12.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.append(u'-');
        out.append(QLatin1Char(hex[b[i] >> 4]));
        out.append(QLatin1Char(hex[b[i] & 0x0F]));
    }
    return out;
}

QString FreeSpaceCheck::toString() const
{
    return QStringLiteral("FreeSpaceCheck(ok: %1, freeBytes: %2, requiredBytes: %3)")
        .arg(ok ? QStringLiteral("true") : QStringLiteral("false"),
             freeBytes ? QString::number(*freeBytes) : QStringLiteral("null"), QString::number(requiredBytes));
}

QString FreeSpaceCheck::detail() const
{
    return QStringLiteral("freeBytes=%1 requiredBytes=%2")
        .arg(freeBytes ? QString::number(*freeBytes) : QStringLiteral("null"), QString::number(requiredBytes));
}

void collectAddressSecrets(QStringList &secrets, const std::optional<QString> &text)
{
    if (!text || text->isEmpty())
        return;
    // Added before any parsing, so the text is listed, untrimmed, even when it is not an address.
    secrets.append(*text);
    const QString trimmed = text->trimmed();
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return;
    const QString host = url.host(QUrl::FullyEncoded);
    if (!host.isEmpty())
        secrets.append(host);
    const QString userInfo = url.userInfo(QUrl::FullyEncoded);
    if (!userInfo.isEmpty()) {
        // The pieces stay percent-encoded and the split is at each colon, so "a:b:c" adds three
        // texts.
        for (const QString &piece : userInfo.split(u':')) {
            if (!piece.isEmpty())
                secrets.append(piece);
        }
    }
    // The query as written (the parser above would mend bad escapes).
    const qsizetype mark = trimmed.indexOf(u'?');
    if (mark < 0)
        return;
    QString query = trimmed.mid(mark + 1);
    const qsizetype hash = query.indexOf(u'#');
    if (hash >= 0)
        query.truncate(hash);
    // Read every value first: a query that cannot be read adds none of them.
    QStringList values;
    for (const QString &pair : query.split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq < 0)
            continue;
        // Only the first "=" separates name and value, so "k=a=b" gives "a=b". Form rules apply to
        // the value: "a+b%2B" reads as "a b+".
        const auto value = decodeStrictComponent(pair.mid(eq + 1), /*plusIsSpace=*/true);
        if (!value)
            return;
        if (!value->isEmpty())
            values.append(*value);
    }
    secrets.append(values);
}

} // namespace torvel
