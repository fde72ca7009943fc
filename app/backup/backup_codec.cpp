/*
 * Turns backup data into the bytes of one JSON document and back again. encodeBackup writes a
 * fixed head, then either the plain data or a compressed and sealed payload, and drops M3U files
 * round by round until the result fits. decodeBackup has decodeBackupHeader check the outer
 * document first, then imports the plain data, or derives the key, opens the payload and inflates
 * it. Writer and reader both build the associated data with backupHeaderText, so its output must
 * stay byte-identical between them.
 */
#include "backup/backup_codec.h"

#include "backup/backup_values.h"
#include "frame/async/pool_run.h"
#include "frame/credential_crypto.h"
#include "parental/pin_hash.h"

#include <QHash>

#include <algorithm>
#include <stdexcept>
#include <string>

#include <zlib.h>

namespace torvel {

namespace {

// These names are written into the file and compared exactly on reading, so changing one makes
// existing backups unreadable. The format and KDF names also enter the associated data.
constexpr char kFormatName[] = "torvel-backup";
constexpr char kAlgorithm[] = "AES-256-GCM";
constexpr char kKdf[] = "PBKDF2-HMAC-SHA256";
constexpr char kCompression[] = "gzip";
constexpr int kGzipLevel = 6;
constexpr int kGzipMemLevel = 8;
constexpr int kInflateSliceBytes = 1024;

// Being noreturn, it lets value-returning functions such as importOrInvalid end in a call to it
// without a return statement.
[[noreturn]] void fail(BackupCodecError error) { throw BackupCodecException(error); }

QByteArray drawBytes(const BackupRandom &random, int count)
{
    // The buffer starts uninitialised; the loop below sets each byte from a draw of 0 to 255.
    QByteArray bytes(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i)
        bytes[i] = char(static_cast<unsigned char>(random(256)));
    return bytes;
}

// Counts a surrogate pair as one and a lone surrogate as one too. Three emoji outside the basic
// plane have size() 6 but count as 3, so they do not meet the six-character password minimum.
qsizetype codePoints(const QString &text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++n;
    }
    return n;
}

std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json *v = jsonMember(object, key);
    // A missing member and one of another type look the same to callers. Comparing the empty
    // result with an expected name is unequal, so both cases are rejected there.
    if (!v || !v->is_string())
        return std::nullopt;
    return QString::fromStdString(v->get_ref<const std::string &>());
}

// The document up to the value of "encryption": format, version, time of
// writing, application and device.
QByteArray documentHead(const QString &createdAt, const BackupAppInfo &app, const std::optional<QString> &device)
{
    Json head = Json::object();
    head["format"] = kFormatName;
    head["version"] = kBackupFormatVersion;
    head["createdAt"] = createdAt.toStdString();
    Json appObject = Json::object();
    appObject["name"] = app.name.toStdString();
    appObject["version"] = app.version.toStdString();
    appObject["platform"] = app.platform.toStdString();
    head["app"] = std::move(appObject);
    head["device"] = device ? Json(device->toStdString()) : Json(nullptr);
    std::string text = head.dump();
    // With the brace gone, {"a":1} becomes {"a":1,"encryption": and the caller must append a
    // value, the remaining members and the closing brace.
    text.pop_back(); // the closing brace: the document goes on
    return QByteArray::fromStdString(text) + ",\"encryption\":";
}

// Positions of the playlists that carry a file, largest file first, ties by
// position.
QList<qsizetype> dropCandidates(const QList<BackupPlaylist> &playlists)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        if (playlists[i]->m3uFile)
            positions.append(i);
    }
    // The comparison dereferences m3uFile, which is valid because only positions with a file were
    // collected. Sizes 2, 5 and 5 MiB at positions 0, 1 and 2 give the order 1, 2, 0.
    std::stable_sort(positions.begin(), positions.end(), [&](qsizetype a, qsizetype b) {
        return playlists[a]->m3uFile->size() > playlists[b]->m3uFile->size();
    });
    return positions;
}

BackupDataParse importOrInvalid(const Json *data)
{
    try {
        // Codec errors keep their kind; other standard exceptions become invalidContent. The codec
        // handler must come first, since its exception also derives from std::exception.
        return importBackupSections(data);
    } catch (const BackupCodecException &) {
        throw;
    } catch (const std::exception &) {
        fail(BackupCodecError::invalidContent);
    }
}

