#pragma once
// Small helpers over typed addresses shared by the playlist input rules
// (the address itself is read by parseUri, frame/uri.h): percent- and
// form-decoding that report malformed input, and the IPv6 literal check.

#include "frame/uri.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace torvel::address {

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
