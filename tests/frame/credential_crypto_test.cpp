/*
 * Checks the encryption of stored credentials from the bottom up: AES-GCM, URL-safe base64, PBKDF2
 * and byte comparison, and the text form built for fallback values. The primitives are held
 * against published vectors, so they must agree with other implementations and not just with
 * themselves. A stored value is three parts joined by dots: "v1", the nonce and the sealed bytes,
 * the last two in base64. Reading damaged data gives no value, while encrypting or deriving a key
 * with bad parameters throws `CryptoError`.
 */
#include "frame/credential_crypto.h"

#include <QCryptographicHash>
#include <QStringList>

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

namespace {

using namespace torvel;

// `QByteArray::fromHex` skips characters that are not hex digits, so a mistyped vector gives wrong
// or shorter bytes and no error.
QByteArray hex(const char *text) { return QByteArray::fromHex(text); }

// All fields but the name are hex text, in lower case because they are compared with the output of
// `toHex()`.
struct GcmVector {
    const char *name, *key, *nonce, *plaintext, *aad, *ciphertext, *tag;
};

// Published AES-256-GCM test vectors (96-bit nonces).
const GcmVector kVectors[] = {
    {"empty", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000", "", "",
     "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {"one block", "0000000000000000000000000000000000000000000000000000000000000000", "000000000000000000000000",
     "00000000000000000000000000000000", "", "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {"with associated data", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
};

TEST(CredentialCrypto, AesGcmMatchesPublishedVectorsBothWays)
{
    for (const auto &v : kVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray sealed = aesGcmEncrypt(hex(v.key), hex(v.nonce), hex(v.plaintext), hex(v.aad));
        // The sealed form is the ciphertext with the 16-byte tag directly behind it, and
        // decryption expects the same layout.
        EXPECT_EQ(sealed.toHex(), QByteArray(v.ciphertext) + v.tag);
        const auto opened = aesGcmDecrypt(hex(v.key), hex(v.nonce), sealed, hex(v.aad));
        ASSERT_TRUE(opened.has_value());
        EXPECT_EQ(opened->toHex(), QByteArray(v.plaintext));
    }
}

TEST(CredentialCrypto, AesGcmRejectsTamperingWrongAssociatedDataAndBadSizes)
{
    // This vector has both a body and associated data, so each input can be spoiled on its own.
    const auto &v = kVectors[2];
    const QByteArray key = hex(v.key), nonce = hex(v.nonce), aad = hex(v.aad);
    const QByteArray sealed = hex(v.ciphertext) + hex(v.tag);
    QByteArray flippedBody = sealed;
    flippedBody[3] = char(flippedBody[3] ^ 1);
    QByteArray flippedTag = sealed;
    flippedTag[sealed.size() - 1] = char(flippedTag[sealed.size() - 1] ^ 0x80);
    EXPECT_FALSE(aesGcmDecrypt(key, nonce, flippedBody, aad));
    EXPECT_FALSE(aesGcmDecrypt(key, nonce, flippedTag, aad));
    EXPECT_FALSE(aesGcmDecrypt(key, nonce, sealed, aad + "x"));
    // 15 bytes cannot even hold the 16-byte tag, so this must be refused before any split into
    // body and tag.
    EXPECT_FALSE(aesGcmDecrypt(key, nonce, sealed.left(15), aad));
    // 16 bytes would be a valid AES-128 key, but only the 32-byte size is accepted.
    EXPECT_FALSE(aesGcmDecrypt(key.left(16), nonce, sealed, aad));
    // Appends four characters, not two hex bytes: the nonce becomes 16 bytes long instead of 12.
    EXPECT_FALSE(aesGcmDecrypt(key, nonce + "0000", sealed, aad));
    // Wrong sizes throw when encrypting but give no value when decrypting, as the lines above
    // show.
    EXPECT_THROW(aesGcmEncrypt(key, nonce.left(8), "x", aad), CryptoError);
    EXPECT_THROW(aesGcmEncrypt(key.left(31), nonce, "x", aad), CryptoError);
}

TEST(CredentialCrypto, FallbackKeyIsThirtyTwoStableBytes)
{
    EXPECT_EQ(credentialFallbackKey().size(), 32);
    EXPECT_EQ(credentialFallbackKey(), credentialFallbackKey());
    EXPECT_NE(credentialFallbackKey(), QCryptographicHash::hash(QByteArray(), QCryptographicHash::Sha256));
}

TEST(CredentialCrypto, FallbackValueHasTheStoredFormAndReadsBackOnlyUnderItsKey)
{
    const QString key = QStringLiteral("pw:4f1c2a");
    // The empty secret must come back as an empty text and not as none, and the last one has
    // characters of several UTF-8 bytes.
    for (const QString &secret : {QStringLiteral("hunter2"), QString(), QStringLiteral("pässwörd ✓ كلمة")}) {
        SCOPED_TRACE(secret.toStdString());
        const QString stored = encryptFallbackValue(key, secret);
        const QStringList parts = stored.split(QLatin1Char('.'));
        ASSERT_EQ(parts.size(), 3);
        EXPECT_EQ(parts[0], QStringLiteral("v1"));
        // 12 bytes are four groups of three, which base64 writes as 16 characters without padding.
        EXPECT_EQ(parts[1].size(), 16) << "a 12-byte nonce";
        EXPECT_FALSE(stored.contains(QLatin1Char('+')) || stored.contains(QLatin1Char('/')));
        // The size counts UTF-8 bytes, not characters, plus the tag: "hunter2" gives 7 + 16 = 23.
        EXPECT_EQ(base64UrlDecode(parts[2].toLatin1())->size(), secret.toUtf8().size() + 16);
        // Every text contains the empty one, so the empty secret is replaced by a character that
        // base64 never produces.
        EXPECT_FALSE(stored.contains(secret.isEmpty() ? QStringLiteral("\x01") : secret));
        EXPECT_EQ(decryptFallbackValue(key, stored), secret);
        // The value is tied to the name it was stored under: moved to another name, it no longer
        // reads.
        EXPECT_EQ(decryptFallbackValue(QStringLiteral("pw:other"), stored), std::nullopt);
    }
    // Two writes of one secret never share a nonce.
    EXPECT_NE(encryptFallbackValue(key, QStringLiteral("a")), encryptFallbackValue(key, QStringLiteral("a")));
}

TEST(CredentialCrypto, DamagedOrForeignStoredTextsReadAsNone)
{
    const QString key = QStringLiteral("pw:1");
    // A fixed key and nonce make the stored text the same on every run, so each damaged case below
    // is repeatable.
    const QByteArray fixedKey(32, '\x07');
    const QByteArray nonce = hex("000102030405060708090a0b");
    const QString good = encryptFallbackValue(key, QStringLiteral("secret"), fixedKey, nonce);
    ASSERT_EQ(decryptFallbackValue(key, good, fixedKey), QStringLiteral("secret"));
    const QStringList p = good.split(QLatin1Char('.'));
    const QString shortSealed = QString::fromLatin1(base64UrlEncode(QByteArray(15, 'x')));
    const QString tenByteNonce = QString::fromLatin1(base64UrlEncode(nonce.left(10)));
    // Padding may be left off by other writers: the same text without "=" reads.
    const QString unpadded = p[0] + QLatin1Char('.') + p[1] + QLatin1Char('.') + QString(p[2]).remove(QLatin1Char('='));
    // "secret" seals to 6 + 16 = 22 bytes, which base64 writes as 30 characters and "==", so there
    // really was padding to remove.
    EXPECT_EQ(decryptFallbackValue(key, unpadded, fixedKey), QStringLiteral("secret"));
    // The cases go from missing parts, a wrong version and an extra part to wrong sizes and bad
    // base64. The last one is well formed: its first sealed character is swapped for a different
    // one, so only the tag check can refuse it.
    const QString cases[] = {
        QString(),
        QStringLiteral("v1"),
        p[0] + QLatin1Char('.') + p[1],
        QStringLiteral("v2.") + p[1] + QLatin1Char('.') + p[2],
        QStringLiteral("V1.") + p[1] + QLatin1Char('.') + p[2],
        good + QStringLiteral(".x"),
        QStringLiteral("v1.") + p[1] + QLatin1Char('.') + shortSealed,
        QStringLiteral("v1.") + tenByteNonce + QLatin1Char('.') + p[2],
        QStringLiteral("v1.") + p[1] + QStringLiteral("A.") + p[2],          // length leaves remainder 1
        QStringLiteral("v1.") + p[1].left(15) + QStringLiteral("+.") + p[2], // not the URL-safe alphabet
        QStringLiteral("v1.") + p[1] + QLatin1Char('.') + p[2].left(4) + QStringLiteral("*") + p[2].mid(5),
        QStringLiteral("v1.") + p[1] + QLatin1Char('.') +
            (p[2][0] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A')) + p[2].mid(1),
    };
    for (const QString &stored : cases) {
        SCOPED_TRACE(stored.toStdString());
        EXPECT_EQ(decryptFallbackValue(key, stored, fixedKey), std::nullopt);
    }
}

TEST(CredentialCrypto, Base64UrlRestoresPaddingByRemainder)
{
    struct Case {
        const char *text;
        // None means the text was refused. An empty text is valid and gives an empty array, which
        // is a different result.
        std::optional<QByteArray> bytes;
    };
    // The length modulo 4 decides the padding: "YQ" leaves 2 and needs "==", "YWI" leaves 3 and
    // needs "=", "YWJj" leaves 0. "YWJjZ" leaves 1, which no number of bytes encodes to. "-_8" and
    // "+/8=" spell the same two bytes, but only the URL-safe spelling is read.
    const Case cases[] = {
        {"", QByteArray()},        {"YQ", QByteArray("a")},         {"YQ==", QByteArray("a")},
        {"YWI", QByteArray("ab")}, {"YWI=", QByteArray("ab")},      {"YWJj", QByteArray("abc")},
        {"YWJjZ", std::nullopt},   {"-_8", QByteArray("\xfb\xff")}, {"+/8=", std::nullopt},
        {"Y Q=", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(base64UrlDecode(c.text), c.bytes);
    }
    // Encoding writes the padding, although decoding also takes texts without it.
    EXPECT_EQ(base64UrlEncode("a"), QByteArray("YQ=="));
}

} // namespace

namespace {

// Password and salt are used as plain text, only the expected key is hex. `length` is the size of
// the key in bytes.
struct Pbkdf2Vector {
    const char *password, *salt;
    int iterations, length;
    const char *key;
};

// Published PBKDF2-HMAC-SHA256 test vectors.
const Pbkdf2Vector kPbkdf2Vectors[] = {
    {"password", "salt", 1, 32, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
    {"password", "salt", 2, 32, "ae47278a53b4057655595c429dcdabb20d3bd8ece4dcaa1d80193424c1e15c69"},
    {"password", "salt", 4096, 32, "c5e99f135ad1f1ab1a7a8b1647f2e6c444cbc2788dc83cdd2b05aa5405d79f43"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096, 40,
     "348c89dbcbd32b2f32d814b8116e84cf2b17347ebc1800181c4e2a1fb8dd53e1c635518c7dac47e9"},
};

TEST(CredentialCrypto, Pbkdf2MatchesPublishedVectorsAndRefusesEmptyWork)
{
    for (const auto &v : kPbkdf2Vectors) {
        SCOPED_TRACE(v.iterations);
        // The 40-byte key is longer than one 32-byte SHA-256 output, so it needs a second block,
        // of which 8 bytes are used. The other vectors stop after the first block.
        EXPECT_EQ(pbkdf2HmacSha256(v.password, v.salt, v.iterations, v.length).toHex(), QByteArray(v.key));
    }
    // No rounds, or a key of no bytes, must throw, so that no caller goes on with a key that took
    // no work.
    EXPECT_THROW(pbkdf2HmacSha256("password", "salt", 0), CryptoError);
    EXPECT_THROW(pbkdf2HmacSha256("password", "salt", 1, 0), CryptoError);
}

// Pins the results only and measures no time. The differing byte is placed first and last so that
// a comparison leaving out either end would fail.
TEST(CredentialCrypto, ConstantTimeEqualsComparesLengthsThenEveryByte)
{
    EXPECT_TRUE(constantTimeEquals("", ""));
    EXPECT_TRUE(constantTimeEquals(hex("00ff10"), hex("00ff10")));
    EXPECT_FALSE(constantTimeEquals(hex("00ff10"), hex("00ff11"))) << "last byte";
    EXPECT_FALSE(constantTimeEquals(hex("01ff10"), hex("00ff10"))) << "first byte";
    EXPECT_FALSE(constantTimeEquals(hex("00ff"), hex("00ff10"))) << "a prefix is not equal";
    EXPECT_FALSE(constantTimeEquals("", hex("00")));
}

} // namespace
