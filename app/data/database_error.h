#pragma once
// Typed failures of the catalog database.

#include "frame/enum_table.h"

#include <QString>
#include <QStringList>

#include <stdexcept>

namespace torvel {

enum class DatabaseErrorKind {
    open,          // the file or its folder could not be opened or configured
    schemaVersion, // the file was written with another schema version
    sql,           // SQLite refused a statement (constraint, syntax, I/O)
    invalidData,   // a write was refused before it reached SQLite
    mapping,       // a result row could not be turned into a row object
    closed,        // the database was closed before the statement ran
    argument,      // a caller passed a value outside what is allowed
    state,         // the stored state does not allow the operation (e.g. a generation that is not pending)
};
TORVEL_ENUM_TABLE(DatabaseErrorKind, {open, u"open"}, {schemaVersion, u"schemaVersion"}, {sql, u"sql"},
                  {invalidData, u"invalidData"}, {mapping, u"mapping"}, {closed, u"closed"}, {argument, u"argument"},
                  {state, u"state"});

class DatabaseError : public std::runtime_error {
public:
    DatabaseError(DatabaseErrorKind kind, const QString &message, int sqliteCode = 0);
    DatabaseErrorKind kind() const { return kind_; }
    // SQLite's extended result code, 0 when the failure did not come from SQLite.
    int sqliteCode() const { return sqliteCode_; }
    const QString &message() const { return message_; }

private:
    DatabaseErrorKind kind_;
    int sqliteCode_;
    QString message_;
};

// A write refused by the integrity check: names the object and each failing
// field with its reason.
class InvalidDataError : public DatabaseError {
public:
    struct Failure {
        QString field;
        QString reason;
    };
    InvalidDataError(const QString &objectText, std::vector<Failure> failures);
    const std::vector<Failure> &failures() const { return failures_; }
    QStringList fields() const;

private:
    std::vector<Failure> failures_;
};

} // namespace torvel
