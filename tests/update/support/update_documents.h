/*
 * Makes Ed25519 keys and uses them to build signed texts of the form tag, dot, payload, dot,
 * signature, with the last two in unpadded base64url. A test gives the public half of a `TestKey`
 * to the code it tests and passes the same key to `envelope`, which calls `sign`. The JSON
 * overload and the ready-made release both end in the overload that takes bytes.
 */
#pragma once
// Signed update documents for tests: Ed25519 keys made at test time and the
// envelopes they sign.

#include "frame/json.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <memory>

namespace torvel::test {

// An Ed25519 key pair made for the test run.
class TestKey {
public:
    TestKey()
    {
        EVP_PKEY_CTX *ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        // Key generation allocates the key and stores it here. The context is needed only for that
        // step and is freed before `key_` takes ownership.
        EVP_PKEY *raw = nullptr;
        EXPECT_EQ(EVP_PKEY_keygen_init(ctx), 1);
        EXPECT_EQ(EVP_PKEY_keygen(ctx, &raw), 1);
        EVP_PKEY_CTX_free(ctx);
        key_.reset(raw);
    }
    QByteArray publicKey() const
    {
        QByteArray out(32, '\0');
        // Goes in as the size of the buffer and comes back as the number of bytes written. A raw
        // Ed25519 public key has 32.
        std::size_t n = 32;
        EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char *>(out.data()), &n);
        return out;
    }
    QByteArray sign(const QByteArray &message) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        // No digest is named because Ed25519 does its own hashing. It also needs the whole message
        // in a single call, so there is no update step.
        EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key_.get());
        QByteArray sig(64, '\0');
        std::size_t n = 64;
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char *>(sig.data()), &n,
                       reinterpret_cast<const unsigned char *>(message.data()),
                       static_cast<std::size_t>(message.size()));
        return sig;
    }

private:
    // The deleter is a function pointer, so it has to be given even while there is no key. The
    // unique owner also means that a `TestKey` cannot be copied; pass it by reference.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_{nullptr, &EVP_PKEY_free};
};

inline QByteArray b64(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

inline QString envelope(const QString &tag, const QByteArray &payload, const TestKey &key)
{
    // The signature covers the encoded text with its tag, not the decoded bytes. A changed tag
    // therefore breaks it as surely as a changed payload.
    const QByteArray signedPart = tag.toLatin1() + '.' + b64(payload);
    return QString::fromLatin1(signedPart + '.' + b64(key.sign(signedPart)));
}
inline QString envelope(const QString &tag, const torvel::Json &payload, const TestKey &key)
{
    return envelope(tag, QByteArray::fromStdString(payload.dump()), key);
}

// Release 130 ("1.0.130") of the stable Windows channel with one file,
// signed by the key named "r1".
inline QString windowsRelease130(const torvel::Json &file, const TestKey &key)
{
    return envelope(QStringLiteral("TQR1"),
                    torvel::Json{{"v", 1},
                                 {"kid", "r1"},
                                 {"platform", "windows"},
                                 {"channel", "stable"},
                                 {"version", "1.0.130"},
                                 {"build", 130},
                                 {"published", "2026-12-01"},
                                 {"files", torvel::Json::array({file})}},
                    key);
}

} // namespace torvel::test
