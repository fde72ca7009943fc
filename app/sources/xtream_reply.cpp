/*
 * Holds no parsing of its own: both functions pass their arguments straight to http_detail, so a
 * change of rule belongs there.
 */
#include "sources/xtream_reply.h"

#include "frame/http/http_text.h"

namespace torvel {

std::optional<QString> xtreamErrorMessage(const QString &text) { return http_detail::xtreamErrorMessage(text); }

std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now)
{
    return http_detail::parseRetryAfter(value, now);
}

} // namespace torvel