// The data object of an opened payload: inflated, then read as UTF-8 JSON.
BackupDataParse readSealedData(const QByteArray &gzip)
{
    const QByteArray text = gunzipBackupPayload(gzip);
    Json data;
    // Text that does not parse counts as damage, while text nested too deeply counts as bad
    // content. The import stays outside this try, or its invalidContent would be caught and turned
    // into wrongPasswordOrDamaged.
    try {
        data = jsonDecodeText(text, kBackupMaxJsonDepth);
    } catch (const JsonTooDeep &) {
        fail(BackupCodecError::invalidContent);
    } catch (const std::exception &) {
        fail(BackupCodecError::wrongPasswordOrDamaged);
    }
    return importOrInvalid(&data);
}

// Releases zlib's internal state on every exit, thrown errors included. Create it only after the
// matching init call succeeded, and after the stream it points to, so that it is destroyed first.
struct ZStreamEnd {
    z_stream *stream;
    bool deflating;
    ~ZStreamEnd() { deflating ? deflateEnd(stream) : inflateEnd(stream); }
};

} // namespace

QString BackupHeader::toString() const
{
    return QStringLiteral("BackupHeader(version: ") + QString::number(version) + QStringLiteral(", encrypted: ") +
           boolText(encrypted) + u')';
}

size_t qHash(const BackupHeader &h, size_t seed)
{
    return qHashMulti(seed, h.version, microsSinceEpoch(h.createdAt), h.appName, h.appVersion, h.appPlatform,
                      h.device.value_or(QString()), h.device.has_value(), h.encrypted, h.iterations.value_or(-1));
}

QString EncodedBackup::toString() const
{
    return QStringLiteral("EncodedBackup(") + QString::number(bytes.size()) + QStringLiteral(" bytes, encrypted: ") +
           boolText(encrypted) + u')';
}

QString DecodedBackup::toString() const
{
    return QStringLiteral("DecodedBackup(skippedInvalid: ") + QString::number(skippedInvalid) + u')';
}

QByteArray backupHeaderText(int version, int iterations, const QByteArray &salt, const QByteArray &nonce)
{
    // Both sides must produce the same bytes, or the GCM tag check fails. A 16-byte salt becomes
    // 24 base64url characters and a 12-byte nonce becomes 16.
    return QByteArray(kFormatName) + '|' + QByteArray::number(version) + '|' + kKdf + '|' +
           QByteArray::number(iterations) + '|' + base64UrlEncode(salt) + '|' + base64UrlEncode(nonce);
}

