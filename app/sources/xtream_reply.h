#pragma once

// Reading a provider's error replies: the message of an error body and the
// wait of a Retry-After header.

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
// anything else is read as an HTTP date (IMF-fixdate, RFC 850 or asctime
// form) and gives that date minus `now` (the current UTC time when none).
// The wait is never negative and at most 24 hours; none for a missing,
// blank or unreadable value.
std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now = std::nullopt);

// An HTTP date in any of its three forms, in UTC; none when it does not parse
// or names a day that does not exist.
std::optional<QDateTime> parseHttpDate(const QString &text);

} // namespace torvel
