#pragma once
// Request headers written inline after a stream address:
//   <address>|User-Agent=Box&Referer=http%3A%2F%2Fx
// The tail after the last "|" counts only when it starts with a header name
// and "=" ("!" may come first). Pairs are split at "&"; a name starting with
// "!" takes its value raw, any other value is percent-decoded (taken raw when
// that fails). Names that are not HTTP tokens and empty values are dropped;
// CR, LF and NUL are removed from values, which are trimmed. The M3U reader
// and the player read the tail with the same rules.

#include <QString>
#include <QStringView>

#include <optional>
#include <utility>
#include <vector>

namespace torvel {

using PipeHeaderPairs = std::vector<std::pair<QString, QString>>;

// True when the text after a "|" reads as request headers.
bool isPipeHeaderTail(QStringView tail);
// The pairs of such a tail in their order (names as written, duplicates
// kept: the caller stores them ignoring case, the later one winning).
PipeHeaderPairs pipeHeaderPairs(QStringView tail);

// Percent-decodes a text as UTF-8; none when a "%" is not followed by two
// hexadecimal digits or the bytes are not UTF-8.
std::optional<QString> percentDecodeUtf8Text(const QString &text);

} // namespace torvel