QByteArray gzipBackupPayload(const QByteArray &bytes)
{
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip wrapper instead of its own.
    if (deflateInit2(&zs, kGzipLevel, Z_DEFLATED, 16 + MAX_WBITS, kGzipMemLevel, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip set-up failed");
    const ZStreamEnd end{&zs, true};
    // deflateBound gives the worst-case size for these settings, so a single deflate call with
    // Z_FINISH can complete the stream. It has to be asked after deflateInit2, and the spare room
    // is cut off at the end.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(bytes.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    zs.avail_in = uInt(bytes.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END)
        throw std::runtime_error("gzip failed");
    out.truncate(qsizetype(zs.total_out));
    return out;
}

// Accepts exactly one gzip member that fills the whole input. Empty input leaves the loop at once
// without an end marker and is refused as damage, and so is a second member appended to the first.
QByteArray gunzipBackupPayload(const QByteArray &gzip, qsizetype maxOutput)
{
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        throw std::runtime_error("gzip set-up failed");
    const ZStreamEnd end{&zs, false};
    QByteArray out;
    char buffer[64 * 1024];
    qsizetype fed = 0;
    bool ended = false;
    while (!ended) {
        // New input is handed over only once the previous slice is used up; until then the loop
        // just empties the output buffer again.
        if (zs.avail_in == 0) {
            if (fed >= gzip.size())
                break; // cut short
            const qsizetype slice = std::min<qsizetype>(kInflateSliceBytes, gzip.size() - fed);
            zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(gzip.constData() + fed));
            zs.avail_in = uInt(slice);
            fed += slice;
        }
        zs.next_out = reinterpret_cast<Bytef *>(buffer);
        zs.avail_out = sizeof buffer;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = qsizetype(sizeof buffer - zs.avail_out);
        // Checked before appending, so the result never grows past the limit. With maxOutput
        // 100,000 and 65,536 bytes already held, a further 40,000 exceeds the remaining 34,464 and
        // fails.
        if (produced > maxOutput - out.size())
            fail(BackupCodecError::tooLarge);
        out.append(buffer, produced);
        // Z_BUF_ERROR alone is not fatal, since it can mean that more input is needed. It is
        // damage when input is left and nothing came out, because the loop could then make no
        // progress.
        if (rc == Z_STREAM_END)
            ended = true;
        else if (rc == Z_BUF_ERROR && zs.avail_in > 0 && produced == 0)
            fail(BackupCodecError::wrongPasswordOrDamaged);
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            fail(BackupCodecError::wrongPasswordOrDamaged);
    }
    // A cut stream, or bytes after its end, is damage.
    if (!ended || zs.avail_in > 0 || fed < gzip.size())
        fail(BackupCodecError::wrongPasswordOrDamaged);
    return out;
}

QCoro::Task<EncodedBackup> encodeBackup(BackupData data, BackupAppInfo app, std::optional<QString> device,
                                        int iterations, TimeSource clock, std::optional<QString> password,
                                        BackupRandom random)
{
    // An empty password is still a password: it has 0 code points and fails here rather than
    // producing a plain backup.
    if (password && codePoints(*password) < kBackupMinPasswordCodePoints)
        fail(BackupCodecError::passwordTooShort);
    // Checked even when no password is given and the count would go unused.
    if (iterations < kBackupMinIterations || iterations > kBackupMaxIterations)
        throw std::invalid_argument("iterations: outside backup KDF range: " + std::to_string(iterations));
    const QByteArray head = documentHead(utcTimeText(clock()), app, device);
    const QByteArray salt = password ? drawBytes(random, kBackupSaltBytes) : QByteArray();

    // Files are removed from this working copy. The candidate order is fixed once, and it stays
    // valid because playlists keep their positions when they lose a file.
    BackupData::Data working = data.data();
    const QList<qsizetype> candidates = dropCandidates(working.playlists);
    qsizetype dropped = 0;
    QStringList omitted;
    std::optional<QByteArray> key;
    // Each round serialises the data, seals it if there is a password and measures the result. If
    // it is too large, one more file is dropped and the round repeats, so the loop ends with a
    // fitting file or with tooLarge.
    for (;;) {
        auto serialise = [attempt = BackupData(working)] { return QByteArray::fromStdString(attempt.toJson().dump()); };
        auto serialising = runOnPool(std::move(serialise));
        QByteArray dataText = co_await std::move(serialising);
        // This is the same limit that gunzipBackupPayload applies by default, so text that passes
        // here can be inflated again on reading. Longer text skips the key derivation and sealing
        // and goes straight to dropping a file.
        if (dataText.size() <= kBackupMaxDataTextBytes) {
            QByteArray file;
            if (!password) {
                file = head + "null,\"data\":" + dataText + '}';
            } else {
                // Derived at the first attempt that gets this far and kept for later rounds, since
                // password, salt and iterations do not change and the derivation is slow.
                if (!key) {
                    auto deriving = derivePbkdf2Key(*password, salt, iterations);
                    key = co_await std::move(deriving);
                }
                // Drawn anew in each round. The key is reused, and GCM must not encrypt two
                // different texts under the same key and nonce.
                const QByteArray nonce = drawBytes(random, kBackupNonceBytes);
                // Everything is captured by value because the work runs on a pool thread. dataText
                // may be moved from, as the next round serialises afresh.
                auto seal = [head, salt, nonce, key = *key, iterations, text = std::move(dataText)] {
                    const QByteArray sealed =
                        aesGcmEncrypt(key, nonce, gzipBackupPayload(text),
                                      backupHeaderText(kBackupFormatVersion, iterations, salt, nonce));
                    Json encryption = Json::object();
                    encryption["alg"] = kAlgorithm;
                    encryption["kdf"] = kKdf;
                    encryption["iterations"] = iterations;
                    encryption["salt"] = base64UrlEncode(salt).toStdString();
                    encryption["nonce"] = base64UrlEncode(nonce).toStdString();
                    encryption["compression"] = kCompression;
                    // Joined by hand without escaping, which works because base64url has no
                    // character that JSON must escape.
                    return head + QByteArray::fromStdString(encryption.dump()) + ",\"ciphertext\":\"" +
                           base64UrlEncode(sealed) + "\"}";
                };
                auto sealing = runOnPool(std::move(seal));
                file = co_await std::move(sealing);
            }
            // Measured on the finished file because base64 adds a third. A sealed payload of 15
            // MiB becomes exactly 20 MiB of text, so the head alone would push it over the limit.
            if (file.size() <= kBackupMaxFileBytes)
                co_return EncodedBackup{std::move(file), password.has_value(), omitted};
        }
        // Reached with no file left to drop, which includes data that never had one.
        if (dropped >= candidates.size())
            fail(BackupCodecError::tooLarge);
        const qsizetype position = candidates[dropped++];
        // Only the file goes; the playlist itself stays in the backup. Its name has to be noted
        // before the reset.
        BackupPlaylist::Data without = working.playlists[position].data();
        omitted.append(without.m3uFile->name());
        without.m3uFile.reset();
        working.playlists[position] = BackupPlaylist(std::move(without));
    }
}

BackupHeaderRead decodeBackupHeader(const QByteArray &bytes)
{
    // Comes before parsing, so the parser's input is bounded.
    if (bytes.size() > kBackupMaxFileBytes)
        fail(BackupCodecError::tooLarge);
    // The parser takes strict UTF-8 only (inside texts; anything else
    // outside them is a syntax error).
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    BackupHeaderRead read;
    try {
        read.document = jsonDecodeText(bom ? bytes.mid(3) : bytes, kBackupMaxJsonDepth);
    } catch (const std::exception &) {
        fail(BackupCodecError::notABackup);
    }
    const Json &doc = read.document;
    // A document without the expected format name is refused before its other members are looked
    // at.
    if (!doc.is_object() || textMember(doc, "format") != QLatin1String(kFormatName))
        fail(BackupCodecError::notABackup);
    const Json *version = jsonMember(doc, "version");
    if (!version || !version->is_number_integer())
        fail(BackupCodecError::notABackup);
    // The version is judged before the remaining members, so a newer file with another layout is
    // reported as tooNew. Unsigned values are compared as such: 2^63 read as a signed number would
    // turn negative and miss this check.
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() > std::uint64_t(kBackupFormatVersion)
                                      : version->get<std::int64_t>() > kBackupFormatVersion)
        fail(BackupCodecError::tooNew);
    if (version->get<std::int64_t>() < 1)
        fail(BackupCodecError::notABackup);
    read.header.version = int(version->get<std::int64_t>());
    const auto createdAt = backupDateTimeOf(jsonMember(doc, "createdAt"));
    if (!createdAt)
        fail(BackupCodecError::notABackup);
    read.header.createdAt = *createdAt;
    const Json *app = jsonMember(doc, "app");
    if (!app || !app->is_object())
        fail(BackupCodecError::notABackup);

    // An absent or null "encryption" means a plain backup; header.encrypted stays false, and salt,
    // nonce and iterations stay empty.
    if (const Json *encryption = jsonMember(doc, "encryption"); encryption && !encryption->is_null()) {
        // The presence of "ciphertext" is settled here, which lets decodeBackup dereference that
        // text without checking it again.
        if (!encryption->is_object() || textMember(*encryption, "alg") != QLatin1String(kAlgorithm) ||
            textMember(*encryption, "kdf") != QLatin1String(kKdf) ||
            textMember(*encryption, "compression") != QLatin1String(kCompression) || !textMember(doc, "ciphertext"))
            fail(BackupCodecError::badHeader);
        const Json *iterations = jsonMember(*encryption, "iterations");
        // Excludes values above INT64_MAX, which the signed read below could not represent.
        if (!iterations || !iterations->is_number_integer() ||
            (iterations->is_number_unsigned() && iterations->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
            fail(BackupCodecError::badHeader);
        const std::int64_t count = iterations->get<std::int64_t>();
        // The count comes from the file and sets how long key derivation takes, so the upper bound
        // also limits that work.
        if (count < kBackupMinIterations || count > kBackupMaxIterations)
            fail(BackupCodecError::badHeader);
        // Demands the exact decoded length, not just valid base64. A 15-byte salt is refused just
        // like a missing one.
        auto field = [&](const char *key, int size) {
            const auto text = textMember(*encryption, key);
            if (!text)
                fail(BackupCodecError::badHeader);
            try {
                QByteArray bytes = decodeHeaderBase64(*text);
                if (bytes.size() != size)
                    fail(BackupCodecError::badHeader);
                return bytes;
            } catch (const BackupBase64Error &) {
                fail(BackupCodecError::badHeader);
            }
        };
        read.salt = field("salt", kBackupSaltBytes);
        read.nonce = field("nonce", kBackupNonceBytes);
        // Set only after the checks above have passed, so an encrypted header implies that salt,
        // nonce and iterations are present. decodeBackup relies on this.
        read.header.encrypted = true;
        read.header.iterations = int(count);
    }
    // Missing or non-text details of the application are tolerated and become empty strings. A
    // null device, which the writer uses for none, stays an empty optional.
    read.header.appName = textMember(*app, "name").value_or(QString());
    read.header.appVersion = textMember(*app, "version").value_or(QString());
    read.header.appPlatform = textMember(*app, "platform").value_or(QString());
    read.header.device = textMember(doc, "device");
    return read;
}

QCoro::Task<DecodedBackup> decodeBackup(QByteArray bytes, std::optional<QString> password)
{
    auto readHeader = [bytes = std::move(bytes)] { return decodeBackupHeader(bytes); };
    auto reading = runOnPool(std::move(readHeader));
    BackupHeaderRead read = co_await std::move(reading);
    // Copied because the document is moved away below while the header is still needed for the
    // result.
    const BackupHeader header = read.header;

    if (!header.encrypted) {
        auto import = [document = std::move(read.document)] { return importOrInvalid(jsonMember(document, "data")); };
        auto importing = runOnPool(std::move(import));
        BackupDataParse parse = co_await std::move(importing);
        co_return DecodedBackup{header, std::move(parse.data), parse.skipped};
    }
    if (!password)
        fail(BackupCodecError::needsPassword);

    QByteArray clear;
    // Standard exceptions from decoding, key derivation or decryption end as one kind, so the
    // caller cannot tell a wrong password from an altered file.
    try {
        auto unpack = [text = *textMember(read.document, "ciphertext")] { return decodeHeaderBase64(text); };
        auto unpacking = runOnPool(std::move(unpack));
        const QByteArray sealed = co_await std::move(unpacking);
        // Keeps the split below from getting a negative length. The last kGcmTagBytes are the tag
        // and the rest is ciphertext, which may be empty.
        if (sealed.size() < kGcmTagBytes)
            fail(BackupCodecError::wrongPasswordOrDamaged);
        read.document = Json(); // the ciphertext text is no longer needed
        auto deriving = derivePbkdf2Key(*password, *read.salt, *header.iterations);
        const QByteArray key = co_await std::move(deriving);
        GcmSealedBox box{sealed.left(sealed.size() - kGcmTagBytes), *read.nonce, sealed.right(kGcmTagBytes)};
        // The associated data is rebuilt from the values just read, so a change to the iterations,
        // salt or nonce in the file makes opening fail.
        auto opening = aesGcmDecrypt(
            std::move(box), backupHeaderText(header.version, *header.iterations, *read.salt, *read.nonce), key);
        clear = co_await std::move(opening);
    } catch (const std::exception &) {
        fail(BackupCodecError::wrongPasswordOrDamaged);
    }
    // Placed after the try block so that tooLarge and invalidContent from readSealedData keep
    // their own kinds.
    auto readData = [clear = std::move(clear)] { return readSealedData(clear); };
    auto readingData = runOnPool(std::move(readData));
    BackupDataParse parse = co_await std::move(readingData);
    co_return DecodedBackup{header, std::move(parse.data), parse.skipped};
}

} // namespace torvel
