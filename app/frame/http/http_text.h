#pragma once
// Cleaning of texts that servers send (error pages, JSON error bodies) into
// short plain excerpts fit for error messages, and the small readers of
// reply headers. None of these fail on their input: undecodable bytes are
// replaced, unusable values give none.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace torvel {

// Line breaks unified, HTML comments, script and style blocks and tags
// removed (block-level closing tags become line breaks), character
// references decoded, blank space tidied, trimmed. Only the first 65,536
// characters are considered.
QString cleanServerText(const QString &text);

// Replaces comments, script blocks and style blocks by one space each.
QString stripHtmlBlocks(const QString &text);

// The cleaned text cut to maxLength code points (followed by "…" when cut),
// or none when the text is absent or nothing is left.
std::optional<QString> excerptText(const std::optional<QString> &text, int maxLength = 500);

// The cleaned text of the first title element of an HTML body, at most 400
// code points, or none.
std::optional<QString> htmlTitleExcerpt(const QByteArray &body);

// Index of the first byte that is not part of a leading UTF-8 byte order mark
// (recognised only in bodies longer than 2 bytes) or one of the bytes 9, 10,
// 13 and 32; -1 when there is none.
qsizetype firstContentIndex(const QByteArray &body);

// A date in any of the three HTTP/1.1 forms (IMF-fixdate, RFC 850, asctime),
// in UTC, or none.
std::optional<QDateTime> parseHttpDate(const QString &text);

namespace http_detail {

// The wait that a Retry-After value asks for: 1 to 12 decimal digits are
// seconds, anything else an HTTP date minus now; never negative, at most
// 24 hours; none when blank or unreadable. now defaults to the current UTC time.
std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now = std::nullopt);

// The message of a provider's JSON error body: "message", then
// "user_info"."message", then "error"; none when the text is not JSON or
// none of them is there.
std::optional<QString> xtreamErrorMessage(const QString &text);

} // namespace http_detail

} // namespace torvel
