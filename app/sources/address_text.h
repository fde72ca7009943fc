#pragma once
// Small helpers over typed addresses shared by the playlist input rules:
// a strict URI parse, percent- and form-decoding that report malformed
// input, and the IPv6 literal check.

#include <QString>
#include <QUrl>

#include <optional>

namespace torvel::address {

// The text parsed as an RFC 3986 URI; none when it does not parse (bad
// host, port or IPv6 literal). Unencoded characters in the path, query and
// fragment are tolerated.
std::optional<QUrl> parseUri(const QString &text);

// Every "%" followed by two hexadecimal digits is one byte; the bytes are
// read as UTF-8. None when a "%" is not followed by two hexadecimal digits
// or the bytes are not valid UTF-8.
std::optional<QString> percentDecode(const QString &text);

// "+" to space, then percentDecode.
std::optional<QString> formDecode(const QString &text);

// True for the RFC 4291 text forms: eight groups, "::" compression and an
// embedded IPv4 tail. No zone index, no brackets.
bool isIpv6Literal(const QString &text);

} // namespace torvel::address
