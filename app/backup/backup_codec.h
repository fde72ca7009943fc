#pragma once
// The backup file: one UTF-8 JSON document ("torvel-backup", version 1) that
// says when and by which application it was written and carries the data
// either in the clear ("data") or gzip-compressed and sealed with AES-256-GCM
// under a PBKDF2-HMAC-SHA256 key of a password ("ciphertext"). The codec
// works on values and bytes only; the caller supplies the clock and the
// random source. Slow steps (key derivation, JSON text, gzip, AES) run on the
// thread pool; the calling thread only builds and reads values.

#include "backup/backup_codec_error.h"
#include "backup/backup_data.h"
#include "frame/clock.h"
#include "frame/json.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace torvel {

inline constexpr qsizetype kBackupMaxFileBytes = 20 * 1024 * 1024;
inline constexpr qsizetype kBackupMaxDataTextBytes = 64 * 1024 * 1024;
inline constexpr int kBackupMinPasswordCodePoints = 6;
inline constexpr int kBackupMinIterations = 100'000;
inline constexpr int kBackupMaxIterations = 5'000'000;
inline constexpr int kBackupSaltBytes = 16;
inline constexpr int kBackupNonceBytes = 12;
inline constexpr int kBackupFormatVersion = 1;
// No backup nests deeper than a handful of levels; a document from anywhere
// that does is refused before it can cost stack.
inline constexpr int kBackupMaxJsonDepth = 64;

// A uniform random integer from 0 to bound - 1. Salts and nonces are drawn
// from it byte by byte; the caller hands in a cryptographically secure one.
using BackupRandom = std::function<int(int bound)>;

// The writing application. The name is always the product's; equality
// compares version and platform.
struct BackupAppInfo {
    QString name = QStringLiteral("Torvel Player");
    QString version = QStringLiteral("0.0.0");
    QString platform;
    bool operator==(const BackupAppInfo &o) const { return version == o.version && platform == o.platform; }
    // "BackupAppInfo()"
    QString toString() const { return QStringLiteral("BackupAppInfo()"); }
};

// What a reader learns from the document apart from the data.
struct BackupHeader {
    int version = 0;
    UtcTime createdAt{};
    QString appName;
    QString appVersion;
    QString appPlatform;
    std::optional<QString> device;
    bool encrypted = false;
    std::optional<int> iterations;
    bool operator==(const BackupHeader &) const = default;
    // "BackupHeader(version: 1, encrypted: true)"
    QString toString() const;
};
size_t qHash(const BackupHeader &header, size_t seed = 0);

struct EncodedBackup {
    QByteArray bytes;
    bool encrypted = false;
    // File names of the M3U files left out to respect the size limit, in
    // the order dropped.
    QStringList omittedM3uFiles;
    bool operator==(const EncodedBackup &) const = default;
    // "EncodedBackup(1234 bytes, encrypted: true)"
    QString toString() const;
};

struct DecodedBackup {
    BackupHeader header;
    BackupData data;
    qint64 skippedInvalid = 0;
    bool operator==(const DecodedBackup &) const = default;
    // "DecodedBackup(skippedInvalid: 0)"
    QString toString() const;
};

// The parsed document with its header; salt and nonce of an encrypted one.
struct BackupHeaderRead {
    Json document;
    BackupHeader header;
    std::optional<QByteArray> salt;
    std::optional<QByteArray> nonce;
};

// The associated data of the encryption: "torvel-backup|<version>|
// PBKDF2-HMAC-SHA256|<iterations>|<salt>|<nonce>", salt and nonce in padded
// base64url, as UTF-8 bytes.
QByteArray backupHeaderText(int version, int iterations, const QByteArray &salt, const QByteArray &nonce);

// The file of `data`. A password (an empty one included) turns encryption
// on. Throws BackupCodecException (passwordTooShort, tooLarge), or
// std::invalid_argument for an iteration count outside 100,000 to 5,000,000.
// When the file would exceed 20 MiB, M3U files are dropped, largest first,
// until it fits. The key is derived once per call.
QCoro::Task<EncodedBackup> encodeBackup(BackupData data, BackupAppInfo app, std::optional<QString> device,
                                        int iterations, TimeSource clock, std::optional<QString> password,
                                        BackupRandom random);

// Synchronous. Throws BackupCodecException (tooLarge, notABackup, tooNew,
// badHeader).
BackupHeaderRead decodeBackupHeader(const QByteArray &bytes);

// The whole backup. A password given for a plain backup is ignored. Throws
// BackupCodecException of any kind but passwordTooShort.
QCoro::Task<DecodedBackup> decodeBackup(QByteArray bytes, std::optional<QString> password);

// Gzip (RFC 1952) at deflate level 6, memory level 8, a 15-bit window and
// the default strategy; the header carries no time and no name.
QByteArray gzipBackupPayload(const QByteArray &bytes);

// The inflated bytes of a gzip stream, fed 1024 input bytes at a time;
// throws BackupCodecException(tooLarge) as soon as the output passes
// `maxOutput`, BackupCodecException(wrongPasswordOrDamaged) for a corrupt or
// cut stream.
QByteArray gunzipBackupPayload(const QByteArray &gzip, qsizetype maxOutput = kBackupMaxDataTextBytes);

} // namespace torvel
