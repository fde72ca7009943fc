/*
 * Reads a guide file as a chain of lazy byte streams: file chunks, decompression where the first
 * bytes ask for it, a check of the payload's head, then the scanner. For each element the scanner
 * asks a first callback whether to capture it and hands the captured bytes to a second, which
 * parses them into one reused XmlEvents and passes them to the pass's collector. The callbacks
 * refer to locals of the reading coroutine, so the scan has to be awaited before the collector is
 * read. Errors of the streams come out at that await.
 */
#include "guide/xmltv_reader.h"

#include "frame/http/http_inflate.h"
#include "guide/xmltv_scanner.h"

#include <QFile>

#include <exception>
#include <optional>

namespace torvel {

namespace {

// Compressed bytes handed to the decoder at a time: bounds what one step of
// a highly compressed file expands to.
constexpr qsizetype kInflateSlice = 16 * 1024;

// Feeds every chunk of the payload to the scanner until the end or until the
// scanner stops. The payload (and the file under it) is closed before an
// error goes on to the caller.
QCoro::Task<void> scan(ByteStream bytes, qint64 gunzipLimit, XmltvByteParser &parser)
{
    // The error is parked here so that the inner block ends, and the payload is destroyed, before
    // it is thrown on.
    std::exception_ptr failure;
    {
        ByteStream payload = openXmltvPayload(std::move(bytes), gunzipLimit);
        try {
            auto it = co_await payload.begin();
            while (it != payload.end()) {
                parser.feed(*it);
                // Leaves the rest of the payload unread, which lets the channel pass end early.
                if (parser.stopped())
                    break;
                co_await ++it;
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    // Reached after an early stop too, but not after an error.
    parser.finish();
}

} // namespace

GuideFileError::GuideFileError(GuideFileErrorKind kind)
    : std::runtime_error((QStringLiteral("GuideFileError(") + enumText(kind) + QLatin1Char(')')).toStdString()),
      kind_(kind)
{}

QString GuideFileError::toString() const { return QString::fromUtf8(what()); }

// A coroutine: the file is opened when the reader first awaits, so a missing file is reported
// there and not at the call. With the default chunk, 600 KiB arrive as 256, 256 and 88.
ByteStream readGuideFile(QString path, qsizetype chunk)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GuideFileError(file.exists() ? GuideFileErrorKind::unreadable : GuideFileErrorKind::missing);
    while (true) {
        QByteArray bytes = file.read(chunk);
        // An empty read means either the end or a failure; only error() tells them apart.
        if (bytes.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                throw GuideFileError(GuideFileErrorKind::unreadable);
            break;
        }
        co_yield std::move(bytes);
    }
}

ByteStream gunzipIfNeeded(ByteStream bytes, qint64 limit)
{
    QByteArray head;
    std::optional<M3uGunzip> gunzip;
    bool decided = false;
    QByteArray out;
    qint64 compressed = 0;
    qint64 decoded = 0;
    // The decoder writes into `out` through this callback, as a lambda cannot yield for the
    // coroutine around it. The bytes are yielded after each feed.
    const M3uByteSink sink = [&](QByteArrayView v) {
        out.append(v.data(), v.size());
        decoded += v.size();
    };
    auto it = co_await bytes.begin();
    for (; it != bytes.end(); co_await ++it) {
        QByteArray chunk = std::move(*it);
        // Decided once for the whole stream, on two bytes, since the first chunk may hold only
        // one. The gathered head then goes on as the chunk, so nothing is lost.
        if (!decided) {
            head.append(chunk);
            if (head.size() < 2)
                continue;
            decided = true;
            chunk = std::exchange(head, QByteArray());
            if (uchar(chunk[0]) == 0x1F && uchar(chunk[1]) == 0x8B)
                gunzip.emplace(limit);
        }
        if (!gunzip) {
            co_yield std::move(chunk);
            continue;
        }
        // A chunk of 40 KiB is fed as 16, 16 and 8 KiB. The expansion rule is checked and the
        // output handed on after each slice, so `out` never gathers a whole chunk's expansion.
        for (qsizetype at = 0; at < chunk.size(); at += kInflateSlice) {
            const qsizetype slice = std::min(kInflateSlice, chunk.size() - at);
            compressed += slice;
            gunzip->feed(QByteArrayView(chunk).sliced(at, slice), sink);
            // The same rule as for compressed replies: a file that expands
            // beyond it costs minutes of decoding for nothing.
            if (exceedsExpansionRule(decoded, compressed))
                throw M3uGzipError(M3uGzipErrorKind::tooLarge);
            if (!out.isEmpty())
                co_yield std::exchange(out, QByteArray());
        }
    }
    // Input shorter than two bytes passes through unchanged; empty input yields nothing.
    if (!decided) {
        if (!head.isEmpty())
            co_yield std::move(head);
        co_return;
    }
    // Finishing may write to the sink as well, so `out` is looked at once more.
    if (gunzip) {
        gunzip->finish(sink);
        if (!out.isEmpty())
            co_yield std::move(out);
    }
}

// The head is checked on the decompressed bytes, which is how a nested gzip stream shows up.
// Chunks are gathered until four bytes are there; later ones pass straight through.
ByteStream openXmltvPayload(ByteStream bytes, qint64 gunzipLimit)
{
    ByteStream payload = gunzipIfNeeded(std::move(bytes), gunzipLimit);
    QByteArray head;
    bool checked = false;
    auto it = co_await payload.begin();
    for (; it != payload.end(); co_await ++it) {
        if (checked) {
            co_yield std::move(*it);
            continue;
        }
        head.append(*it);
        if (head.size() < 4)
            continue;
        checked = true;
        QByteArray first = checkPayloadHead(std::exchange(head, QByteArray()));
        if (!first.isEmpty())
            co_yield std::move(first);
    }
    // A payload of one to three bytes never reached the check above and gets it here. Nothing is
    // yielded when the check leaves nothing, as with a lone byte order mark.
    if (!checked && !head.isEmpty()) {
        QByteArray first = checkPayloadHead(std::move(head));
        if (!first.isEmpty())
            co_yield std::move(first);
    }
}

QCoro::Task<QList<XmltvChannel>> readXmltvChannels(ByteStream bytes, XmltvReadLimits limits)
{
    ChannelCollector collector(limits.channels);
    XmlEvents events; // one buffer for every element of the pass
    bool sawChannel = false;
    XmltvByteParser parser(
        [&](XmltvTag tag, const std::optional<QString> &key) {
            // Programmes ahead of the first channel are skipped; the first one after a channel
            // ends the pass.
            if (tag == XmltvTag::programme)
                return sawChannel ? XmltvScanDecision::stop : XmltvScanDecision::skip;
            // Set before the id is tested, so a channel with an unusable id counts as seen too.
            sawChannel = true;
            return normaliseGuideId(key) ? XmltvScanDecision::capture : XmltvScanDecision::skip;
        },
        [&](XmltvTag, QByteArrayView element) {
            // An element that cannot be parsed is dropped and the pass goes on.
            if (parseElementEvents(element, events))
                readChannelElement(collector, events);
        });
    co_await scan(std::move(bytes), limits.decompressedBytes, parser);
    co_return collector.channels();
}

QCoro::Task<QList<XmltvChannel>> readXmltvChannels(QString path, XmltvReadLimits limits)
{
    co_return co_await readXmltvChannels(readGuideFile(std::move(path)), limits);
}

QCoro::Task<XmltvProgrammeResult> readXmltvProgrammes(ByteStream bytes, XmltvProgrammeFilter filter,
                                                      XmltvReadLimits limits)
{
    ProgrammeCollector collector(std::move(filter), limits.programmes, limits.programmeTextBytes);
    XmlEvents events; // one buffer for every element of the pass
    // Programmes come grouped by channel: the last key's answer is reused.
    std::optional<QString> lastKey;
    XmltvScanDecision lastDecision = XmltvScanDecision::skip;
    XmltvByteParser parser(
        [&](XmltvTag tag, const std::optional<QString> &key) {
            if (tag == XmltvTag::channel || !key)
                return XmltvScanDecision::skip;
            // lastKey starts empty and a missing key has already returned, so the first key always
            // gets its own decision. Key and decision must change together, or a channel would get
            // its predecessor's answer.
            if (lastKey != key) {
                const std::optional<QString> id = normaliseGuideId(key);
                lastKey = key;
                lastDecision = id && collector.allows(*id) ? XmltvScanDecision::capture : XmltvScanDecision::skip;
            }
            return lastDecision;
        },
        [&](XmltvTag, QByteArrayView element) {
            // Counted before parsing, so an unreadable element still counts as found.
            collector.found();
            if (parseElementEvents(element, events))
                readProgrammeElement(collector, events);
        });
    co_await scan(std::move(bytes), limits.decompressedBytes, parser);
    // Whether the closing tv tag was seen is known only after the scan, and is passed on as the
    // `complete` flag.
    co_return finishProgrammes(collector, parser.sawTvEnd());
}

QCoro::Task<XmltvProgrammeResult> readXmltvProgrammes(QString path, XmltvProgrammeFilter filter, XmltvReadLimits limits)
{
    co_return co_await readXmltvProgrammes(readGuideFile(std::move(path)), std::move(filter), limits);
}

} // namespace torvel
