#pragma once

// The log redactor. Every log line and every error text that a result record
// carries passes through redactForLog before it is printed or stored. It
// masks credentials that providers put into addresses, query strings, stream
// paths, headers and key/value pairs with "***", and leaves the rest of the
// text as it was, so a log still shows which host, path and parameters were
// involved. Both entries are total: they return a text for any input.

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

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

// The shortest secret that is masked by its own text: shorter ones would
// mask ordinary letters everywhere.
inline constexpr qsizetype kMinMaskedSecretLength = 4;

// The forms of one secret in a text: any letter case, each of its characters
// written raw or percent-encoded (as UTF-8, either hexadecimal case), a space
// also as "+". Matched character by character, so a secret of any length is
// found.
class SecretForms {
public:
    explicit SecretForms(const QString &secret);
    qsizetype secretSize() const { return secretSize_; }
    // The length of the form that starts at `at`; 0 when none does.
    qsizetype matchAt(QStringView text, qsizetype at) const;
    // Every form, left to right, replaced by the mask.
    QString masked(const QString &text) const;

private:
    struct Unit {
        char32_t folded = 0;
        QByteArray utf8;
        bool encodable = false; // also written percent-encoded
    };
    std::vector<Unit> units_;
    qsizetype secretSize_ = 0;
};

// Every occurrence of each secret (raw or percent-encoded, any letter case)
// replaced by the mask, longer secrets first; secrets shorter than
// kMinMaskedSecretLength are left alone.
QString maskSecretForms(const QString &text, const QStringList &secrets);

// The private parts of one configured address for a report's redaction:
// nothing for an absent or empty value; else the value itself, then, when the
// trimmed value parses as an address, its host, the pieces of its user
// information split at ":" and the values of its query parameters (a query
// that does not decode adds none). Never fails.
void addUrlPrivateParts(QStringList &parts, const std::optional<QString> &value);

} // namespace torvel
