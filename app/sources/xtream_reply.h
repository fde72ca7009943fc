#pragma once

// Reading a provider's error replies: the message of an error body and the
// wait of a Retry-After header. The HTTP client's status mapping uses the
// same readers (frame/http/http_text.h); these are the Xtream client's names.

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

namespace torvel {

// The message of an error body that is JSON: the first present of "message",
// "message" inside "user_info", and "error" (non-blank texts as they are,
// integral numbers in decimal, booleans as words). None when the text is not
// JSON or holds none of them.
std::optional<QString> xtreamErrorMessage(const QString &text);

// The wait a Retry-After value asks for: 1 to 12 decimal digits are seconds;
// anything else is read as an HTTP date and gives that date minus `now` (the
// current UTC time when none). Never negative, at most 24 hours; none for a
// missing, blank or unreadable value.
std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now = std::nullopt);

} // namespace torvel
