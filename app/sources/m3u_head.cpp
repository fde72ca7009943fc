/*
 * Decides from the first characters of a byte stream whether it is an M3U playlist, and pulls the
 * guide links out of a header line. The sniffing coroutine decodes the bytes chunk by chunk,
 * gathers the text and passes each chunk to a scanner, whose state ends the loop once the marker's
 * line is complete. The link look-up works apart from it, on text already in hand, and leaves the
 * parsing to M3uParser.
 */
#include "sources/m3u_head.h"

#include "sources/cancellable_byte_reader.h"
#include "sources/m3u_parser.h"
#include "sources/m3u_text.h"

namespace torvel {

namespace {

const QString kMarker = QStringLiteral("#extm3u");
constexpr qsizetype kCarry = 6; // marker length − 1

// Tracks the marker across chunks and whether its line has ended.
struct MarkerScan {
    QString carry;
    bool found = false;
    bool lineComplete = false;

    void add(const QString &chunk)
    {
        if (found) {
            lineComplete = chunk.contains(u'\n');
            return;
        }
        const QString text = (carry + chunk).toLower();
        const qsizetype at = text.indexOf(kMarker);
        if (at < 0) {
            // Keeps enough for a marker cut by a chunk border: after "#EXT", the chunk "M3U\n" is
            // searched as "#extm3u\n" and matches at 0.
            carry = text.size() <= kCarry ? text : text.right(kCarry);
            return;
        }
        found = true;
        lineComplete = text.indexOf(u'\n', at + kMarker.size()) >= 0;
    }
};

} // namespace

bool M3uHeadCheck::contentRejected() const
{
    if (!error)
        return false;
    // An exception_ptr does not show its type, so it is thrown again for the handlers to sort.
    try {
        std::rethrow_exception(error);
    } catch (const UnsupportedContent &) {
        return true;
    } catch (const EncodingRestart &) {
        return true;
    } catch (...) {
        return false;
    }
}

QCoro::Task<M3uHeadCheck> sniffM3uHead(QCoro::AsyncGenerator<QByteArray> bytes, CancelToken cancel,
                                       std::function<void()> stop)
{
    StopOnce stopOnce(std::move(stop));
    M3uHeadCheck result;
    MarkerScan scan;
    QString head;
    qint64 read = 0;
    std::exception_ptr failure;
    {
        auto text = decodeM3uText(std::move(bytes), std::nullopt);
        try {
            auto it = co_await text.begin();
            while (it != text.end()) {
                if (cancel.isCancelled()) {
                    stopOnce();
                    result.cancelled = true;
                    break;
                }
                const QString &chunk = *it;
                head += chunk;
                read += chunk.size();
                scan.add(chunk);
                // Checked after a whole chunk is added, so the head may run past the limit.
                if (scan.lineComplete || read >= kM3uHeadLimit) {
                    stopOnce();
                    break;
                }
                co_await ++it;
            }
        } catch (...) {
            stopOnce();
            if (cancel.isCancelled())
                result.cancelled = true;
            else
                failure = std::current_exception();
        }
    } // the text stream ends here
    // A late cancel wins even over a marker already found.
    if (result.cancelled || cancel.isCancelled()) {
        result.cancelled = true;
        co_return result;
    }
    // With the marker found, a later failure is dropped; after text without one, the result is
    // just "not a playlist".
    if (scan.found) {
        result.isPlaylist = true;
        result.head = std::move(head);
    } else if (read == 0 && failure) {
        result.readFailed = true;
        result.error = failure;
    }
    co_return result;
}

QStringList headerEpgUrlsOf(const QString &text)
{
    try {
        // The header is the marker's line, wherever the marker stands.
        const qsizetype at = text.indexOf(kMarker, 0, Qt::CaseInsensitive);
        M3uParser parser;
        std::vector<M3uEntry> ignored;
        // Without a marker the whole text is parsed.
        parser.feed(QStringView(text).mid(at < 0 ? 0 : at).toUtf8(), ignored);
        parser.finish(ignored);
        if (const auto &header = parser.header())
            return header->epgUrls;
    } catch (...) {}
    return {};
}

} // namespace torvel
