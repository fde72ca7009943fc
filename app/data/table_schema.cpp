/*
 * Turns the static table descriptions into creation SQL, column lookups and the mask of columns an
 * insert must supply, and gives single values their text and JSON forms. createSql joins the
 * definitions its columns write for themselves and adds a key clause only when no column has
 * declared the key. The value functions are overloads chosen by field type; the templates in the
 * header call them for each field of a row or companion.
 */
#include "data/table_schema.h"

#include <QLocale>

#include <cmath>
#include <cstring>

namespace torvel {

// Searches the constraint text, so the constraint must be a string, empty when there is none, and
// not a null pointer.
bool ColumnDef::isAutoIncrementKey() const { return std::strstr(constraint, "AUTOINCREMENT") != nullptr; }

QString ColumnDef::sqlDefinition() const
{
    QString out = QLatin1Char('"') + sqlName() + QLatin1Char('"');
    switch (kind) {
    case ColKind::Int:
    case ColKind::Bool: out += QStringLiteral(" INTEGER"); break;
    case ColKind::Text: out += QStringLiteral(" TEXT"); break;
    case ColKind::Real: out += QStringLiteral(" REAL"); break;
    }
    out += nullable ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
    // The default is pasted in as SQL, so a text default must bring its own quotes.
    if (defaultSql)
        out += QStringLiteral(" DEFAULT ") + QString::fromLatin1(defaultSql);
    // A required flag with default 0 reads "hidden" INTEGER NOT NULL DEFAULT 0 CHECK ("hidden" IN
    // (0, 1)). A NULL passes the CHECK, so nullable flags still work.
    if (kind == ColKind::Bool)
        out += QStringLiteral(" CHECK (\"") + sqlName() + QStringLiteral("\" IN (0, 1))");
    else if (*constraint)
        out += QLatin1Char(' ') + QString::fromLatin1(constraint);
    return out;
}

int TableInfo::columnIndex(QStringView column) const
{
    for (size_t i = 0; i < columns.size(); ++i)
        if (column == QLatin1String(columns[i].name))
            return int(i);
    return -1;
}

QStringList TableInfo::primaryKeyColumns() const
{
    QStringList out;
    for (const char *c : primaryKey)
        out << QString::fromLatin1(c);
    return out;
}

QString TableInfo::createSql() const
{
    QString out = QStringLiteral("CREATE TABLE IF NOT EXISTS \"") + sqlName() + QStringLiteral("\" (");
    bool autoKey = false;
    for (size_t i = 0; i < columns.size(); ++i) {
        if (i)
            out += QStringLiteral(", ");
        out += columns[i].sqlDefinition();
        autoKey = autoKey || columns[i].isAutoIncrementKey();
    }
    // SQLite accepts one primary key per table, and an AUTOINCREMENT column already carries it in
    // its own definition.
    if (!autoKey && !primaryKey.empty()) {
        out += QStringLiteral(", PRIMARY KEY (");
        for (size_t i = 0; i < primaryKey.size(); ++i) {
            if (i)
                out += QStringLiteral(", ");
            out += QLatin1Char('"') + QString::fromLatin1(primaryKey[i]) + QLatin1Char('"');
        }
        out += QLatin1Char(')');
    }
    return out + QStringLiteral(");");
}

uint64_t requiredColumnMask(const TableInfo &info)
{
    // Bit i stands for column i, the same numbering as companionPresentMask, so the two can be
    // combined; a table can therefore have at most 64 columns. For an auto key, a required name
    // and a nullable note the mask is 2.
    uint64_t mask = 0;
    for (size_t i = 0; i < info.columns.size(); ++i)
        if (info.columns[i].isRequiredOnInsert())
            mask |= uint64_t(1) << i;
    return mask;
}

namespace schema {

QString valueText(qint64 v) { return QString::number(v); }

QString valueText(const QString &v) { return v; }

QString valueText(double v)
{
    // These come first because "nan" and "inf" hold neither "." nor "e" and would get ".0"
    // appended below.
    if (std::isnan(v))
        return QStringLiteral("NaN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    // 3.0 prints as "3" and becomes "3.0", while "1e+20" already shows that it is a double.
    if (!s.contains(u'.') && !s.contains(u'e'))
        s += QStringLiteral(".0");
    return s;
}

QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }

nlohmann::ordered_json toJsonValue(qint64 v) { return v; }

// toStdString gives UTF-8, the encoding the JSON library expects in its strings.
nlohmann::ordered_json toJsonValue(const QString &v) { return v.toStdString(); }

// JSON has no NaN or infinity; the library writes such a number as null when dumping.
nlohmann::ordered_json toJsonValue(double v) { return v; }

nlohmann::ordered_json toJsonValue(bool v) { return v; }

} // namespace schema
} // namespace torvel
