#pragma once
// How this application reads an address. Every address is read one way,
// through parseUri or parseHttpUrl, tolerant of what links carry unencoded in
// their path and query, so that every link that validation accepts also gets
// its identity key.

#include <QString>
#include <QUrl>

#include <optional>

namespace torvel {

// The text read as an RFC 3986 address: the one reading that input
// validation, identity keys and requests share. Characters that links carry
// unencoded in their path, query and fragment ("|", "{", "^", a stray "%")
// are tolerated; the host and port stay strict. None when it does not parse.
std::optional<QUrl> parseUri(const QString &text);

// The address when the trimmed text parses (parseUri), its scheme is http or
// https (any case) and its host is not empty; none otherwise.
std::optional<QUrl> parseHttpUrl(const std::optional<QString> &text);

} // namespace torvel
