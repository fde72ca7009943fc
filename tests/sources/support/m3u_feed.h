#pragma once
// Test helpers for the M3U reader: run a parse over bytes in chunks of a given
// size, gzip bytes, and print entries for comparison.

#include "sources/m3u_parser.h"

#include "frame/support/qt_printers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QCoroAsyncGenerator>

#include <optional>
#include <vector>

namespace torvel::test {

struct M3uRun {
    std::vector<M3uEntry> entries;
    std::optional<M3uHeader> header;
    std::optional<M3uParseSummary> summary;
    QString error; // what() of the error that ended the parse, empty when none
};

// Feeds `bytes` in chunks of `chunk` bytes (0: all at once).
M3uRun parseM3u(const QByteArray &bytes, qsizetype chunk = 0, const M3uParseOptions &options = {});

// Feeds `bytes` in chunks of random sizes (1 byte to 64 KiB) drawn from `seed`.
M3uRun parseM3uRandomly(const QByteArray &bytes, unsigned seed, const M3uParseOptions &options = {});

// Entries as text, with every "u:" digest shown as "u:*".
QStringList entryTexts(const std::vector<M3uEntry> &entries);

QByteArray gzipBytes(const QByteArray &plain);
// Gzip bytes with a wrong check value: every byte decodes, then the check fails.
QByteArray damagedTrailer(QByteArray gzip);

// Bytes of a text in Windows-1256 (Arabic letters and ASCII only).
QByteArray cp1256Bytes(const QString &text);

// A byte source that yields `bytes` in chunks of `chunk` bytes.
QCoro::AsyncGenerator<QByteArray> byteChunks(QByteArray bytes, qsizetype chunk);

} // namespace torvel::test
