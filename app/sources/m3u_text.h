#pragma once
// Front end of the M3U reader: playlist bytes (plain or gzip) to text chunks
// and text chunks to lines. Chunk-fed: nothing holds the whole playlist.
//
//   bytes -> M3uGunzip -> head check -> encoding (detect / forced) -> text
//   text  -> M3uLineSplitter -> lines, at the line breaks the decoder noted
//            as it wrote the text

#include "frame/enum_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <QCoroAsyncGenerator>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>

#include <zlib.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace torvel {

// Character encoding of a playlist. For the reader `utf8` means detect
// (UTF-8, falling back to Windows-1256).
enum class TextEncoding { utf8, cp1256, latin1 };
TORVEL_ENUM_TABLE(TextEncoding, {utf8, u"utf8"}, {cp1256, u"cp1256"}, {latin1, u"latin1"});
inline QString toString(TextEncoding encoding) { return qualifiedEnumText(encoding); } // "TextEncoding.utf8"
inline std::optional<TextEncoding> parseTextEncoding(QStringView name) { return parseEnum<TextEncoding>(name); }

enum class UnsupportedContentKind { zip, nestedGzip };
TORVEL_ENUM_TABLE(UnsupportedContentKind, {zip, u"zip"}, {nestedGzip, u"nestedGzip"});
inline QString unsupportedContentKindName(UnsupportedContentKind kind) { return enumText(kind); }
// "UnsupportedContentKind.zip"
inline QString toString(UnsupportedContentKind kind) { return qualifiedEnumText(kind); }

// The bytes are an archive, not a playlist.
class UnsupportedContent : public std::runtime_error {
public:
    explicit UnsupportedContent(UnsupportedContentKind kind);
    UnsupportedContentKind kind() const { return kind_; }
    QString toString() const; // "UnsupportedContent(zip)"

private:
    UnsupportedContentKind kind_;
};

// The playlist looked like UTF-8 at first but is not: the caller reads it
// again with the fallback encoding.
class EncodingRestart : public std::runtime_error {
public:
    EncodingRestart();
    TextEncoding fallback() const { return TextEncoding::cp1256; }
    QString toString() const; // "EncodingRestart(fallback: cp1256)"
};

enum class M3uGzipErrorKind { corrupt, truncated, tooLarge };
TORVEL_ENUM_TABLE(M3uGzipErrorKind, {corrupt, u"corrupt"}, {truncated, u"truncated"}, {tooLarge, u"tooLarge"});
inline QString m3uGzipErrorKindName(M3uGzipErrorKind kind) { return enumText(kind); }

// A gzip playlist that cannot be decompressed, or that decompresses to more
// than the size limit.
class M3uGzipError : public std::runtime_error {
public:
    explicit M3uGzipError(M3uGzipErrorKind kind);
    M3uGzipErrorKind kind() const { return kind_; }
    QString toString() const; // "M3uGzipError(tooLarge)"

private:
    M3uGzipErrorKind kind_;
};

inline constexpr qint64 kM3uGunzipLimit = 1073741824; // decompressed bytes
inline constexpr qsizetype kM3uSniffBytes = 65536;
inline constexpr qsizetype kM3uLineLimit = 1048576; // UTF-16 code units
inline constexpr qsizetype kM3uGunzipPiece = 65536; // decompressed bytes a step
inline constexpr qsizetype kM3uNotedBreaks = 65536; // line breaks noted in one piece of text

// Strict UTF-8 test of a sniffed buffer; a sequence cut off by the end of the
// buffer is accepted. An empty buffer is UTF-8.
bool isLikelyUtf8(QByteArrayView bytes);

using M3uByteSink = std::function<void(QByteArrayView)>;

// Decompresses a byte stream whose first two bytes are 1F 8B; passes any
// other stream unchanged. Concatenated gzip members are read one after another;
// bytes after the last complete member that do not start another one end the
// input (they are counted and logged). The size limit holds over all members.
//
// Pulled piece by piece: push() hands over a chunk, next() decodes the next
// piece of it (at most kM3uGunzipPiece bytes), so the work and the memory of
// one call stay bounded however well the chunk compresses. What was decoded
// before an error is handed on before the error is thrown.
class M3uGunzip {
public:
    explicit M3uGunzip(qint64 limit = kM3uGunzipLimit);
    ~M3uGunzip();
    M3uGunzip(const M3uGunzip &) = delete;
    M3uGunzip &operator=(const M3uGunzip &) = delete;

    // The chunk must stay valid until next() has returned none.
    void push(QByteArrayView bytes);
    // The next piece of the pushed chunk, valid until the next call; none when
    // the chunk is used up. A chunk that is not gzip is handed on whole.
    std::optional<QByteArrayView> next();
    void finish(const M3uByteSink &out);

