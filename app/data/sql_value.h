#pragma once
// The values that travel between callers and SQLite: NULL, 64-bit integers,
// doubles and text. Booleans are integers 0 and 1.

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace torvel {

class SqlValue {
public:
    using Storage = std::variant<std::monostate, qint64, double, QString>;

    SqlValue() = default;
    SqlValue(std::nullopt_t) {}
    SqlValue(qint64 v) : v_(v) {}
    SqlValue(int v) : v_(qint64(v)) {}
    SqlValue(unsigned v) : v_(qint64(v)) {}
    SqlValue(long v) : v_(qint64(v)) {}
    SqlValue(bool v) : v_(qint64(v ? 1 : 0)) {}
    SqlValue(double v) : v_(v) {}
    SqlValue(const QString &v) : v_(v) {}
    SqlValue(QString &&v) : v_(std::move(v)) {}
    SqlValue(const char *v) : v_(QString::fromUtf8(v)) {}
    template <typename T>
    SqlValue(const std::optional<T> &v) : SqlValue(v ? SqlValue(*v) : SqlValue())
    {}

    bool isNull() const { return std::holds_alternative<std::monostate>(v_); }
    bool isInteger() const { return std::holds_alternative<qint64>(v_); }
    bool isReal() const { return std::holds_alternative<double>(v_); }
    bool isText() const { return std::holds_alternative<QString>(v_); }

    // Conversions in SQLite's manner: numbers from text by their leading
    // number, text from numbers by their decimal form.
    qint64 toInt() const;
    double toReal() const;
    QString toText() const;

    const Storage &storage() const { return v_; }
    friend bool operator==(const SqlValue &, const SqlValue &) = default;

    // Plain text for diagnostics: "null", decimal numbers, text unquoted.
    QString debugText() const;

private:
    Storage v_;
};

using SqlArgs = std::vector<SqlValue>;

// One column's value as a write would store it.
struct ColumnValue {
    QString column;
    SqlValue value;
    friend bool operator==(const ColumnValue &, const ColumnValue &) = default;
};
using ColumnValues = std::vector<ColumnValue>;

// Names of the columns of a result, shared by its rows.
class ResultColumns {
public:
    explicit ResultColumns(QStringList names);
    const QStringList &names() const { return names_; }
    int indexOf(const QString &name) const { return index_.value(name, -1); }
    int size() const { return int(names_.size()); }

private:
    QStringList names_;
    QHash<QString, int> index_;
};

// One row of a result: a map from result column name to value.
class ResultRow {
public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const ResultColumns> columns, std::vector<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {}
    // Builds a row from name/value pairs (tests, hand-made rows).
    static ResultRow fromPairs(const std::vector<std::pair<QString, SqlValue>> &pairs);

    const SqlValue *find(const QString &name) const
    {
        const int i = columns_ ? columns_->indexOf(name) : -1;
        return i < 0 ? nullptr : &values_[size_t(i)];
    }
    // The value under a name; NULL when the result has no such column.
    SqlValue value(const QString &name) const
    {
        const SqlValue *v = find(name);
        return v ? *v : SqlValue();
    }
    const SqlValue &at(int i) const { return values_[size_t(i)]; }
    int size() const { return int(values_.size()); }
    const ResultColumns *columns() const { return columns_.get(); }

    friend bool operator==(const ResultRow &a, const ResultRow &b)
    {
        return a.values_ == b.values_ &&
               (a.columns_ == b.columns_ || (a.columns_ && b.columns_ && a.columns_->names() == b.columns_->names()));
    }

private:
    std::shared_ptr<const ResultColumns> columns_;
    std::vector<SqlValue> values_;
};

struct SqlResult {
    std::shared_ptr<const ResultColumns> columns;
    std::vector<ResultRow> rows;
    qint64 changes = 0;         // rows changed by the statement itself
    qint64 lastInsertRowId = 0; // rowid of the last inserted row of the connection
    friend bool operator==(const SqlResult &a, const SqlResult &b) { return a.rows == b.rows; }
};

} // namespace torvel
