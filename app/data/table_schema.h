#pragma once
// Table descriptions and the generic machinery behind every table's row class,
// companion class and table class. Each table is described once (its columns
// in order, with type, nullability, default and constraint); creation SQL,
// row mapping, column maps, text forms, JSON forms, equality, hashing and the
// integrity check all come from that one description.

#include "data/database_error.h"
#include "data/sql_value.h"
#include "data/table_updates.h"

#include <QHashFunctions>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace torvel {

class CatalogDatabase;

enum class ColKind { Int, Text, Real, Bool };
enum class Nullability { NotNull, Nullable };
enum class Exposure { Plain, Secret }; // Secret: masked in text forms

template <ColKind K>
struct KindType;
template <>
struct KindType<ColKind::Int> {
    using type = qint64;
};
template <>
struct KindType<ColKind::Text> {
    using type = QString;
};
template <>
struct KindType<ColKind::Real> {
    using type = double;
};
template <>
struct KindType<ColKind::Bool> {
    using type = bool;
};

template <ColKind K, Nullability N>
using FieldType = std::conditional_t<N == Nullability::Nullable, std::optional<typename KindType<K>::type>,
                                     typename KindType<K>::type>;

struct ColumnDef {
    const char *name;  // SQL name, snake case
    const char *field; // row field name, lower camel case
    ColKind kind;
    bool nullable;
    const char *defaultSql; // SQL literal of the default, nullptr when none
    const char *constraint; // "PRIMARY KEY AUTOINCREMENT", "UNIQUE", REFERENCES ...; "" when none
    bool secret;            // printed as "***" in text forms

    QString sqlName() const { return QString::fromLatin1(name); }
    QString fieldName() const { return QString::fromLatin1(field); }
    bool isAutoIncrementKey() const;
    // Non-null, without default and not the auto-increment key.
    bool isRequiredOnInsert() const { return !nullable && !defaultSql && !isAutoIncrementKey(); }
    // The definition inside CREATE TABLE: quoted name, type, nullability,
    // default and constraint.
    QString sqlDefinition() const;
};

struct TableInfo {
    TableId id;
    const char *name;
    const char *rowClass;
    const char *companionClass; // nullptr when the table has none
    std::span<const ColumnDef> columns;
    std::span<const char *const> primaryKey;

    QString sqlName() const { return QString::fromLatin1(name); }
    int columnIndex(QStringView column) const;
    QStringList primaryKeyColumns() const;
    // "CREATE TABLE IF NOT EXISTS ..." for this table.
    QString createSql() const;
};

// A companion's value for one column: present (possibly a present NULL for a
// nullable column) or absent.
template <typename T>
class Value {
public:
    Value() = default;
    template <typename U>
    requires(std::is_constructible_v<T, U &&> && !std::is_same_v<std::remove_cvref_t<U>, Value>) Value(U &&v)
        : v_(std::in_place, std::forward<U>(v))
    {}
    static Value absent() { return Value(); }
    bool present() const { return v_.has_value(); }
    const T &get() const { return *v_; }
    friend bool operator==(const Value &, const Value &) = default;

private:
    std::optional<T> v_;
};

