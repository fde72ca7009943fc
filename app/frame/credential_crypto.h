#pragma once
// The cryptographic primitives of the application (OpenSSL 3): secure random
// bytes, AES-256-GCM, PBKDF2-HMAC-SHA256, constant-time comparison and
// base64url; and the encryption of secrets kept in the database's credential
// fallback table:
// AES-256-GCM with a random 12-byte nonce and the secret's key as associated
// data, stored as "v1." + base64url(nonce) + "." + base64url(ciphertext + tag).
//
// The key is derived from a text built into the program, so this hides a
// secret from a casual reader of the database file but does not protect it
// from someone who has the program. Callers report it as such.

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace torvel {

inline constexpr int kGcmKeyBytes = 32;
inline constexpr int kGcmNonceBytes = 12;
inline constexpr int kGcmTagBytes = 16;

// A failure of the crypto library itself (or a key or nonce of the wrong
// size handed to encryption); never carries key material.
struct CryptoError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Bytes from OpenSSL's secure random source; throws CryptoError when it fails.
QByteArray secureRandomBytes(int count);

// Returns the ciphertext with the 16-byte tag appended.
QByteArray aesGcmEncrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext,
                         const QByteArray &associatedData);

// Expects the ciphertext with the tag appended; none when the key or nonce has
// the wrong size, the input is shorter than a tag or the tag does not match.
std::optional<QByteArray> aesGcmDecrypt(const QByteArray &key, const QByteArray &nonce,
                                        const QByteArray &ciphertextAndTag, const QByteArray &associatedData);

// PBKDF2 with HMAC-SHA256 over the password bytes: a key of `keyBytes` bytes.
// Throws CryptoError when OpenSSL fails or an argument is out of its range
// (iterations or key length below 1).
QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes = 32);

// False when the lengths differ; otherwise compares every byte, without
// stopping at the first difference, so that the time taken does not tell
// where the texts differ.
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Base64url with the URL-safe alphabet, keeping "=" padding.
QByteArray base64UrlEncode(const QByteArray &bytes);
// Accepts the text with or without padding; none when it is not base64url.
std::optional<QByteArray> base64UrlDecode(const QByteArray &text);

// The 32-byte key of the fallback table: SHA-256 of the build's key text,
// computed once.
const QByteArray &credentialFallbackKey();

// The stored text of a secret; `nonce` must be 12 bytes.
QString encryptFallbackValue(const QString &key, const QString &value, const QByteArray &fallbackKey,
                             const QByteArray &nonce);
// Same with the build's key and a fresh random nonce.
QString encryptFallbackValue(const QString &key, const QString &value);

// The secret of a stored text, or none when the text is not of the stored
// form, is damaged, or was written under another key.
std::optional<QString> decryptFallbackValue(const QString &key, const QString &stored, const QByteArray &fallbackKey);
std::optional<QString> decryptFallbackValue(const QString &key, const QString &stored);

} // namespace torvel
