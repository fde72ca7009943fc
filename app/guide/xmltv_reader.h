#pragma once
// The guide file reader: two passes over a plain or gzip XMLTV file, each a
// stream of chunks through the byte scanner into a collector. Pass 1 gives
// the guide channels and stops at the first programme after them; pass 2 the
// finished programmes of the wanted channels. Nothing is kept between passes.
//
//   const QList<XmltvChannel> channels = co_await readXmltvChannels(path);
//   const XmltvProgrammeResult result = co_await readXmltvProgrammes(path, filter);

#include "frame/enum_table.h"
#include "guide/xmltv_elements.h"
#include "guide/xmltv_records.h"
#include "sources/m3u_text.h"

#include <QByteArray>
#include <QCoroAsyncGenerator>
#include <QCoroTask>
#include <QString>

#include <stdexcept>

namespace torvel {

using ByteStream = QCoro::AsyncGenerator<QByteArray>;

inline constexpr qsizetype kXmltvReadChunk = 256 * 1024;

enum class GuideFileErrorKind { missing, unreadable };
TORVEL_ENUM_TABLE(GuideFileErrorKind, {missing, u"missing"}, {unreadable, u"unreadable"});

// The guide file could not be opened or read.
class GuideFileError : public std::runtime_error {
public:
    explicit GuideFileError(GuideFileErrorKind kind);
    GuideFileErrorKind kind() const { return kind_; }
    QString toString() const; // "GuideFileError(missing)"

private:
    GuideFileErrorKind kind_;
};

// A ceiling on the decompressed bytes of a gzip guide: far above any real
// guide, it only stops a compressed stream that never ends (what a pass
// holds is limited by what it keeps, below).
inline constexpr qint64 kXmltvGunzipCeiling = 64LL * 1024 * 1024 * 1024;

// What one pass reads and holds at most: decompressed bytes of a gzip file
// (more, or an expansion beyond exceedsExpansionRule of compressed replies,
// raise M3uGzipError tooLarge); guide channels, and the wanted
// programmes inside the kept window and their texts (more raise
// XmltvTooLarge). Programmes outside the window do not count.
struct XmltvReadLimits {
    qint64 decompressedBytes = kXmltvGunzipCeiling;
    qsizetype channels = kXmltvMaxChannels;
    qsizetype programmes = kXmltvMaxPendingProgrammes;
    qint64 programmeTextBytes = kXmltvMaxPendingTextBytes;
};

// The file's bytes in chunks; GuideFileError when it cannot be opened or read.
ByteStream readGuideFile(QString path, qsizetype chunk = kXmltvReadChunk);

// The input decompressed when it begins 1F 8B, else unchanged. Errors of the
// input and of the decoder (M3uGzipError) reach the reader unchanged.
ByteStream gunzipIfNeeded(ByteStream bytes, qint64 limit = kM3uGunzipLimit);

// gunzipIfNeeded, then the head check (UnsupportedContent for a nested gzip
// stream or a zip archive) and the UTF-8 byte order mark removed.
ByteStream openXmltvPayload(ByteStream bytes, qint64 gunzipLimit = kM3uGunzipLimit);

QCoro::Task<QList<XmltvChannel>> readXmltvChannels(ByteStream bytes, XmltvReadLimits limits = {});
QCoro::Task<QList<XmltvChannel>> readXmltvChannels(QString path, XmltvReadLimits limits = {});

QCoro::Task<XmltvProgrammeResult> readXmltvProgrammes(ByteStream bytes, XmltvProgrammeFilter filter,
                                                      XmltvReadLimits limits = {});
QCoro::Task<XmltvProgrammeResult> readXmltvProgrammes(QString path, XmltvProgrammeFilter filter,
                                                      XmltvReadLimits limits = {});

} // namespace torvel
