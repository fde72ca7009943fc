/*
 * Builds the message texts and keeps the details of the catalog database's exceptions, so that a
 * handler can read the refused fields without parsing text.
 */
#include "data/database_error.h"

namespace torvel {

DatabaseError::DatabaseError(DatabaseErrorKind kind, const QString &message, int sqliteCode)
    : std::runtime_error(message.toStdString()), kind_(kind), sqliteCode_(sqliteCode), message_(message)
{}

namespace {
QString invalidDataMessage(const QString &objectText, const std::vector<InvalidDataError::Failure> &failures)
{
    QString m = QStringLiteral("Invalid data: ") + objectText;
    for (const auto &f : failures)
        m += QStringLiteral("\n  ") + f.field + QStringLiteral(": ") + f.reason;
    return m;
}
} // namespace

// The base is initialised before failures_, so the message is written from the full list before
// the move empties it; moving first would lose the field lines.
InvalidDataError::InvalidDataError(const QString &objectText, std::vector<Failure> failures)
    : DatabaseError(DatabaseErrorKind::invalidData, invalidDataMessage(objectText, failures)),
      failures_(std::move(failures))
{}

QStringList InvalidDataError::fields() const
{
    QStringList out;
    for (const auto &f : failures_)
        out << f.field;
    return out;
}

} // namespace torvel
