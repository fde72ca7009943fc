/*
 * Writes the sync values as log text and turns database failures into the sync's own exception.
 * Progress and results are put together first and redacted as a whole, while a request masks its
 * password before the text is built.
 */
#include "sync/sync_values.h"

#include "frame/redact.h"

namespace torvel {

namespace {

QString orNull(const std::optional<QString> &text) { return text ? *text : QStringLiteral("null"); }

// A real as 0.5 or 1.0: always with a decimal point.
QString realTextWithFraction(double v)
{
    // The 'g' format drops trailing zeros, so 1.0 arrives as "1" and gets its ".0", while 0.5
    // stays. Exponent forms such as 1e-05 are left alone, as are "nan" and "inf", which the test
    // for n catches.
    QString t = QString::number(v, 'g', 15);
    if (!t.contains(u'.') && !t.contains(u'e') && !t.contains(u'n'))
        t += QStringLiteral(".0");
    return t;
}

// ", httpStatus: 404", or nothing without a status.
QString httpStatusText(const std::optional<int> &status)
{
    return status ? QStringLiteral(", httpStatus: ") + QString::number(*status) : QString();
}

} // namespace

QString CatalogSyncRequest::toString() const
{
    // All values go in through one arg call, so a "%2" inside the playlist's text is not taken for
    // a placeholder.
    return QStringLiteral("CatalogSyncRequest(%1, password: %2, clockOffsetMicros: %3)")
        .arg(playlist.toString(), password ? QStringLiteral("***") : QStringLiteral("null"),
             QString::number(clockOffsetMicros));
}

QString SyncProgress::toString() const
{
    QStringList sections;
    for (Section s : flipped)
        sections << qualifiedEnumText(s);
    // %5 and %6 stand together because the status text brings its own comma or is empty.
    return redactForLog(QStringLiteral("SyncProgress(%1, %2, flipped: {%3}, fraction: %4, error: %5%6)")
                            .arg(QString::number(playlistId), enumText(phase), sections.join(QStringLiteral(", ")),
                                 fraction ? realTextWithFraction(*fraction) : QStringLiteral("null"), orNull(error),
                                 httpStatusText(httpStatus)));
}

QString SectionSyncReport::toString() const
{
    return QStringLiteral("SectionSyncReport(%1, items: %2, removed: %3, added: %4, fallback: %5, requests: %6)")
        .arg(storedText(section), QString::number(items), QString::number(removed), QString::number(added),
             boolText(fallback), QString::number(requests));
}

QString CatalogSyncResult::toString() const
{
    QStringList entries;
    for (const auto &[section, report] : sections)
        entries << qualifiedEnumText(section) + QStringLiteral(": ") + report.toString();
    return redactForLog(
        QStringLiteral("CatalogSyncResult(%1, %2, error: %3, sections: {%4}, authBlocked: %5, elapsed: %6%7)")
            .arg(QString::number(playlistId), enumText(phase), error ? enumText(*error) : QStringLiteral("null"),
                 entries.join(QStringLiteral(", ")), boolText(authBlocked), durationText(elapsed),
                 httpStatusText(httpStatus)));
}

// The base class is built before the members, so the message is copied into what() before it is
// moved into message_.
CatalogSyncException::CatalogSyncException(CatalogSyncError kind, std::optional<QString> message)
    : std::runtime_error((QStringLiteral("CatalogSyncException(") + qualifiedEnumText(kind) +
                          (message ? QStringLiteral(", ") + *message : QString()) + u')')
                             .toStdString()),
      kind_(kind), message_(std::move(message))
{}

void rethrowAsSyncFailure()
{
    try {
        // Needs an exception in flight; a bare throw without one ends the program.
        throw;
    } catch (const InvalidDataError &) {
        throw CatalogSyncException(CatalogSyncError::storage, QStringLiteral("database: InvalidDataError"));
    } catch (const DatabaseError &e) {
        // The bare throw keeps the exception's own type, which a throw of e by value could cut
        // down.
        if (e.kind() == DatabaseErrorKind::argument || e.kind() == DatabaseErrorKind::state)
            throw;
        // Only the type name goes into the message; the text of the database error is dropped.
        throw CatalogSyncException(CatalogSyncError::storage, QStringLiteral("database: DatabaseError"));
    }
}

} // namespace torvel