namespace schema {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Plain text of one value: decimal integers, text unquoted, "true"/"false",
// doubles as their shortest round-trip text with ".0" for whole numbers.
QString valueText(qint64 v);
QString valueText(const QString &v);
QString valueText(double v);
QString valueText(bool v);
template <typename T>
QString valueText(const std::optional<T> &v)
{
    return v ? valueText(*v) : QStringLiteral("null");
}

template <typename T>
QString fieldText(const T &v, bool secret)
{
    if constexpr (IsOptional<T>::value) {
        if (!v)
            return QStringLiteral("null");
    }
    return secret ? QStringLiteral("***") : valueText(v);
}

inline SqlValue toSql(qint64 v) { return SqlValue(v); }
inline SqlValue toSql(const QString &v) { return SqlValue(v); }
inline SqlValue toSql(double v) { return SqlValue(v); }
inline SqlValue toSql(bool v) { return SqlValue(v); }
template <typename T>
SqlValue toSql(const std::optional<T> &v)
{
    return v ? toSql(*v) : SqlValue();
}

inline void fromSql(const SqlValue &s, qint64 &out) { out = s.toInt(); }
inline void fromSql(const SqlValue &s, QString &out) { out = s.toText(); }
inline void fromSql(const SqlValue &s, double &out) { out = s.toReal(); }
inline void fromSql(const SqlValue &s, bool &out) { out = s.toInt() != 0; }
template <typename T>
void fromSql(const SqlValue &s, std::optional<T> &out)
{
    if (s.isNull()) {
        out.reset();
    } else {
        T v{};
        fromSql(s, v);
        out = std::move(v);
    }
}

nlohmann::ordered_json toJsonValue(qint64 v);
nlohmann::ordered_json toJsonValue(const QString &v);
nlohmann::ordered_json toJsonValue(double v);
nlohmann::ordered_json toJsonValue(bool v);
template <typename T>
nlohmann::ordered_json toJsonValue(const std::optional<T> &v)
{
    return v ? toJsonValue(*v) : nlohmann::ordered_json(nullptr);
}

inline size_t hashValue(qint64 v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashValue(const QString &v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashValue(double v, size_t seed) { return ::qHash(v, seed); }
inline size_t hashValue(bool v, size_t seed) { return ::qHash(v, seed); }
template <typename T>
size_t hashValue(const std::optional<T> &v, size_t seed)
{
    return v ? hashValue(*v, seed + 1) : ::qHash(0x9e37, seed);
}

inline bool isNullValue(const auto &v)
{
    if constexpr (IsOptional<std::remove_cvref_t<decltype(v)>>::value)
        return !v.has_value();
    else
        return false;
}

template <typename T>
QString valueObjectText(const Value<T> &v, bool secret)
{
    return v.present() ? QStringLiteral("Value(") + fieldText(v.get(), secret) + QLatin1Char(')')
                       : QStringLiteral("Value.absent()");
}

} // namespace schema

// ---- generic operations over row classes --------------------------------

template <typename Row>
QString rowText(const Row &row)
{
    const TableInfo &info = Row::info();
    QString out = QString::fromLatin1(info.rowClass) + QLatin1Char('(');
    size_t i = 0;
    row.visit([&](const auto &f) {
        const ColumnDef &c = info.columns[i];
        if (i)
            out += QStringLiteral(", ");
        out += QLatin1String(c.field) + QStringLiteral(": ") + schema::fieldText(f, c.secret);
        ++i;
    });
    return out + QLatin1Char(')');
}

template <typename Row>
nlohmann::ordered_json rowJson(const Row &row)
{
    const TableInfo &info = Row::info();
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    size_t i = 0;
    row.visit([&](const auto &f) { out[info.columns[i++].field] = schema::toJsonValue(f); });
    return out;
}

// What an insert of the whole row writes: every non-null column, and each
// nullable column whose field holds a value.
template <typename Row>
ColumnValues rowColumns(const Row &row)
{
    const TableInfo &info = Row::info();
    ColumnValues out;
    size_t i = 0;
    row.visit([&](const auto &f) {
        if (!schema::isNullValue(f))
            out.push_back({info.columns[i].sqlName(), schema::toSql(f)});
        ++i;
    });
    return out;
}

template <typename Row>
size_t rowHash(const Row &row, size_t seed = 0)
{
    size_t h = seed ^ qHash(QLatin1String(Row::info().rowClass));
    row.visit([&](const auto &f) { h = schema::hashValue(f, h * 31 + 7); });
    return h;
}

// ---- generic operations over companions ---------------------------------

template <typename C>
QString companionText(const C &c)
{
    const TableInfo &info = C::RowType::info();
    QString out = QString::fromLatin1(info.companionClass) + QLatin1Char('(');
    size_t i = 0;
    c.visit([&](const auto &v) {
        const ColumnDef &col = info.columns[i];
        if (i)
            out += QStringLiteral(", ");
        out += QLatin1String(col.field) + QStringLiteral(": ") + schema::valueObjectText(v, col.secret);
        ++i;
    });
    if constexpr (C::kHasRowid)
        out += QStringLiteral(", rowid: ") + schema::valueObjectText(c.rowid, false);
    return out + QLatin1Char(')');
}

// Only the present values, in column order; a present NULL is written as NULL.
template <typename C>
ColumnValues companionColumns(const C &c)
{
    const TableInfo &info = C::RowType::info();
    ColumnValues out;
    size_t i = 0;
    c.visit([&](const auto &v) {
        if (v.present())
            out.push_back({info.columns[i].sqlName(), schema::toSql(v.get())});
        ++i;
    });
    return out;
}

// Bit i set when column i is present.
template <typename C>
uint64_t companionPresentMask(const C &c)
{
    uint64_t mask = 0;
    int i = 0;
    c.visit([&](const auto &v) {
        if (v.present())
            mask |= uint64_t(1) << i;
        ++i;
    });
    return mask;
}

uint64_t requiredColumnMask(const TableInfo &info);

// Refuses a write before it reaches SQLite: on insert every required column
// must be present. Column types are enforced by the field types, so a present
// value is always acceptable for its column.
template <typename C>
void validateCompanion(const C &c, bool isInserting)
{
    if (!isInserting)
        return;
    const TableInfo &info = C::RowType::info();
    static const uint64_t required = requiredColumnMask(info);
    const uint64_t missing = required & ~companionPresentMask(c);
    if (!missing)
        return;
    std::vector<InvalidDataError::Failure> failures;
    for (size_t i = 0; i < info.columns.size(); ++i)
        if (missing & (uint64_t(1) << i))
            failures.push_back(
                {info.columns[i].fieldName(), QStringLiteral("This value was required, but isn't present")});
    throw InvalidDataError(companionText(c), std::move(failures));
}

// Builds a row from a result row, reading each column under its name, or under
// prefix + "." + name when a prefix is given. A NULL or missing value of a
// non-null column fails the mapping.
template <typename Row>
Row mapResultRow(const ResultRow &result, const QString &prefix = {})
{
    const TableInfo &info = Row::info();
    Row row{};
    size_t i = 0;
    row.visit([&](auto &f) {
        const ColumnDef &c = info.columns[i++];
        const QString key = prefix.isEmpty() ? c.sqlName() : prefix + QLatin1Char('.') + c.sqlName();
        const SqlValue *v = result.find(key);
        if ((!v || v->isNull()) && !c.nullable)
            throw DatabaseError(DatabaseErrorKind::mapping, QStringLiteral("Column ") + key + QStringLiteral(" of ") +
                                                                info.sqlName() +
                                                                QStringLiteral(" is null or missing in the result"));
        schema::fromSql(v ? *v : SqlValue(), f);
    });
    return row;
}

// ---- table objects -------------------------------------------------------

class TableBase {
public:
    TableBase(const CatalogDatabase *db, const TableInfo &info, QString alias)
        : db_(db), info_(&info), alias_(std::move(alias))
    {}
    const TableInfo &info() const { return *info_; }
    QString actualTableName() const { return info_->sqlName(); }
    QString aliasedName() const { return alias_.isEmpty() ? actualTableName() : alias_; }
    std::span<const ColumnDef> columns() const { return info_->columns; }
    QStringList primaryKey() const { return info_->primaryKeyColumns(); }
    const CatalogDatabase *database() const { return db_; }
    // aliasedName."column", for statements that name the table or its alias.
    QString columnRef(const char *column) const
    {
        return aliasedName() + QStringLiteral(".\"") + QLatin1String(column) + QLatin1Char('"');
    }
    size_t hash(size_t seed = 0) const { return qHashMulti(seed, aliasedName(), actualTableName(), quintptr(db_)); }

protected:
    bool sameAs(const TableBase &o) const
    {
        return info_ == o.info_ && db_ == o.db_ && aliasedName() == o.aliasedName();
    }

private:
    const CatalogDatabase *db_;
    const TableInfo *info_;
    QString alias_;
};

template <typename Derived, typename Row, typename Companion = void>
class TableOf : public TableBase {
public:
    using RowType = Row;
    using CompanionType = Companion;

    explicit TableOf(const CatalogDatabase *db, QString alias = {}) : TableBase(db, Row::info(), std::move(alias)) {}

    // A table object of the same kind, bound to the same database, under an
    // alias (only "excluded" is used, for upserts).
    Derived createAlias(const QString &alias) const requires(!std::is_void_v<Companion>)
    {
        return Derived(database(), alias);
    }
    Row mapRow(const ResultRow &row, const QString &tablePrefix = {}) const
    {
        return mapResultRow<Row>(row, tablePrefix);
    }
    template <typename C>
    requires(!std::is_void_v<Companion> && std::is_same_v<C, Companion>) void validateIntegrity(const C &c,
                                                                                                bool isInserting) const
    {
        validateCompanion(c, isInserting);
    }
    // A whole row always carries every non-null column.
    void validateIntegrity(const Row &, bool) const {}

    friend bool operator==(const Derived &a, const Derived &b) { return a.sameAs(b); }
    friend size_t qHash(const Derived &t, size_t seed = 0) { return t.hash(seed); }
};

} // namespace torvel

// ---- macros that turn one column list into the classes -------------------
// A column list is a macro taking a macro C, called once per column as
// C(field, "column", Kind, Nullability, defaultSql-or-nullptr, "constraint", Exposure).

#define TORVEL_EXPAND(...) __VA_ARGS__

#define TORVEL_ROW_MEMBER(f, c, k, n, d, s, e) ::torvel::FieldType<::torvel::ColKind::k, ::torvel::Nullability::n> f{};
#define TORVEL_VISIT_MEMBER(f, c, k, n, d, s, e) fn(f);
#define TORVEL_COMPANION_MEMBER(f, c, k, n, d, s, e) \
    ::torvel::Value<::torvel::FieldType<::torvel::ColKind::k, ::torvel::Nullability::n>> f{};
#define TORVEL_COLUMN_DEF(f, c, k, n, d, s, e)                                       \
    ::torvel::ColumnDef{c,                                                           \
                        #f,                                                          \
                        ::torvel::ColKind::k,                                        \
                        ::torvel::Nullability::n == ::torvel::Nullability::Nullable, \
                        d,                                                           \
                        s,                                                           \
                        ::torvel::Exposure::e == ::torvel::Exposure::Secret},
#define TORVEL_REQUIRED_MEMBER(f) decltype(RowType::f) f;
#define TORVEL_REQUIRED_ASSIGN(f) c.f = std::move(r.f);

#define TORVEL_ROWID_YES             \
    ::torvel::Value<qint64> rowid{}; \
    static constexpr bool kHasRowid = true;
#define TORVEL_ROWID_NO static constexpr bool kHasRowid = false;

// The row class of a table.
#define TORVEL_ROW_CLASS(RowClass, CompanionName, Id, SqlName, COLUMNS, PK)                  \
    struct RowClass {                                                                        \
        COLUMNS(TORVEL_ROW_MEMBER)                                                           \
        template <typename Fn>                                                               \
        void visit(Fn &&fn) const                                                            \
        {                                                                                    \
            COLUMNS(TORVEL_VISIT_MEMBER)                                                     \
        }                                                                                    \
        template <typename Fn>                                                               \
        void visit(Fn &&fn)                                                                  \
        {                                                                                    \
            COLUMNS(TORVEL_VISIT_MEMBER)                                                     \
        }                                                                                    \
        friend bool operator==(const RowClass &, const RowClass &) = default;                \
        friend size_t qHash(const RowClass &r, size_t seed = 0) { return r.hash(seed); }     \
        size_t hash(size_t seed) const;                                                      \
        QString toString() const;                                                            \
        nlohmann::ordered_json toJson() const;                                               \
        ::torvel::ColumnValues toColumns() const;                                            \
        static const ::torvel::TableInfo &info()                                             \
        {                                                                                    \
            static const ::torvel::ColumnDef columns[] = {COLUMNS(TORVEL_COLUMN_DEF)};       \
            static const char *const pk[] = {TORVEL_EXPAND PK};                              \
            static const ::torvel::TableInfo info{::torvel::TableId::Id, SqlName, #RowClass, \
                                                  CompanionName,         columns, pk};       \
            return info;                                                                     \
        }                                                                                    \
    };

// The companion class of a table, with its insert form taking the required values.
#define TORVEL_COMPANION_CLASS(CompanionClass, RowClass, COLUMNS, REQUIRED, ROWID)        \
    struct CompanionClass {                                                               \
        using RowType = RowClass;                                                         \
        COLUMNS(TORVEL_COMPANION_MEMBER)                                                  \
        ROWID                                                                             \
        template <typename Fn>                                                            \
        void visit(Fn &&fn) const                                                         \
        {                                                                                 \
            COLUMNS(TORVEL_VISIT_MEMBER)                                                  \
        }                                                                                 \
        friend bool operator==(const CompanionClass &, const CompanionClass &) = default; \
        struct Required {                                                                 \
            REQUIRED(TORVEL_REQUIRED_MEMBER)                                              \
        };                                                                                \
        static CompanionClass insert(Required r)                                          \
        {                                                                                 \
            CompanionClass c;                                                             \
            REQUIRED(TORVEL_REQUIRED_ASSIGN)                                              \
            return c;                                                                     \
        }                                                                                 \
        QString toString() const;                                                         \
        ::torvel::ColumnValues toColumns() const;                                         \
    };

// The text, JSON, column and hash forms of a row class and a companion class
// are defined once, in catalog_tables.cpp, rather than in every file that
// includes the table definitions.
#define TORVEL_ROW_FUNCTIONS(RowClass)                                                   \
    size_t RowClass::hash(size_t seed) const { return ::torvel::rowHash(*this, seed); }  \
    QString RowClass::toString() const { return ::torvel::rowText(*this); }              \
    nlohmann::ordered_json RowClass::toJson() const { return ::torvel::rowJson(*this); } \
    ::torvel::ColumnValues RowClass::toColumns() const { return ::torvel::rowColumns(*this); }
#define TORVEL_COMPANION_FUNCTIONS(CompanionClass)                                      \
    QString CompanionClass::toString() const { return ::torvel::companionText(*this); } \
    ::torvel::ColumnValues CompanionClass::toColumns() const { return ::torvel::companionColumns(*this); }

#define TORVEL_TABLE_CLASS(TableClass, RowClass, CompanionClass)                        \
    class TableClass : public ::torvel::TableOf<TableClass, RowClass, CompanionClass> { \
    public:                                                                             \
        using TableOf::TableOf;                                                         \
    };
