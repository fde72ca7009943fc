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

#include <memory>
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

// What one masking pass cost, counted in the matcher's steps (for tests of
// its cost, which must not depend on the machine's speed).
struct SecretMatchStats {
    qint64 steps = 0;
};

// The forms of one secret in a text: any letter case, each of its characters
// written raw or percent-encoded (as UTF-8, either hexadecimal case), a space
// also as "+".
//
// masked() replaces them left to right: at the first place where a form
// starts, the form found first when the secret's characters are tried in
// order, each raw before encoded (a "%" that the text writes "%25" is first
// taken raw, with "25" after it), then on after that form. Its cost is in
// proportion to the text's length whatever the secret: one pass from the end
// of the text notes at each place which ends of the secret can be read from
// there (in the manner of Knuth, Morris and Pratt, over every way of reading
// the text), and the pass from the start follows those notes.
class SecretForms {
public:
    explicit SecretForms(const QString &secret);
    qsizetype secretSize() const { return secretSize_; }
    QString masked(const QString &text, SecretMatchStats *stats = nullptr) const;

    struct Matcher; // internal

private:
    std::shared_ptr<const Matcher> matcher_;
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
