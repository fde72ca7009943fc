#pragma once

// The log redactor. Every log line and every error text that a result record
// carries passes through redactForLog before it is printed or stored. It
// masks credentials that providers put into addresses, query strings, stream
// paths, headers and key/value pairs with "***", and leaves the rest of the
// text as it was, so a log still shows which host, path and parameters were
// involved. Both entries are total: they return a text for any input.

#include <QString>
#include <QStringList>

#include <optional>

namespace torvel {

// The mask that replaces every secret.
inline constexpr char16_t kRedactionMask[] = u"***";

// Removes credentials from a text.
QString redactForLog(const QString &text);

// redactForLog, then every literal occurrence of `secret` (when present and
// not empty) replaced by the mask as well.
QString redactWithSecret(const QString &text, const std::optional<QString> &secret);

// redactForLog, then every literal occurrence of each non-empty secret (a
// playlist's user name and password) replaced by the mask; longer secrets
// first, so that one secret inside another leaves nothing of the longer one.
QString redactWithSecrets(const QString &text, const QStringList &secrets);

// True for the names of credential and token parameters ("password",
// "token", "sig", ...) and for names beginning with "x-amz-" or "x-goog-".
// Pass the name already decoded and lower-cased; the test is exact.
bool isSecretQueryKey(const QString &name);

// One address "scheme://authority/path?query#fragment": user information,
// stream-path credentials and secret query values masked.
QString redactUrl(const QString &url);

// The path and query of an address; `scheme` lower-cased.
QString redactPathAndQuery(const QString &tail, const QString &scheme);

// A query part beginning with "?" (a fragment, if any, kept unchanged).
QString redactQuery(const QString &query);

} // namespace torvel
