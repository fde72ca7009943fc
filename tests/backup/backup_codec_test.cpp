// The backup file: round trips, golden files, header and payload damage,
// the size limits of reader and writer.

#include "backup/backup_codec.h"

#include "backup/support/backup_fixture.h"
#include "frame/credential_crypto.h"
#include "frame/support/qt_printers.h"
#include "support/gzip_writer.h"
#include "support/rss_reading.h"
#include "support/run_task.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

using namespace torvel;
using namespace torvel::test;

namespace {

// The last letter lies outside ASCII, so the round trips also cover how the password is turned
// into bytes. HeaderDamage uses the same words without it as the wrong password.
const QString kPassword = QStringLiteral("correct horse \u00E9");

// Gives the error of a BackupCodecException, or none when the code returns normally. Exceptions of
// other types pass through, so the iteration limits of the writer, which throw
// std::invalid_argument, are tested with EXPECT_THROW instead.
std::optional<BackupCodecError> errorOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const BackupCodecException &e) {
        return e.error();
    }
    return std::nullopt;
}

// No password and an empty password are different inputs: for an encrypted file the first must
// give needsPassword, the second wrongPasswordOrDamaged.
DecodedBackup decode(const QByteArray &file, std::optional<QString> password = std::nullopt)
{
    return runTask(decodeBackup(file, std::move(password)), std::chrono::seconds(120));
}

// The fixed clock and the seed make the output repeatable, which the golden comparison relies on.
// The default iteration count is the lowest the writer accepts, which keeps key derivation short
// over the many cases.
EncodedBackup encode(const BackupData &data, std::optional<QString> password, int iterations = kBackupMinIterations,
                     UtcTime now = kBackupMillisTime, unsigned seed = 7)
{
    return runTask(encodeBackup(data, testAppInfo(), QStringLiteral("Salon \u0635\u0627\u0644\u0629"), iterations,
                                fixedClock(now), std::move(password), seededRandom(seed)),
                   std::chrono::seconds(120));
}

// A random source over the secure one, as the application hands in.
BackupRandom secureRandom()
{
    // The cast to unsigned char must come before the remainder: a plain char can be negative, and
    // so would be the result. A byte of 200 with a bound of 128 gives 72. One byte can reach the
    // whole range only for bounds up to 256.
    return [](int bound) { return int(static_cast<unsigned char>(secureRandomBytes(1)[0])) % bound; };
}

const QByteArray &encryptedGolden()
{
    // Read on first use and kept for later callers. The reference is const, and the damage cases
    // change copies, so one case cannot spoil the file for the next.
    static const QByteArray file = backupTestData(QStringLiteral("encrypted.json"));
    return file;
}