    // push, then every piece to out.
    void feed(QByteArrayView bytes, const M3uByteSink &out);

private:
    std::optional<QByteArrayView> nextUndecided();
    std::optional<QByteArrayView> nextInflated();
    bool startNextMember();
    void openMember();

    enum class Mode { undecided, plain, gzip, trailing };
    Mode mode_ = Mode::undecided;
    QByteArrayView in_; // what is left of the pushed chunk
    QByteArray head_;
    z_stream zs_{};
    bool zsInit_ = false;
    bool memberOpen_ = false;
    QByteArray magic_;   // the start of the next member, while it arrives
    qint64 ignored_ = 0; // bytes after the last member
    std::optional<M3uGzipErrorKind> fault_;
    qint64 limit_;
    qint64 produced_ = 0;
    QByteArray out_;
};

// Where the line breaks (CR and LF) of a piece of text are: the positions of
// all of them before `covered`, in order. Those from `covered` on were not
// noted and are searched for.
struct M3uLineBreaks {
    const qsizetype *at = nullptr;
    qsizetype count = 0;
    qsizetype covered = 0;
};

// The line breaks a decoder notes as it writes a piece of text, up to
// kM3uNotedBreaks of them; its memory is kept from piece to piece.
class M3uBreakNotes {
public:
    static constexpr qsizetype kAll = std::numeric_limits<qsizetype>::max();

    void restart()
    {
        end_ = at_.get();
        covered_ = kAll;
    }
    // The breaks of a block of at most 32 units at `base`: bit k of mask for
    // unit base + k.
    void add(unsigned mask, qsizetype base)
    {
        if (end_ >= limit_ && !makeRoom(base)) [[unlikely]]
            return;
        qsizetype *a = end_;
        do {
            *a++ = base + __builtin_ctz(mask);
            mask &= mask - 1;
        } while (mask);
        end_ = a;
    }
    // The text lost its first `units` units.
    void dropFront(qsizetype units);
    M3uLineBreaks breaks() const { return {at_.get(), end_ - at_.get(), covered_}; }

private:
    // False once the notes are full: the breaks from `base` on go unnoted.
    bool makeRoom(qsizetype base);

    std::unique_ptr<qsizetype[]> at_;
    qsizetype *end_ = nullptr;   // after the last break noted
    qsizetype *limit_ = nullptr; // from here on a block of 32 may not fit
    qsizetype room_ = 0;
    qsizetype covered_ = kAll;
};

class M3uTextSink {
public:
    virtual ~M3uTextSink() = default;
    // The view stays valid until the decoder calls overwriting() or is
    // destroyed.
    virtual void text(QStringView chunk) = 0;
    // The decoder is about to reuse the buffer of the text it handed on last.
    virtual void overwriting() {}
};

// Bytes to text chunks: gzip, archive rejection, byte order marks, encoding
// detection with the restart rule. Throws UnsupportedContent, EncodingRestart
// and M3uGzipError; after an error it is closed and ignores further input.
class M3uTextDecoder {
public:
    explicit M3uTextDecoder(std::optional<TextEncoding> forcedEncoding = std::nullopt);

    // Stepped form: push() hands over a chunk (valid until step() returns
    // false); each step() decodes one piece of it into the sink.
    void push(QByteArrayView bytes);
    bool step(M3uTextSink &sink);
    // push, then every step.
    void feed(QByteArrayView bytes, M3uTextSink &sink);
    void finish(M3uTextSink &sink);

    // The encoding in use, once decided.
    std::optional<TextEncoding> decidedEncoding() const;

    // The line breaks of the text handed on last, noted while it was decoded;
    // valid as long as that text.
    M3uLineBreaks lineBreaks() const { return breaks_.breaks(); }

private:
    enum class Decoder { none, utf8, cp1256, latin1 };

    void afterGunzip(QByteArrayView bytes, M3uTextSink &sink);
    void checkHead(bool atEnd);
    void afterHead(QByteArrayView bytes, M3uTextSink &sink);
    void decide(M3uTextSink &sink, bool full);
    void decodeAndEmit(QByteArrayView bytes, M3uTextSink &sink, bool testWatch);
    void emitText(qint64 replacements, M3uTextSink &sink, bool testWatch);
    template <typename Fn>
    void guarded(Fn &&fn);

    std::optional<TextEncoding> forced_;
    M3uGunzip gunzip_;
    QByteArray head_;
    bool headDone_ = false;
    QByteArray sniff_;
    bool decided_ = false;
    bool decidedOnFull_ = false;
    Decoder decoder_ = Decoder::none;
    QByteArray utf8Carry_; // an incomplete sequence at the end of the last chunk
    QString text_;         // decoded text of the current chunk, reused
    M3uBreakNotes breaks_; // the line breaks of text_
    bool firstText_ = true;
    bool watch_ = false;
    qint64 chars_ = 0;
    qint64 replacements_ = 0;
    bool closed_ = false;
};

