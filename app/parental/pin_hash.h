#pragma once
// The parental PIN: what counts as a typed PIN, and its stored hash text
// "pbkdf2-sha256$<iterations>$<salt>$<key>" (salt and key base64url without
// padding). The PIN itself is never stored.

#include "frame/pin_hash_text.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace torvel {

inline constexpr int kPinHashIterations = 30000;
inline constexpr int kPinSaltBytes = 8;
inline constexpr int kPinKeyBytes = 32;

// The typed text with Arabic-Indic digits turned into ASCII ones and the
// surrounding white space removed, when that is exactly four ASCII digits;
// none otherwise.
std::optional<QString> readFourDigitPin(const QString &text);

// Base64url (RFC 4648 URL-safe alphabet) without trailing "=".
QString encodeBase64UrlNoPadding(const QByteArray &bytes);
// None for the empty text or a text that is not base64url characters with at
// most two "=" at the end, and for one that does not decode.
std::optional<QByteArray> decodeBase64UrlLenient(QStringView text);

struct PinHashParts {
    int iterations = 0;
    QByteArray salt;
    QByteArray hash;
    bool operator==(const PinHashParts &) const = default;
};

// The parts of a stored hash text; none unless it passes isValidPinHashText,
// is not empty, its salt decodes to at least 8 bytes and its key to exactly 32.
std::optional<PinHashParts> parsePinHash(QStringView text);

// PBKDF2-HMAC-SHA256 over the UTF-8 bytes of the password, 32 bytes, computed
// on the thread pool.
QCoro::Task<QByteArray> derivePbkdf2Key(QString password, QByteArray salt, int iterations);

// Where hashes get their salt and how hard they are to compute.
class PinHasher {
public:
    using RandomSource = std::function<QByteArray(int count)>;
    // 30000 iterations over OpenSSL's secure random source.
    PinHasher();
    PinHasher(int iterations, RandomSource random);

    int iterations() const { return iterations_; }
    QByteArray randomBytes(int count) const { return random_(count); }

private:
    int iterations_;
    RandomSource random_;
};

// A fresh hash text: 8 random salt bytes, the hasher's iterations, the key.
QCoro::Task<QString> hashPin(const PinHasher &hasher, QString pin);

// True when the stored text parses and the PIN's key under its salt and
// iterations equals the stored key (compared in constant time).
QCoro::Task<bool> verifyPinHash(QString pin, QString stored);

} // namespace torvel
