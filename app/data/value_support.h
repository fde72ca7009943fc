#pragma once
// Building blocks of the catalog's value records: points in time with
// microsecond precision, durations, and the JSON, text and hash forms of the
// field types the records hold. Each record lists its fields once (a macro of
// (type, name) pairs) and gets its members, equality, hash and JSON form from
// that list.

#include "data/item_key.h"
#include "frame/clock.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace torvel {

// A point in time in UTC with microsecond precision (the frame's UtcTime).
using UtcMicros = UtcTime;
using Micros = std::chrono::microseconds;
// Text to text, compared as a set of pairs.
using TextMap = QMap<QString, QString>;

inline constexpr qint64 kMicrosPerSecond = 1'000'000;
inline constexpr qint64 kMicrosPerMinute = 60 * kMicrosPerSecond;
inline constexpr qint64 kMicrosPerDay = 1440 * kMicrosPerMinute;

// a / b rounded towards negative infinity (b is not zero): the day of a
// point in time before 1970 is the one it falls in.
inline qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// "true" or "false", as descriptions of values spell a flag.
inline QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// The point in time of stored microseconds; none outside the representable
// range (100,000,000 days either side of 1970-01-01).
std::optional<UtcMicros> utcFromStoredMicros(qint64 micros);
inline qint64 storedMicros(UtcMicros t) { return t.time_since_epoch().count(); }
// Conversions for code that works with QDateTime (millisecond precision:
// microseconds are dropped towards the past). An invalid QDateTime or one
// outside the representable range gives none; any time zone gives its instant.
std::optional<UtcMicros> utcFromDateTime(const QDateTime &time);
QDateTime toDateTime(UtcMicros time);
// 2025-03-01T18:30:00.000Z; three more digits when the microseconds are not
// zero; a sign and six year digits outside the years -9999 to 9999.
QString utcTimeText(UtcMicros time);
// Hours, ":", two-digit minutes, ":", two-digit seconds, ".", six digits.
QString durationText(Micros d);

// The proleptic Gregorian calendar over the whole representable range (the
// standard calendar types stop at year 32767).
struct CivilDate {
    qint64 year = 1970;
    unsigned month = 1;
    unsigned day = 1;
};
CivilDate civilFromDays(qint64 daysSinceEpoch);
qint64 daysFromCivil(qint64 year, unsigned month, unsigned day);
// The UTC calendar date of a point in time.
CivilDate utcDateOf(UtcMicros time);