// Golden files are written by the project: set TORVEL_WRITE_BACKUP_GOLDEN=1
// to write them again after a deliberate change of the format.
void writeGoldenWhenAsked(const QString &name, const QByteArray &bytes)
{
    if (!qEnvironmentVariableIsSet("TORVEL_WRITE_BACKUP_GOLDEN"))
        return;
    QFile f(QStringLiteral(TORVEL_TESTS_DIR "/backup/data/") + name);
    // ASSERT_TRUE leaves only this helper, not the test that called it; after a failed open the
    // test goes on and still compares with the golden file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(BackupCodec, PlainAndEncryptedRoundTrips)
{
    const BackupData data = fullBackupData();
    for (const std::optional<QString> &password : {std::optional<QString>(), std::optional<QString>(kPassword)}) {
        SCOPED_TRACE(password ? "encrypted" : "plain");
        const EncodedBackup encoded = encode(data, password);
        EXPECT_EQ(encoded.encrypted, password.has_value());
        EXPECT_TRUE(encoded.omittedM3uFiles.isEmpty());
        const DecodedBackup decoded = decode(encoded.bytes, password);
        EXPECT_EQ(decoded.data, data);
        EXPECT_EQ(decoded.skippedInvalid, 0);
        EXPECT_EQ(decoded.header.version, 1);
        EXPECT_EQ(decoded.header.createdAt, kBackupMillisTime);
        EXPECT_EQ(decoded.header.appName, u"Torvel Player");
        EXPECT_EQ(decoded.header.appVersion, u"1.4.2");
        EXPECT_EQ(decoded.header.appPlatform, u"linux");
        EXPECT_EQ(decoded.header.device, u16(u"Salon \u0635\u0627\u0644\u0629"));
        EXPECT_EQ(decoded.header.encrypted, password.has_value());
        // A plain file has a null encryption header and so nowhere to keep the count: iterations
        // reads as none although encode was given a number.
        EXPECT_EQ(decoded.header.iterations, password ? std::optional<int>(kBackupMinIterations) : std::nullopt);
        // The clear file is the encrypted one's text: no password in it.
        EXPECT_FALSE(encoded.bytes.contains("correct horse"));
    }
}

TEST(BackupCodec, ExportStrengthRoundTrip)
{
    const EncodedBackup encoded = encode(fullBackupData(), kPassword, 310'000);
    // decode is handed only the file and the password, so the count of 310,000 has to travel in
    // the header and be used again to derive the key.
    const DecodedBackup decoded = decode(encoded.bytes, kPassword);
    EXPECT_EQ(decoded.data, fullBackupData());
    EXPECT_EQ(decoded.header.iterations, 310'000);
}

TEST(BackupCodec, TwoEncodesWithOnePasswordDifferAndBothDecode)
{
    auto once = [] {
        // Calls encodeBackup directly because the encode helper is seeded: with its fixed seed
        // both runs would draw the same salt and nonce and the files would be equal.
        return runTask(encodeBackup(fullBackupData(), testAppInfo(), std::nullopt, kBackupMinIterations,
                                    fixedClock(kBackupMillisTime), kPassword, secureRandom()),
                       std::chrono::seconds(120));
    };
    const EncodedBackup first = once();
    const EncodedBackup second = once();
    EXPECT_NE(first.bytes, second.bytes);
    const Json a = documentOf(first.bytes);
    const Json b = documentOf(second.bytes);
    // A new salt gives a new key from the same password, and AES-GCM must not meet the same nonce
    // twice under one key. Hence both values have to differ between files, not merely the bytes as
    // a whole.
    EXPECT_NE(a["encryption"]["salt"], b["encryption"]["salt"]);
    EXPECT_NE(a["encryption"]["nonce"], b["encryption"]["nonce"]);
    EXPECT_EQ(decode(first.bytes, kPassword).data, fullBackupData());
    EXPECT_EQ(decode(second.bytes, kPassword).data, fullBackupData());
}

TEST(BackupCodec, GoldenFiles)
{
    const struct {
        const char *name;
        UtcTime now;
        std::optional<QString> password;
        const char *createdAt;
    } cases[] = {
        {"plain-millis.json", kBackupMillisTime, std::nullopt, "\"createdAt\":\"2025-01-31T18:04:05.123Z\""},
        {"plain-micros.json", kBackupMicrosTime, std::nullopt, "\"createdAt\":\"2025-01-31T18:04:05.123456Z\""},
        {"encrypted.json", kBackupMillisTime, kPassword, "\"createdAt\":\"2025-01-31T18:04:05.123Z\""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const EncodedBackup encoded = encode(fullBackupData(), c.password, kBackupMinIterations, c.now);
        // Comes before the read, so that a run that rewrites the files compares with the new
        // content. That comparison then proves little, but the literal checks below still hold the
        // format in place.
        writeGoldenWhenAsked(QString::fromLatin1(c.name), encoded.bytes);
        const QByteArray golden = backupTestData(QString::fromLatin1(c.name));
        // Fixed clock, seeded random and a gzip header without time: the
        // same bytes every time.
        EXPECT_EQ(encoded.bytes, golden);
        EXPECT_TRUE(golden.startsWith(QByteArray("{\"format\":\"torvel-backup\",\"version\":1,") + c.createdAt +
                                      ",\"app\":{\"name\":\"Torvel Player\",\"version\":\"1.4.2\",\"platform\":"
                                      "\"linux\"},\"device\":\"Salon \xD8\xB5\xD8\xA7\xD9\x84\xD8\xA9\","));
        // Decodes the stored file and not the bytes just made, which shows that a backup written
        // earlier still opens.
        const DecodedBackup decoded = decode(golden, c.password);
        EXPECT_EQ(decoded.data, fullBackupData());
        EXPECT_EQ(decoded.header.createdAt, c.now);
        if (!c.password) {
            EXPECT_TRUE(golden.contains(",\"encryption\":null,\"data\":{\"playlists\":["));
            // These texts pin how values are written: a whole number of hours keeps its decimal
            // point, a negative correction keeps its sign, and watchedAt keeps microseconds
            // although createdAt has only milliseconds in this file.
            EXPECT_TRUE(golden.contains("\"catchupCorrectionH\":0.0,"));
            EXPECT_TRUE(golden.contains("\"catchupCorrectionH\":-1.5,"));
            EXPECT_TRUE(golden.contains("\"watchedAt\":\"2025-01-31T18:04:05.123456Z\""));
            EXPECT_TRUE(golden.endsWith("}}"));
            EXPECT_FALSE(golden.contains('\n'));
        } else {
            // The parameters needed to derive the key stay readable, while the content moves into
            // the ciphertext: the document has no "data" key at all.
            EXPECT_TRUE(golden.contains(",\"encryption\":{\"alg\":\"AES-256-GCM\",\"kdf\":\"PBKDF2-HMAC-SHA256\","
                                        "\"iterations\":100000,\"salt\":\""));
            EXPECT_TRUE(golden.contains("\",\"compression\":\"gzip\"},\"ciphertext\":\""));
            EXPECT_FALSE(golden.contains("\"data\""));
        }
    }
}

// Changes a copy of the encrypted golden document.
QByteArray changedGolden(const std::function<void(Json &)> &change)
{
    // Edits the parsed document and writes it out without sealing the payload again. A changed
    // salt, nonce or iteration count therefore no longer fits the ciphertext, while a changed
    // createdAt, app or device still decodes.
    Json doc = documentOf(encryptedGolden());
    change(doc);
    return fileOf(doc);
}

QByteArray bytesOfLength(int n, char fill) { return QByteArray(n, fill); }

QByteArray plainPaddedTo(qsizetype size)
{
    // Spaces after the closing brace are valid JSON, so the file reaches the wanted size and still
    // parses. The size must not be smaller than the file of an empty backup.
    QByteArray file = encode(BackupData(), std::nullopt).bytes;
    file.append(QByteArray(size - file.size(), ' '));
    return file;
}

TEST(BackupCodec, HeaderDamage)
{
    using Build = std::function<QByteArray()>;
    // Returns a builder, so the change is made only when the case runs. The key is kept as a bare
    // pointer, which is enough for the string literals passed below; the value is copied.
    auto withEncryption = [](const char *key, Json value) {
        return [key, value] { return changedGolden([&](Json &d) { d["encryption"][key] = value; }); };
    };
    auto b64 = [](const QByteArray &bytes) { return Json(base64UrlEncode(bytes).toStdString()); };
    // The golden file's own salt, spelled below without padding and in the standard alphabet. Both
    // spellings stand for the same bytes, so the derived key is unchanged and the file must still
    // decode.
    const std::string salt = documentOf(encryptedGolden())["encryption"]["salt"].get<std::string>();
    // The expected errors show the stages of reading. A damaged frame is notABackup, and an
    // encryption field of the wrong type, length or range is badHeader. A well-formed value that
    // merely differs passes the header and fails at decryption as wrongPasswordOrDamaged. A
    // ciphertext that is too short or not base64 is also reported at that last stage: 20 base64
    // characters give 20 / 4 * 3 = 15 bytes, one fewer than a 16-byte GCM tag.
    const struct {
        const char *name;
        Build file;
        std::optional<QString> password;
        std::optional<BackupCodecError> error; // none: decodes to the fixture
        // Set where a full decode could not give the fixture: the padded file holds an empty
        // backup, and a count of 5,000,000 is allowed but no longer leads to the golden file's
        // key.
        bool headerOnly = false;
    } cases[] = {
        {"exactly 20 MiB", [] { return plainPaddedTo(kBackupMaxFileBytes); }, std::nullopt, std::nullopt, true},
        {"one byte more, not parsed", [] { return QByteArray(kBackupMaxFileBytes + 1, 'x'); }, std::nullopt,
         BackupCodecError::tooLarge},
        {"byte-order mark", [] { return QByteArray("\xEF\xBB\xBF") + encryptedGolden(); }, kPassword, std::nullopt},
        {"invalid UTF-8",
         [] {
             QByteArray f = encryptedGolden();
             // The byte 0xFF cannot occur in UTF-8. The "n" after it is no hexadecimal digit, so
             // the escape ends there and just one letter of the name is replaced.
             return f.replace("Salon", "Sal\xFFn");
         },
         kPassword, BackupCodecError::notABackup},
        {"not JSON", [] { return QByteArray("torvel-backup"); }, std::nullopt, BackupCodecError::notABackup},
        {"an array", [] { return QByteArray("[1]"); }, std::nullopt, BackupCodecError::notABackup},
        {"other format", [] { return changedGolden([](Json &d) { d["format"] = "torvel"; }); }, kPassword,
         BackupCodecError::notABackup},
        {"version 0", [] { return changedGolden([](Json &d) { d["version"] = 0; }); }, kPassword,
         BackupCodecError::notABackup},
        {"version -1", [] { return changedGolden([](Json &d) { d["version"] = -1; }); }, kPassword,
         BackupCodecError::notABackup},
        {"version \"1\"", [] { return changedGolden([](Json &d) { d["version"] = "1"; }); }, kPassword,
         BackupCodecError::notABackup},
        {"version 1.0", [] { return changedGolden([](Json &d) { d["version"] = 1.0; }); }, kPassword,
         BackupCodecError::notABackup},
        {"version 2 with a broken createdAt",
         [] {
             return changedGolden([](Json &d) {
                 // Two faults at once fix the order of the checks: the version is judged before
                 // the date, so a file from a newer format is reported as too new even when its
                 // other fields look wrong to this reader.
                 d["version"] = 2;
                 d["createdAt"] = "soon";
             });
         },
         kPassword, BackupCodecError::tooNew},
        {"broken createdAt", [] { return changedGolden([](Json &d) { d["createdAt"] = "soon"; }); }, kPassword,
         BackupCodecError::notABackup},
        {"app not an object", [] { return changedGolden([](Json &d) { d["app"] = "Torvel"; }); }, kPassword,
         BackupCodecError::notABackup},
        {"iterations 99,999", withEncryption("iterations", 99'999), kPassword, BackupCodecError::badHeader},
        {"iterations 5,000,001", withEncryption("iterations", 5'000'001), kPassword, BackupCodecError::badHeader},
        {"iterations 5,000,000 pass the header", withEncryption("iterations", 5'000'000), kPassword, std::nullopt,
         true},
        {"iterations as a float", withEncryption("iterations", 100000.0), kPassword, BackupCodecError::badHeader},
        {"salt of 15 bytes", withEncryption("salt", b64(bytesOfLength(15, 'a'))), kPassword,
         BackupCodecError::badHeader},
        {"salt of 17 bytes", withEncryption("salt", b64(bytesOfLength(17, 'a'))), kPassword,
         BackupCodecError::badHeader},
        {"salt not base64", withEncryption("salt", "not base64!"), kPassword, BackupCodecError::badHeader},
        {"nonce of 13 bytes", withEncryption("nonce", b64(bytesOfLength(13, 'a'))), kPassword,
         BackupCodecError::badHeader},
        {"alg changed", withEncryption("alg", "AES-128-GCM"), kPassword, BackupCodecError::badHeader},
        {"kdf changed", withEncryption("kdf", "scrypt"), kPassword, BackupCodecError::badHeader},
        {"compression changed", withEncryption("compression", "zlib"), kPassword, BackupCodecError::badHeader},
        {"encryption not an object", [] { return changedGolden([](Json &d) { d["encryption"] = "aes"; }); }, kPassword,
         BackupCodecError::badHeader},
        {"ciphertext not a text", [] { return changedGolden([](Json &d) { d["ciphertext"] = 1; }); }, kPassword,
         BackupCodecError::badHeader},
        {"unpadded salt", withEncryption("salt", QString::fromStdString(salt).remove(u'=').toStdString()), kPassword,
         std::nullopt},
        {"salt in the standard alphabet",
         withEncryption("salt", QString::fromStdString(salt).replace(u'-', u'+').replace(u'_', u'/').toStdString()),
         kPassword, std::nullopt},
        {"iterations changed within range", withEncryption("iterations", 100'001), kPassword,
         BackupCodecError::wrongPasswordOrDamaged},
        {"salt changed", withEncryption("salt", b64(bytesOfLength(16, 'b'))), kPassword,
         BackupCodecError::wrongPasswordOrDamaged},
        {"nonce changed", withEncryption("nonce", b64(bytesOfLength(12, 'b'))), kPassword,
         BackupCodecError::wrongPasswordOrDamaged},
        {"createdAt changed", [] { return changedGolden([](Json &d) { d["createdAt"] = "2030-01-01"; }); }, kPassword,
         std::nullopt},
        {"app changed", [] { return changedGolden([](Json &d) { d["app"] = Json::object(); }); }, kPassword,
         std::nullopt},
        {"device changed", [] { return changedGolden([](Json &d) { d["device"] = 3; }); }, kPassword, std::nullopt},
        {"no password", [] { return encryptedGolden(); }, std::nullopt, BackupCodecError::needsPassword},
        {"empty password", [] { return encryptedGolden(); }, QString(), BackupCodecError::wrongPasswordOrDamaged},
        {"wrong password", [] { return encryptedGolden(); }, QStringLiteral("correct horse"),
         BackupCodecError::wrongPasswordOrDamaged},
        {"ciphertext of 15 bytes",
         [] { return changedGolden([&](Json &d) { d["ciphertext"] = "AAAAAAAAAAAAAAAAAAAA"; }); }, kPassword,
         BackupCodecError::wrongPasswordOrDamaged},
        {"ciphertext not base64", [] { return changedGolden([&](Json &d) { d["ciphertext"] = "**"; }); }, kPassword,
         BackupCodecError::wrongPasswordOrDamaged},
        {"100,000-deep array", [] { return QByteArray(100'000, '[') + QByteArray(100'000, ']'); }, std::nullopt,
         BackupCodecError::notABackup},
        {"100,000-deep data of a plain file",
         [] {
             QByteArray f = encode(BackupData(), std::nullopt).bytes;
             // The searched text is 13 characters long, so the insertion point lies just behind
             // the opening bracket and the nested arrays become the first element of the list. At
             // this depth, a parser that called itself for each bracket could run out of stack.
             const qsizetype at = f.indexOf("\"playlists\":[") + 13;
             return f.insert(at, QByteArray(100'000, '[') + QByteArray(100'000, ']'));
         },
         std::nullopt, BackupCodecError::notABackup},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = c.file();
        if (c.headerOnly) {
            EXPECT_EQ(errorOf([&] { decodeBackupHeader(file); }), std::nullopt);
            continue;
        }
        std::optional<DecodedBackup> decoded;
        EXPECT_EQ(errorOf([&] { decoded = decode(file, c.password); }), c.error);
        // decoded stays empty when the call throws. An unexpected error is reported by the line
        // above, and this test then keeps the comparison from reading an empty optional.
        if (!c.error && decoded) {
            EXPECT_EQ(decoded->data, fullBackupData());
        }
    }
    // The header of an encrypted file can be read without a password, and its text form names just
    // the version and the flag, not the salt or nonce.
    EXPECT_EQ(decodeBackupHeader(encryptedGolden()).header.toString(), u"BackupHeader(version: 1, encrypted: true)");
}

TEST(BackupCodec, PayloadDamage)
{
    // Each payload is sealed with the right password, so decryption succeeds and the damage shows
    // only behind it. Whatever keeps the payload from becoming JSON is reported like a wrong
    // password; JSON of the wrong shape is invalidContent. Cutting four bytes removes the length
    // field at the end of the gzip stream, so the content may be complete and the file must still
    // be refused.
    const struct {
        const char *name;
        QByteArray payload;
        BackupCodecError error;
    } cases[] = {
        {"not gzip", QByteArray("not a gzip stream at all"), BackupCodecError::wrongPasswordOrDamaged},
        {"cut gzip", gzipBackupPayload("{\"playlists\":[]}").chopped(4), BackupCodecError::wrongPasswordOrDamaged},
        {"bytes after the stream", gzipBackupPayload("{\"playlists\":[]}") + "x",
         BackupCodecError::wrongPasswordOrDamaged},
        {"not UTF-8", gzipBackupPayload("{\"playlists\":[\"\xFF\"]}"), BackupCodecError::wrongPasswordOrDamaged},
        {"not JSON", gzipBackupPayload("playlists"), BackupCodecError::wrongPasswordOrDamaged},
        {"not an object", gzipBackupPayload("[]"), BackupCodecError::invalidContent},
        {"no playlists", gzipBackupPayload("{}"), BackupCodecError::invalidContent},
        {"nested deeper than any backup",
         gzipBackupPayload("{\"playlists\":" + QByteArray(100, '[') + QByteArray(100, ']') + "}"),
         BackupCodecError::invalidContent},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray file = sealedFileWithPayload(c.payload, kPassword);
        EXPECT_EQ(errorOf([&] { decode(file, kPassword); }), c.error);
    }
    // The smallest payload that is accepted: the list must be present, as the "no playlists" case
    // shows, but may be empty. Parts that are left out read as their defaults, which makes the
    // result equal to a fresh BackupData.
    const DecodedBackup empty =
        decode(sealedFileWithPayload(gzipBackupPayload("{\"playlists\":[]}"), kPassword), kPassword);
    EXPECT_EQ(empty.data, BackupData());
}

TEST(BackupCodec, InflatingStopsJustPastTheLimit)
{
    // 256 MiB of zeros, about a quarter of a megabyte compressed.
    QByteArray bomb;
    {
        GzipWriter writer(6);
        // One block of 1 MiB is written 256 times, so the whole content never lies in memory here.
        // The writer and the block are gone at the end of this scope, before memory is measured.
        const QByteArray zeros(1 << 20, '\0');
        for (int i = 0; i < 256; ++i)
            writer.write(zeros);
        bomb = writer.finish();
    }
    const QByteArray file = sealedFileWithPayload(bomb, kPassword);
    // Keeps the file far below the 20 MiB limit on files, so the tooLarge expected below can come
    // only from inflating.
    ASSERT_LT(file.size(), 1 << 20);

    // The peak belongs to the whole process, so without the reset the memory used by earlier tests
    // would count. The current size is read next, and the difference is what decoding added.
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    EXPECT_EQ(errorOf([&] { decode(file, kPassword); }), BackupCodecError::tooLarge);
    const qint64 peak = statusKb("VmHWM:");
    // Generous: the output stops at 64 MiB; inflating all of it would hold 256.
    // A sanitizer's allocator (it keeps no statistics) holds freed blocks back
    // in its quarantine, so the peak says nothing there.
    if (mallinfo2().uordblks != 0) {
        // The readings are in KiB, so the bound is 200 MiB: room for the 64 MiB of output and some
        // copies, but less than the 256 MiB of the full content.
        EXPECT_LT(peak - before, 200 * 1024) << "peak growth in KiB";
    }

    // The limit itself: exactly the limit inflates, one byte more does not.
    const QByteArray small = gzipBackupPayload(QByteArray(1000, 'a'));
    EXPECT_EQ(gunzipBackupPayload(small, 1000).size(), 1000);
    // The limit counts inflated bytes: 1,000 equal letters compress to far fewer than 999 bytes
    // and must be refused all the same.
    EXPECT_EQ(errorOf([&] { gunzipBackupPayload(small, 999); }), BackupCodecError::tooLarge);
}

TEST(BackupCodec, WriterPasswordAndIterationRules)
{
    const BackupData data;
    EXPECT_EQ(errorOf([&] { encode(data, QStringLiteral("12345")); }), BackupCodecError::passwordTooShort);
    // An empty password is a password that is too short; it does not ask for a plain file. Only
    // std::nullopt does that.
    EXPECT_EQ(errorOf([&] { encode(data, QString()); }), BackupCodecError::passwordTooShort);
    // Five emoji are ten UTF-16 units but five code points.
    const QString fiveEmoji = u16(u"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604");
    EXPECT_EQ(errorOf([&] { encode(data, fiveEmoji); }), BackupCodecError::passwordTooShort);
    // Six code points are accepted where five were not, although those five already took ten
    // units. The minimum is thus counted in code points.
    const QString sixEmoji = fiveEmoji + u16(u"\U0001F605");
    const EncodedBackup emoji = encode(data, sixEmoji);
    EXPECT_EQ(decode(emoji.bytes, sixEmoji).data, data);
    // The range applies to a plain file too, which has no use for the count. It is the same range
    // the reader accepts, 100,000 to 5,000,000, so the writer cannot make a file that its own
    // reader refuses for the count.
    EXPECT_THROW(encode(data, std::nullopt, 99'999), std::invalid_argument);
    EXPECT_THROW(encode(data, std::nullopt, 5'000'001), std::invalid_argument);
    // This block alone would pass if nothing were thrown; the EXPECT_THROW lines above cover that,
    // and here only the text is checked.
    try {
        encode(data, std::nullopt, 99'999);
    } catch (const std::invalid_argument &e) {
        EXPECT_STREQ(e.what(), "iterations: outside backup KDF range: 99999");
    }
}

TEST(BackupCodec, WriterDropsTheLargestFilesUntilTheFileFits)
{
    constexpr qsizetype MiB = 1024 * 1024;
    // Ten files of 1.9 MiB and one of 2 MiB in the middle: about 21 MiB as
    // a document, about 19 MiB without the largest.
    QList<qsizetype> sizes(10, qsizetype(1.9 * MiB));
    // The contents add up to 10 * 1,992,294 + 2,097,152 = 22,020,092 bytes, over the limit of
    // 20,971,520. Without the largest, 19,922,940 remain, about 20.2 million with the line breaks
    // escaped, which fits. Its place in the middle would expose a writer that simply dropped the
    // first or the last file.
    sizes.insert(5, 2 * MiB);
    const BackupData data = m3uFilesData(sizes);
    // Every 64th byte is a line break, written as two characters.
    EXPECT_GT((19 * MiB + 2 * MiB) * 65 / 64, 21 * MiB);
    const EncodedBackup encoded = encode(data, std::nullopt);
    EXPECT_EQ(encoded.omittedM3uFiles, QStringList{QStringLiteral("list5.m3u")});
    EXPECT_LE(encoded.bytes.size(), kBackupMaxFileBytes);
    // Shows that no more was dropped than needed: without a second file of 1.9 MiB the result
    // would be only about 17.4 MiB.
    EXPECT_GT(encoded.bytes.size(), 19 * MiB);
    const DecodedBackup decoded = decode(encoded.bytes);
    ASSERT_EQ(decoded.data->playlists.size(), 11);
    // The playlist that lost its file is still there: eleven come back, and only the one at index
    // 5 has no content.
    for (qsizetype i = 0; i < 11; ++i)
        EXPECT_EQ(decoded.data->playlists[i]->m3uFile.has_value(), i != 5) << i;

    // Still too large once every file is gone.
    BackupData::Data huge = m3uFilesData({MiB, 2 * MiB}).data();
    // The playlist's data is copied out, changed and wrapped again; changing the copy alone would
    // leave huge as it was. A name of 21 MiB exceeds the limit by itself, so dropping both files
    // cannot help and the writer has to give up.
    BackupPlaylist::Data named = huge.playlists[0].data();
    named.name = QString(21 * MiB, u'n');
    huge.playlists[0] = BackupPlaylist(named);
    EXPECT_EQ(errorOf([&] { encode(BackupData(huge), std::nullopt); }), BackupCodecError::tooLarge);
}

TEST(BackupCodec, TextFormsHoldNoSecret)
{
    const EncodedBackup encoded = encode(fullBackupData(), kPassword);
    const DecodedBackup decoded = decode(encoded.bytes, kPassword);
    const Json doc = documentOf(encoded.bytes);
    // The checks below pick entries by position, so a new form belongs at the end of the list.
    const QStringList forms{encoded.toString(),
                            decoded.toString(),
                            decoded.header.toString(),
                            decoded.data.toString(),
                            decoded.data->parental.toString(),
                            BackupCodecException(BackupCodecError::wrongPasswordOrDamaged).toString(),
                            QString::fromUtf8(BackupCodecException(BackupCodecError::badHeader).what()),
                            testAppInfo().toString()};
    EXPECT_EQ(forms[0], QStringLiteral("EncodedBackup(%1 bytes, encrypted: true)").arg(encoded.bytes.size()));
    EXPECT_EQ(forms[1], u"DecodedBackup(skippedInvalid: 0)");
    EXPECT_EQ(forms[5], u"BackupCodecException(wrongPasswordOrDamaged)");
    EXPECT_EQ(forms[7], u"BackupAppInfo()");
    // The first twelve characters of the ciphertext are enough to catch a form that quotes only
    // its beginning. The fixture must give its first playlist a password, because it is
    // dereferenced here.
    const QStringList secrets{kPassword,
                              *fullBackupData()->playlists[0]->password,
                              fullBackupData()->parental->pinHash,
                              QString::fromStdString(doc["encryption"]["salt"].get<std::string>()),
                              QString::fromStdString(doc["encryption"]["nonce"].get<std::string>()),
                              QString::fromStdString(doc["ciphertext"].get<std::string>()).left(12)};
    for (const QString &form : forms) {
        // Each secret must be non-empty: an empty text is contained in any string and would make
        // this check fail for a form that shows nothing.
        for (const QString &secret : secrets)
            EXPECT_FALSE(form.contains(secret)) << form.toStdString();
    }
}

} // namespace
