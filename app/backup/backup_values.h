#pragma once
// Small readers the backup format rests on: item keys, sections and played
// kinds, web addresses and date-times read from decoded JSON values, the
// tolerant base64 of the header's binary fields, and the asynchronous
// AES-GCM opening of a sealed payload. Every reader takes any value (a null
// pointer meaning absent) and answers none or false instead of raising.

#include "data/item_key.h"
#include "data/value_support.h"
#include "frame/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace torvel {

// True when the value is a text that parseItemKey accepts. Only the parser's
// format error counts as "not a key"; any other error passes through.
bool isItemKeyText(const Json *value);
bool isItemKeyText(const QString &text);

// The section or played kind of a text value (trimmed, exact case); none for
// anything else.
std::optional<Section> sectionOfValue(const Json *value);
std::optional<MediaKind> mediaKindOfValue(const Json *value);

// True when the value is a text that reads as an address with the scheme
// http or https (any case) and a host.
bool isHttpUrl(const Json *value);
bool isHttpUrl(const std::optional<QString> &text);

// The instant of an ISO 8601 text value (a date alone is local midnight, a
// time without zone local time), at microsecond precision; none otherwise.
std::optional<UtcMicros> backupDateTimeOf(const Json *value);
std::optional<UtcMicros> backupDateTimeOf(const QString &text);

// A header field that is not base64 in either alphabet.
class BackupBase64Error : public std::invalid_argument {
public:
    BackupBase64Error() : std::invalid_argument("not base64") {}
};

// The bytes of a header field ("salt", "nonce", "ciphertext"): the standard
// or the URL-safe alphabet, "=" padding optional. Throws BackupBase64Error.
QByteArray decodeHeaderBase64(const QString &text);

// An AES-256-GCM sealed box: the encrypted bytes, the 12-byte nonce and the
// 16-byte tag.
struct GcmSealedBox {
    QByteArray cipherText;
    QByteArray nonce;
    QByteArray tag;
};

// The clear bytes of a box under a 32-byte key, computed on the thread pool;
// throws CryptoError when the key does not open it (wrong key or changed
// bytes, which cannot be told apart) or the sizes are wrong.
QCoro::Task<QByteArray> aesGcmDecrypt(GcmSealedBox box, QByteArray associatedData, QByteArray key);

} // namespace torvel
