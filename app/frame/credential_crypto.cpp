/*
 * Wraps OpenSSL's EVP calls and builds the stored text of fallback secrets on top of them.
 * Encryption runs from UTF-8 text through aesGcmEncrypt to base64url, and decryption takes the
 * same steps backwards. Both directions share initGcm, so key, nonce and associated data enter the
 * cipher in one order. Encrypting, deriving a key and drawing random bytes throw CryptoError on
 * failure, while decoding and decrypting answer with none, so a damaged row is an ordinary result
 * for the caller.
 */
#include "frame/credential_crypto.h"

#include <QCryptographicHash>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#ifndef TORVEL_CREDENTIAL_FALLBACK_KEY_TEXT
#error "TORVEL_CREDENTIAL_FALLBACK_KEY_TEXT is set by the build"
#endif

namespace torvel {

namespace {

// Ties the context to a unique_ptr, so the early returns and throws below free it too.
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

// The constness of the argument picks the overload. This one reads through constData() and leaves
// shared data alone; the other uses data(), which detaches first, so writing cannot change another
// QByteArray sharing the buffer.
const auto *u8(const QByteArray &bytes) { return reinterpret_cast<const unsigned char *>(bytes.constData()); }
auto *u8(QByteArray &bytes) { return reinterpret_cast<unsigned char *>(bytes.data()); }

// Sets up an AES-256-GCM context with key, 12-byte nonce and associated data.
bool initGcm(EVP_CIPHER_CTX *ctx, bool encrypt, const QByteArray &key, const QByteArray &nonce,
             const QByteArray &associatedData)
{
    auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    // Chooses the cipher only. The nonce length has to be set before the nonce itself is given, so
    // key and nonce follow in a second init call.
    if (init(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1)
        return false;
    if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, kGcmNonceBytes, nullptr) != 1)
        return false;
    if (init(ctx, nullptr, nullptr, u8(key), u8(nonce)) != 1)
        return false;
    // A null output pointer tells OpenSSL that the input is associated data: covered by the tag
    // but not encrypted. It has to go in before any plaintext or ciphertext.
    if (!associatedData.isEmpty()) {
        int outLength = 0;
        auto update = encrypt ? EVP_EncryptUpdate : EVP_DecryptUpdate;
        if (update(ctx, nullptr, &outLength, u8(associatedData), int(associatedData.size())) != 1)
            return false;
    }
    return true;
}

} // namespace

QByteArray secureRandomBytes(int count)
{
    QByteArray bytes(count, Qt::Uninitialized);
    // A count of 0 gives an empty array without asking the source. On failure the uninitialized
    // buffer is never returned.
    if (count > 0 && RAND_bytes(u8(bytes), count) != 1)
        throw CryptoError("the secure random source failed");
    return bytes;
}

QByteArray aesGcmEncrypt(const QByteArray &key, const QByteArray &nonce, const QByteArray &plaintext,
                         const QByteArray &associatedData)
{
    if (key.size() != kGcmKeyBytes)
        throw CryptoError("AES-256-GCM needs a 32-byte key");
    if (nonce.size() != kGcmNonceBytes)
        throw CryptoError("AES-256-GCM needs a 12-byte nonce");
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !initGcm(ctx.get(), true, key, nonce, associatedData))
        throw CryptoError("AES-256-GCM set-up failed");
    // GCM ciphertext is as long as its plaintext, so the extra room is for the tag: 5 bytes of
    // plaintext need 21, with the tag starting at offset 5.
    QByteArray out(plaintext.size() + kGcmTagBytes, Qt::Uninitialized);
    int length = 0;
    if (!plaintext.isEmpty() &&
        EVP_EncryptUpdate(ctx.get(), u8(out), &length, u8(plaintext), int(plaintext.size())) != 1)
        throw CryptoError("AES-256-GCM encryption failed");
    int finalLength = 0;
    // GCM writes no further bytes here, but this call completes the tag, which can be fetched only
    // afterwards.
    if (EVP_EncryptFinal_ex(ctx.get(), u8(out) + length, &finalLength) != 1)
        throw CryptoError("AES-256-GCM encryption failed");
    length += finalLength;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kGcmTagBytes, u8(out) + length) != 1)
        throw CryptoError("AES-256-GCM tag failed");
    out.truncate(length + kGcmTagBytes);
    return out;
}

