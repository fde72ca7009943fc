#include "data/repo_unavailable.h"

#include "frame/redact.h"

namespace torvel {

namespace {
QString repoText(RepoErrorKind kind)
{
    return redactForLog(QStringLiteral("RepoUnavailable(") + enumText(kind) + QLatin1Char(')'));
}
} // namespace

RepoUnavailable::RepoUnavailable(RepoErrorKind kind) : std::runtime_error(repoText(kind).toStdString()), kind_(kind) {}

QString RepoUnavailable::toString() const { return repoText(kind_); }

} // namespace torvel
