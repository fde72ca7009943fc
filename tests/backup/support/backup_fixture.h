#pragma once
// Backup values for the tests: a data set holding every field (non-ASCII
// names, a text M3U file led by a byte-order mark, a binary one), a seeded
// random source, a fixed clock, and the document of a file as JSON.

#include "backup/backup_codec.h"
#include "backup/backup_data.h"
#include "backup/backup_result.h"
#include "backup/backup_service.h"

#include <QByteArray>
#include <QString>

#include <ostream>
#include <random>

namespace torvel {
// Failures print the text forms, never megabytes of bytes.
inline void PrintTo(const BackupData &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(const DecodedBackup &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(const EncodedBackup &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(const BackupPlaylist &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(const BackupHeader &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(BackupCodecError e, std::ostream *os) { *os << enumText(e).toStdString(); }
inline void PrintTo(const BackupFailure &v, std::ostream *os) { *os << v.toString().toStdString(); }
inline void PrintTo(const BackupWarning &v, std::ostream *os)
{
    *os << v.toString().toStdString() << " " << v.name.value_or(QStringLiteral("-")).toStdString();
}
} // namespace torvel

namespace torvel::test {

// 2025-01-31T18:04:05.123Z and the same instant with microseconds 456.
inline constexpr UtcTime kBackupMillisTime = utcFromMicros(1'738'346'645'123'000LL);
inline constexpr UtcTime kBackupMicrosTime = utcFromMicros(1'738'346'645'123'456LL);

inline TimeSource fixedClock(UtcTime t)
{
    return [t] { return t; };
}

// Deterministic bytes for salts and nonces.
inline BackupRandom seededRandom(unsigned seed)
{
    auto engine = std::make_shared<std::mt19937>(seed);
    return [engine](int bound) { return int((*engine)() % unsigned(bound)); };
}

inline BackupAppInfo testAppInfo()
{
    BackupAppInfo app;
    app.version = QStringLiteral("1.4.2");
    app.platform = QStringLiteral("linux");
    return app;
}

// Bytes that are not UTF-8 (every byte value, twice).
QByteArray binaryM3uBytes();
// A UTF-8 playlist text starting with EF BB BF, with Arabic and French names.
QByteArray bomM3uBytes();

// Three playlists (Xtream with every optional field set, an M3U link, an M3U
// file with the BOM-led text file), a fourth with the binary file, guide
// sources, favorites, history (microsecond times included), parental
// control with locks and non-default settings.
BackupData fullBackupData();

// `count` playlists of kind M3U file, the i-th carrying `sizes[i]` bytes of
// plain text in a file named "list<i>.m3u".
BackupData m3uFilesData(const QList<qsizetype> &sizes);

// The document of a file, and a file from a document (compact JSON).
Json documentOf(const QByteArray &file);
QByteArray fileOf(const Json &document);

// A file of an encrypted backup whose sealed payload is `payload` (taken
// as the gzip stream, sealed under the key of `password` at 100,000
// iterations): lets tests hand the reader streams the writer never makes.
QByteArray sealedFileWithPayload(const QByteArray &payload, const QString &password);

// The contents of tests/backup/data/<name>.
QByteArray backupTestData(const QString &name);

} // namespace torvel::test
