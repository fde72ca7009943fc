/*
 * Turns whatever a provider read threw into the one exception type that screens handle, by
 * rethrowing it and sorting it by type and kind.
 */
#include "data/repo_unavailable.h"

#include "frame/http/xtream_error.h"
#include "frame/redact.h"

namespace torvel {

namespace {
QString repoText(RepoErrorKind kind)
{
    return redactForLog(QStringLiteral("RepoUnavailable(") + enumText(kind) + QLatin1Char(')'));
}
} // namespace

// The base class is initialised before kind_, so the message is built from the parameter.
RepoUnavailable::RepoUnavailable(RepoErrorKind kind) : std::runtime_error(repoText(kind).toStdString()), kind_(kind) {}

QString RepoUnavailable::toString() const { return repoText(kind_); }

RepoUnavailable repoUnavailableFrom(std::exception_ptr error)
{
    try {
        // The pointer must not be null; rethrowing is the only way to reach its type.
        std::rethrow_exception(error);
    } catch (const RepoUnavailable &e) {
        return e;
    } catch (const XtreamError &e) {
        switch (e.kind()) {
        // Leaves the function with the original XtreamError, so callers must expect an exception
        // here too.
        case XtreamErrorKind::cancelled: throw;
        case XtreamErrorKind::network:
        case XtreamErrorKind::tls:
        case XtreamErrorKind::httpStatus:
        case XtreamErrorKind::rateLimited: return RepoUnavailable(RepoErrorKind::network);
        default: return RepoUnavailable(RepoErrorKind::panel);
        }
    } catch (...) {
        return RepoUnavailable(RepoErrorKind::panel);
    }
}

} // namespace torvel