std::optional<QByteArray> aesGcmDecrypt(const QByteArray &key, const QByteArray &nonce,
                                        const QByteArray &ciphertextAndTag, const QByteArray &associatedData)
{
    // The length check keeps the split below in range. Exactly 16 bytes is valid input: an empty
    // plaintext with just its tag.
    if (key.size() != kGcmKeyBytes || nonce.size() != kGcmNonceBytes || ciphertextAndTag.size() < kGcmTagBytes)
        return std::nullopt;
    const QByteArray ciphertext = ciphertextAndTag.left(ciphertextAndTag.size() - kGcmTagBytes);
    QByteArray tag = ciphertextAndTag.right(kGcmTagBytes);
    CipherContext ctx(EVP_CIPHER_CTX_new());
    if (!ctx || !initGcm(ctx.get(), false, key, nonce, associatedData))
        return std::nullopt;
    QByteArray out(ciphertext.size() + kGcmTagBytes, Qt::Uninitialized);
    int length = 0;
    if (!ciphertext.isEmpty() &&
        EVP_DecryptUpdate(ctx.get(), u8(out), &length, u8(ciphertext), int(ciphertext.size())) != 1)
        return std::nullopt;
    // The expected tag must be in place before the final call, which does the comparison.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kGcmTagBytes, u8(tag)) != 1)
        return std::nullopt;
    int finalLength = 0;
    // Until this succeeds, the bytes in `out` are unverified plaintext. A tag mismatch drops them
    // and gives none.
    if (EVP_DecryptFinal_ex(ctx.get(), u8(out) + length, &finalLength) != 1)
        return std::nullopt;
    out.truncate(length + finalLength);
    return out;
}

QByteArray pbkdf2HmacSha256(const QByteArray &password, const QByteArray &salt, int iterations, int keyBytes)
{
    if (iterations < 1 || keyBytes < 1)
        throw CryptoError("PBKDF2 needs at least one iteration and one key byte");
    QByteArray key(keyBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()), u8(salt), int(salt.size()), iterations,
                          EVP_sha256(), keyBytes, u8(key)) != 1)
        throw CryptoError("PBKDF2-HMAC-SHA256 failed");
    return key;
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Two empty arrays count as equal without a comparison.
    return a.isEmpty() || CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

QByteArray base64UrlEncode(const QByteArray &bytes) { return bytes.toBase64(QByteArray::Base64UrlEncoding); }

std::optional<QByteArray> base64UrlDecode(const QByteArray &text)
{
    QByteArray padded = text;
    // Restores missing padding from the length. Two leftover characters carry one byte ("QQ"
    // becomes "QQ==", the letter A) and three carry two bytes; a single one cannot carry a whole
    // byte, so it is refused. Text already padded has a length divisible by 4 and passes
    // unchanged.
    switch (text.size() % 4) {
    case 0: break;
    case 2: padded += "=="; break;
    case 3: padded += "="; break;
    default: return std::nullopt;
    }
    // Refuses whitespace and the "+" and "/" of ordinary base64. Whether "=" stands in a permitted
    // place is left to Qt's decoder.
    for (char c : padded) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_' || c == '=';
        if (!ok)
            return std::nullopt;
    }
    auto result =
        QByteArray::fromBase64Encoding(padded, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

const QByteArray &credentialFallbackKey()
{
    static const QByteArray key =
        QCryptographicHash::hash(QByteArrayLiteral(TORVEL_CREDENTIAL_FALLBACK_KEY_TEXT), QCryptographicHash::Sha256);
    return key;
}

QString encryptFallbackValue(const QString &key, const QString &value, const QByteArray &fallbackKey,
                             const QByteArray &nonce)
{
    // The secret's key as associated data ties the row to it: sealed text copied under another key
    // fails the tag check. For a 5-letter ASCII secret, the 12-byte nonce gives 16 characters and
    // the 21 sealed bytes give 28, so the stored text has 48 characters.
    const QByteArray sealed = aesGcmEncrypt(fallbackKey, nonce, value.toUtf8(), key.toUtf8());
    return QStringLiteral("v1.") + QString::fromLatin1(base64UrlEncode(nonce)) + QLatin1Char('.') +
           QString::fromLatin1(base64UrlEncode(sealed));
}

QString encryptFallbackValue(const QString &key, const QString &value)
{
    // GCM must not reuse a nonce under one key, hence a fresh one per call. Storing the same
    // secret twice therefore gives different texts.
    return encryptFallbackValue(key, value, credentialFallbackKey(), secureRandomBytes(kGcmNonceBytes));
}

std::optional<QString> decryptFallbackValue(const QString &key, const QString &stored, const QByteArray &fallbackKey)
{
    // The base64url alphabet has no dot, so a well-formed text splits into exactly three parts.
    const QStringList parts = stored.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[0] != QLatin1String("v1"))
        return std::nullopt;
    const auto nonce = base64UrlDecode(parts[1].toLatin1());
    const auto sealed = base64UrlDecode(parts[2].toLatin1());
    // A nonce of any other length would be accepted by GCM but is never
    // written here: such a row is damaged.
    if (!nonce || nonce->size() != kGcmNonceBytes || !sealed || sealed->size() < kGcmTagBytes)
        return std::nullopt;
    const auto plain = aesGcmDecrypt(fallbackKey, *nonce, *sealed, key.toUtf8());
    if (!plain)
        return std::nullopt;
    return QString::fromUtf8(*plain);
}

std::optional<QString> decryptFallbackValue(const QString &key, const QString &stored)
{
    return decryptFallbackValue(key, stored, credentialFallbackKey());
}

} // namespace torvel