// Text chunks to lines. A line ends at LF, CR or CR LF (also across chunks);
// a line longer than kM3uLineLimit code units is dropped whole. The lines of
// a chunk are read one at a time: start() takes the chunk, each nextLine()
// gives its next line (valid until the next call) until the chunk is used up;
// its unfinished end waits for the next chunk. The chunk must stay valid
// while its lines are read.
class M3uLineSplitter {
public:
    // The line breaks are searched for as the lines are read.
    void start(QStringView text) { start(text, M3uLineBreaks{}); }
    // With the breaks the decoder noted in the text; they must stay valid as
    // long as the text.
    void start(QStringView text, const M3uLineBreaks &breaks);
    bool nextLine(QStringView &line);
    // The last line, when the text ended without a line break.
    bool finishLine(QStringView &line);

private:
    // Every case the inline part leaves: breaks to search for, a CR at the
    // end of the text, lines held over from the text before or overlong.
    bool nextLineSlow(QStringView &line);
    qsizetype nextBreak();
    qsizetype endOfBreak(qsizetype i);
    void appendPartial(QStringView part);

    const char16_t *d_ = nullptr;
    qsizetype n_ = 0;
    qsizetype pos_ = 0;
    const qsizetype *breaks_ = nullptr;
    qsizetype breakCount_ = 0;
    qsizetype breakNext_ = 0;
    qsizetype covered_ = 0;
    QString pending_;
    // pendingOut_, overlong_ or pending_ not empty: the next line needs more
    // than a view into the text.
    bool held_ = false;
    bool pendingOut_ = false; // pending_ was handed out as a line
    bool overlong_ = false;
    bool pendingCR_ = false;
};

// The decoder as an asynchronous stream: nothing is read until the result is
// iterated; destroying the result stops reading the byte source.
QCoro::AsyncGenerator<QString> decodeM3uText(QCoro::AsyncGenerator<QByteArray> bytes,
                                             std::optional<TextEncoding> forcedEncoding);

// ---- inline ---------------------------------------------------------------

// Position of the next CR or LF at or after `from`, or n.
inline qsizetype findLineBreak(const char16_t *d, qsizetype from, qsizetype n)
{
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen units at a time as bytes: a unit above 0xFF packs to 0 or 0xFF,
    // never to a line break.
    const __m128i lf8 = _mm_set1_epi8('\n');
    const __m128i cr8 = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 8)));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, lf8), _mm_cmpeq_epi8(b, cr8)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
    const __m128i lf = _mm_set1_epi16('\n');
    const __m128i cr = _mm_set1_epi16('\r');
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (mask)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    while (i < n && d[i] != u'\n' && d[i] != u'\r')
        ++i;
    return i;
}

inline void M3uLineSplitter::start(QStringView text, const M3uLineBreaks &breaks)
{
    d_ = text.utf16();
    n_ = text.size();
    pos_ = 0;
    breaks_ = breaks.at;
    breakCount_ = breaks.count;
    breakNext_ = 0;
    covered_ = breaks.covered;
    if (pendingCR_) {
        pendingCR_ = false;
        if (n_ > 0 && d_[0] == u'\n') {
            pos_ = 1;
            if (breakCount_ > 0 && breaks_[0] == 0)
                breakNext_ = 1;
        }
    }
}

// Most lines: the next noted break ends a line of the text that is not too
// long, with no CR at the end of the text.
inline bool M3uLineSplitter::nextLine(QStringView &line)
{
    if (!held_ && breakNext_ < breakCount_) {
        const qsizetype from = pos_;
        const qsizetype i = breaks_[breakNext_];
        const qsizetype len = i - from;
        if (len <= kM3uLineLimit) {
            if (d_[i] == u'\n') {
                ++breakNext_;
                pos_ = i + 1;
                line = QStringView(d_ + from, len);
                return true;
            }
            // Past the LF of a CR LF and its note; where the notes end at the
            // CR, past their end, which reads the same.
            if (i + 1 < n_) {
                const bool crLf = d_[i + 1] == u'\n';
                breakNext_ += 1 + crLf;
                pos_ = i + 1 + crLf;
                line = QStringView(d_ + from, len);
                return true;
            }
        }
    }
    return nextLineSlow(line);
}

inline bool M3uLineSplitter::finishLine(QStringView &line)
{
    if (pendingOut_) {
        pendingOut_ = false;
        pending_.clear();
    }
    const bool last = !overlong_ && !pending_.isEmpty();
    overlong_ = false;
    pendingCR_ = false;
    d_ = nullptr;
    n_ = pos_ = 0;
    breaks_ = nullptr;
    breakCount_ = breakNext_ = covered_ = 0;
    pendingOut_ = last;
    held_ = last;
    if (last)
        line = pending_;
    return last;
}

} // namespace torvel