namespace value {

// Default values of the fields: 0, false, empty.
template <typename T>
T defaultOf()
{
    if constexpr (std::is_same_v<T, ItemKey>)
        return ItemKey::fromValidText(QString());
    else
        return T{};
}

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<QList<T>> : std::true_type {};

template <typename T>
concept ValueRecord = requires(const T &v)
{
    {
        v.toJson()
        } -> std::same_as<nlohmann::ordered_json>;
};

nlohmann::ordered_json json(const QString &v);
nlohmann::ordered_json json(const QStringList &v);
nlohmann::ordered_json json(const TextMap &v);
nlohmann::ordered_json json(const ItemKey &v);
nlohmann::ordered_json json(UtcMicros v);
nlohmann::ordered_json json(Micros v);
inline nlohmann::ordered_json json(bool v) { return v; }
inline nlohmann::ordered_json json(qint64 v) { return v; }
nlohmann::ordered_json json(double v);
// Enumerations are written as their texts.
template <TabledEnum E>
nlohmann::ordered_json json(E e)
{
    return enumText(e).toStdString();
}
template <ValueRecord T>
nlohmann::ordered_json json(const T &v)
{
    return v.toJson();
}
template <typename T>
nlohmann::ordered_json json(const std::optional<T> &v)
{
    return v ? json(*v) : nlohmann::ordered_json(nullptr);
}
template <typename T>
requires(!std::is_same_v<T, QString>) nlohmann::ordered_json json(const QList<T> &list)
{
    auto out = nlohmann::ordered_json::array();
    for (const T &v : list)
        out.push_back(json(v));
    return out;
}

// Plain texts for text forms.
QString text(const QString &v);
QString text(const QStringList &v);
QString text(const ItemKey &v);
QString text(UtcMicros v);
QString text(Micros v);
QString text(bool v);
QString text(qint64 v);
QString text(double v);
template <TabledEnum E>
QString text(E e)
{
    return enumText(e);
}
template <typename T>
QString text(const std::optional<T> &v)
{
    return v ? text(*v) : QStringLiteral("null");
}

// Hashes that agree with equality.
inline size_t hash(const QString &v, size_t seed) { return ::qHash(v, seed); }
inline size_t hash(const ItemKey &v, size_t seed) { return ::qHash(v.text(), seed); }
inline size_t hash(bool v, size_t seed) { return ::qHash(v, seed); }
inline size_t hash(qint64 v, size_t seed) { return ::qHash(v, seed); }
inline size_t hash(int v, size_t seed) { return ::qHash(v, seed); }
inline size_t hash(double v, size_t seed) { return ::qHash(v, seed); }
inline size_t hash(UtcMicros v, size_t seed) { return ::qHash(storedMicros(v), seed); }
inline size_t hash(Micros v, size_t seed) { return ::qHash(qint64(v.count()), seed); }
size_t hash(const TextMap &v, size_t seed); // order-independent
template <typename E>
requires std::is_enum_v<E> size_t hash(E e, size_t seed) { return ::qHash(int(e), seed); }
// Records, and every other value with a qHash of its own.
template <typename T>
requires(!std::is_enum_v<T> && requires(const T &v, size_t seed) { qHash(v, seed); }) size_t
    hash(const T &v, size_t seed)
{
    return qHash(v, seed);
}
template <typename T>
size_t hash(const std::optional<T> &v, size_t seed)
{
    return v ? hash(*v, seed + 1) : ::qHash(0x5bd1, seed);
}
template <typename T>
size_t hash(const QList<T> &list, size_t seed)
{
    size_t h = ::qHash(list.size(), seed);
    for (const T &v : list)
        h = hash(v, h * 31 + 1);
    return h;
}

template <typename Data>
nlohmann::ordered_json dataJson(const Data &d)
{
    auto out = nlohmann::ordered_json::object();
    d.visit([&](const char *name, const auto &v) { out[name] = json(v); });
    return out;
}

// The fields' hashes folded in order, as dataHash does.
template <typename... Fields>
size_t hashFields(size_t seed, const Fields &...fields)
{
    size_t h = seed;
    ((h = hash(fields, h * 31 + 7)), ...);
    return h;
}

template <typename Data>
size_t dataHash(const Data &d, size_t seed)
{
    size_t h = seed;
    d.visit([&](const char *, const auto &v) { h = hash(v, h * 31 + 7); });
    return h;
}

} // namespace value
} // namespace torvel

// A record's fields: FIELDS(F) calls F(type, name) once per field, in order.
#define TORVEL_VALUE_MEMBER(T, n) T n = ::torvel::value::defaultOf<T>();
#define TORVEL_VALUE_VISIT(T, n) fn(#n, n);

// The plain data of a record (what its constructor takes) and the immutable
// record over it: read through -> or data(), compared over all fields.
#define TORVEL_VALUE_RECORD(Name, FIELDS)                                                                     \
    struct Name##Data {                                                                                       \
        FIELDS(TORVEL_VALUE_MEMBER)                                                                           \
        template <typename Fn>                                                                                \
        void visit(Fn &&fn) const                                                                             \
        {                                                                                                     \
            FIELDS(TORVEL_VALUE_VISIT)                                                                        \
        }                                                                                                     \
        bool operator==(const Name##Data &) const = default;                                                  \
    };                                                                                                        \
    class Name {                                                                                              \
    public:                                                                                                   \
        using Data = Name##Data;                                                                              \
        Name() : Name(Data{}) {}                                                                              \
        explicit Name(Data d);                                                                                \
        const Data &data() const { return d_; }                                                               \
        const Data *operator->() const { return &d_; }                                                        \
        bool operator==(const Name &o) const { return d_ == o.d_; }                                           \
        QString toString() const;                                                                             \
        nlohmann::ordered_json toJson() const { return ::torvel::value::dataJson(d_); }                       \
        friend size_t qHash(const Name &v, size_t seed = 0) { return ::torvel::value::dataHash(v.d_, seed); } \
                                                                                                              \
    private:                                                                                                  \
        Data d_;                                                                                              \
    };
