/*
 * Turns the bytes of a playlist into text and the text into lines, a chunk at a time. Bytes pass
 * through the gunzip stage, a check of the first four bytes and, when no encoding is forced, a
 * buffer on which the encoding is decided; each decoded piece then goes to a sink with its line
 * break positions noted. The stages share reused buffers, so a piece must be used up before the
 * next step. Push a chunk, step until nothing is left, and finish once after the last chunk. The
 * coroutine at the end drives this order.
 */
#include "sources/m3u_text.h"

#include "frame/async/ready_step.h"
#include "frame/log.h"
#include "frame/text_scan.h"

#include <QList>

#include <cstring>

namespace torvel {

namespace {

// Windows-1256, bytes 80-FF.
constexpr char16_t kCp1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152,
    0x0686, 0x0698, 0x0688, 0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122,
    0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA, 0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F, 0x06C1,
    0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D,
    0x062E, 0x062F, 0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639,
    0x063A, 0x0640, 0x0641, 0x0642, 0x0643, 0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF, 0x064B, 0x064C, 0x064D, 0x064E, 0x00F4,
    0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// The line breaks of bytes in an encoding of one unit a byte, where LF and CR
// are the bytes 0A and 0D.
void noteByteBreaks(QByteArrayView bytes, M3uBreakNotes &notes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        // The mask must not be 0 when it is passed on: add() takes the lowest set bit before it
        // tests whether one is left.
        if (const unsigned mask =
                unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
            notes.add(mask, i);
    }
#endif
    // The last n % 16 bytes, or all of them without SSE2; a single byte is a block of one, hence
    // mask 1.
    for (; i < n; ++i) {
        if (p[i] == '\n' || p[i] == '\r')
            notes.add(1, i);
    }
}

// Each byte becomes exactly one code unit, so a byte offset is also a position in the text and the
// breaks can be noted from the bytes.
void decodeCp1256(QByteArrayView bytes, QString &out, M3uBreakNotes &notes)
{
    out.resize(bytes.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = p[i] < 0x80 ? char16_t(p[i]) : kCp1256High[p[i] - 0x80];
    noteByteBreaks(bytes, notes);
}

// Maps each byte to the code point of the same value. The cast to uchar matters where char is
// signed: without it E9 would be sign-extended to FFE9 instead of 00E9.
void decodeLatin1(QByteArrayView bytes, QString &out, M3uBreakNotes &notes)
{
    out.resize(bytes.size());
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        o[i] = uchar(bytes[i]);
    noteByteBreaks(bytes, notes);
}

// Sequence limits of a UTF-8 lead byte: number of continuation bytes and the
// range of the first one; need 0 for an invalid lead.
struct Lead {
    // Continuation bytes after the lead, 1 to 3, so the whole sequence is need + 1 bytes long.
    int need;
    unsigned char lo, hi;
};

// The narrowed ranges keep out what plain bit patterns would let through: C0, C1, E0 followed by
// less than A0 and F0 followed by less than 90 are overlong forms, ED followed by more than 9F
// would be a surrogate, and F4 followed by more than 8F, or a lead from F5 on, lies beyond
// U+10FFFF.
inline Lead leadOf(unsigned char b)
{
    if (b >= 0xC2 && b <= 0xDF)
        return {1, 0x80, 0xBF};
    if (b >= 0xE0 && b <= 0xEF)
        return {2, b == 0xE0 ? (unsigned char)0xA0 : (unsigned char)0x80,
                b == 0xED ? (unsigned char)0x9F : (unsigned char)0xBF};
    if (b >= 0xF0 && b <= 0xF4)
        return {3, b == 0xF0 ? (unsigned char)0x90 : (unsigned char)0x80,
                b == 0xF4 ? (unsigned char)0x8F : (unsigned char)0xBF};
    return {0, 0, 0};
}

// UTF-8 with replacement: every maximal malformed subpart becomes U+FFFD. A
// valid but incomplete sequence at the end is left in `carry` (unless atEnd).
// Counts the U+FFFD units written. Writes into `out`, reusing its buffer, and
// notes the line breaks written in `notes`.
void decodeUtf8(QByteArrayView bytes, QByteArray &carry, bool atEnd, qint64 &replacements, QString &out,
                M3uBreakNotes &notes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const unsigned char *const end = s + bytes.size();
    // Enough room in every case: one to three bytes give one unit, four give two, and a malformed
    // part of at least one byte gives one U+FFFD.
    out.resize(bytes.size());
    char16_t *const first = reinterpret_cast<char16_t *>(out.data());
    char16_t *o = first;
    // `bytes` must not be a view of `carry`, as it would be lost here; the callers move the carry
    // out before they decode it.
    carry.clear();
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
#endif
    while (s < end) {
        // ASCII run, the line breaks in it noted on the way.
#if defined(__SSE2__)
        // Sixteen bytes at a time. Each block is widened whole; where it
        // holds a byte from 0x80 on, only the units before that byte count
        // (those after it are written again or cut off at the end). The text
        // is never longer than the bytes, so the block fits.
        for (qsizetype blocks = (end - s) / 16; blocks > 0; --blocks) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 8), _mm_unpackhi_epi8(v, zero));
            const unsigned high = unsigned(_mm_movemask_epi8(v));
            unsigned breaks = unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
            if (high | breaks) {
                if (high) {
                    // With the first high byte at index 5, ascii is 5 and the break mask is cut to
                    // bits 0 to 4. Breaks behind that byte must not be noted yet, since their
                    // position in the text is not known until the sequence is decoded.
                    const unsigned ascii = __builtin_ctz(high);
                    breaks &= (1u << ascii) - 1;
                    if (breaks)
                        notes.add(breaks, o - first);
                    s += ascii;
                    o += ascii;
                    // Leaves the block loop with s on the high byte, which the code below decodes;
                    // the outer loop then comes back to blocks.
                    break;
                }
                notes.add(breaks, o - first);
            }
            s += 16;
            o += 16;
        }
#else
        // Eight bytes at a time while they hold neither a byte from 0x80 on
        // nor a line break.
        constexpr quint64 ones = 0x0101010101010101ULL;
        constexpr quint64 highs = 0x8080808080808080ULL;
        // Tells whether a byte of w equals the repeated byte of the pattern: the xor turns such a
        // byte into 0, and only a word holding a zero byte leaves a top bit set in the expression.
        const auto hasByte = [](quint64 w, quint64 pattern) {
            const quint64 x = w ^ pattern;
            return ((x - ones) & ~x & highs) != 0;
        };
        while (end - s >= 8) {
            quint64 w;
            std::memcpy(&w, s, 8);
            // A word with a line break is left to the single-byte path below, which notes the
            // position.
            if ((w & highs) || hasByte(w, ones * '\n') || hasByte(w, ones * '\r'))
                break;
            for (int k = 0; k < 8; ++k)
                o[k] = s[k];
            s += 8;
            o += 8;
        }
#endif
        // The blocks may have used up the bytes exactly; *s must not be read then.
        if (s == end)
            break;
        const unsigned char b = *s;
        if (b < 0x80) {
            if (b == '\n' || b == '\r')
                notes.add(1, o - first);
            *o++ = b;
            ++s;
            continue;
        }
        // Two bytes, most letters outside ASCII, before the general walk.
        if (b >= 0xC2 && b <= 0xDF && end - s >= 2 && (s[1] & 0xC0) == 0x80) {
            *o++ = char16_t((b & 0x1F) << 6 | (s[1] & 0x3F));
            s += 2;
            continue;
        }
        const Lead lead = leadOf(b);
        // A stray continuation byte or an impossible lead is replaced alone, and decoding goes on
        // at the byte after it.
        if (lead.need == 0) {
            *o++ = text::kReplacementCharacter;
            ++replacements;
            ++s;
            continue;
        }
        // Walk the sequence.
        qsizetype k = 1;
        bool bad = false;
        while (k <= lead.need) {
            // Tested before s[k] is read. Leaving here with k <= need and bad still false is what
            // marks a sequence as cut off.
            if (k >= end - s)
                break;
            const unsigned char c = s[k];
            const bool ok = k == 1 ? (c >= lead.lo && c <= lead.hi) : ((c & 0xC0) == 0x80);
            if (!ok) {
                bad = true;
                break;
            }
            ++k;
        }
        // For E2 82 41 the walk stops at k = 2: E2 82 becomes one U+FFFD and 41 is then read as
        // "A". As k is at least 1, the loop always moves on.
        if (bad) {
            *o++ = text::kReplacementCharacter;
            ++replacements;
            s += k; // the valid prefix; the offending byte starts over
            continue;
        }
        if (k <= lead.need) { // cut off by the end of the bytes
            if (atEnd) {
                *o++ = text::kReplacementCharacter;
                ++replacements;
            } else {
                // At most three bytes, all valid so far. The caller puts them in front of the next
                // chunk, so a character split between chunks decodes as if it had arrived whole.
                carry = QByteArray(reinterpret_cast<const char *>(s), end - s);
            }
            break;
        }
        // The shifted mask keeps the payload bits of the lead: 1F, 0F or 07 for one, two or three
        // continuation bytes.
        char32_t cp = b & (0x3F >> lead.need);
        for (int m = 1; m <= lead.need; ++m)
            cp = (cp << 6) | (s[m] & 0x3F);
        // Above U+FFFF a surrogate pair is needed: F0 9F 98 80 is 1F600, less 10000 is F600, which
        // gives D83D and DE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            // A U+FFFD that stood in the input as EF BF BD counts as well, so it weighs in the
            // restart rule like a malformed sequence.
            if (cp == text::kReplacementCharacter)
                ++replacements;
            *o++ = char16_t(cp);
        }
        s += lead.need + 1;
    }
    // Cuts off the unused room, including units a widened block wrote behind its first high byte.
    out.truncate(o - first);
}

} // namespace

UnsupportedContent::UnsupportedContent(UnsupportedContentKind kind)
    : std::runtime_error(("UnsupportedContent(" + unsupportedContentKindName(kind) + ")").toStdString()), kind_(kind)
{}

QString UnsupportedContent::toString() const { return QString::fromUtf8(what()); }

EncodingRestart::EncodingRestart() : std::runtime_error("EncodingRestart(fallback: cp1256)") {}

QString EncodingRestart::toString() const { return QString::fromUtf8(what()); }

M3uGzipError::M3uGzipError(M3uGzipErrorKind kind)
    : std::runtime_error(("M3uGzipError(" + m3uGzipErrorKindName(kind) + ")").toStdString()), kind_(kind)
{}

QString M3uGzipError::toString() const { return QString::fromUtf8(what()); }

// Uses the same lead table as decodeUtf8, but stops with false at the first malformed sequence
// instead of replacing it.
bool isLikelyUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Skips eight ASCII bytes at a time; a word with any top bit set is gone through byte by
        // byte below.
        while (i + 8 <= n) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ULL)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        const Lead lead = leadOf(b);
        if (lead.need == 0)
            return false;
        for (int k = 1; k <= lead.need; ++k) {
            // Everything before this sequence was valid, and so are its bytes that are present;
            // the rest may be in the next chunk.
            if (i + k >= n)
                return true; // cut off by the end of the buffer
            const unsigned char c = p[i + k];
            const bool ok = k == 1 ? (c >= lead.lo && c <= lead.hi) : ((c & 0xC0) == 0x80);
            if (!ok)
                return false;
        }
        i += lead.need + 1;
    }
    return true;
}

// ---- gzip -------------------------------------------------------------------

M3uGunzip::M3uGunzip(qint64 limit) : limit_(limit) {}

M3uGunzip::~M3uGunzip()
{
    // inflateEnd may only follow a successful inflateInit2; a plain stream never gets that far.
    if (zsInit_)
        inflateEnd(&zs_);
}

// Replaces whatever is left of the previous chunk, so next() has to be called until it returns
// none before another push.
void M3uGunzip::push(QByteArrayView bytes) { in_ = bytes; }

void M3uGunzip::feed(QByteArrayView bytes, const M3uByteSink &out)
{
    push(bytes);
    while (const std::optional<QByteArrayView> piece = next())
        out(*piece);
}

std::optional<QByteArrayView> M3uGunzip::next()
{
    // A fault found together with decoded bytes is thrown here, one call after those bytes were
    // returned. It stays set, so later calls throw again.
    if (fault_)
        throw M3uGzipError(*fault_);
    switch (mode_) {
    case Mode::undecided: return nextUndecided();
    case Mode::plain:
        if (in_.isEmpty())
            return std::nullopt;
        // Emptying in_ makes the following call return none. Plain input is not copied and does
        // not count against the size limit.
        return std::exchange(in_, {});
    case Mode::gzip: return nextInflated();
    case Mode::trailing: ignored_ += std::exchange(in_, {}).size(); return std::nullopt;
    }
    return std::nullopt;
}

// The first two bytes decide.
std::optional<QByteArrayView> M3uGunzip::nextUndecided()
{
    // The two bytes may come in separate chunks, so head_ keeps the first one until the second
    // arrives.
    const qsizetype take = std::min<qsizetype>(2 - head_.size(), in_.size());
    head_.append(in_.first(take));
    in_ = in_.sliced(take);
    if (head_.size() < 2)
        return std::nullopt;
    if (uchar(head_[0]) == 0x1F && uchar(head_[1]) == 0x8B) {
        mode_ = Mode::gzip;
        magic_ = std::exchange(head_, {});
        openMember();
        return nextInflated();
    }
    mode_ = Mode::plain;
    // The two bytes are handed on from out_, which outlives this call; the rest of the chunk
    // follows with the next call, now in plain mode.
    out_ = std::exchange(head_, {});
    return QByteArrayView(out_);
}

// Starts inflating a member whose two magic bytes are in magic_.
void M3uGunzip::openMember()
{
    if (!zsInit_) {
        // Adding 16 to the window bits makes zlib expect a gzip header and check the trailer's
        // checksum and length.
        if (inflateInit2(&zs_, 16 + MAX_WBITS) != Z_OK)
            throw M3uGzipError(M3uGzipErrorKind::corrupt);
        zsInit_ = true;
        out_.resize(kM3uGunzipPiece);
    } else if (inflateReset(&zs_) != Z_OK) {
        throw M3uGzipError(M3uGzipErrorKind::corrupt);
    }
    memberOpen_ = true;
    // The magic bytes were already taken from in_, possibly from an earlier chunk, so zlib gets
    // them from magic_ before it goes on with the chunk.
    zs_.next_in = reinterpret_cast<Bytef *>(magic_.data());
    zs_.avail_in = uInt(magic_.size());
    zs_.next_out = reinterpret_cast<Bytef *>(out_.data());
    zs_.avail_out = uInt(out_.size());
    if (inflate(&zs_, Z_NO_FLUSH) != Z_OK) // two header bytes: consumed, nothing out
        throw M3uGzipError(M3uGzipErrorKind::corrupt);
    magic_.clear();
}

// Between members: another one starts with 1F 8B (the two bytes may arrive in
// different chunks). Anything else ends the input; those bytes are ignored.
bool M3uGunzip::startNextMember()
{
    while (magic_.size() < 2 && !in_.isEmpty()) {
        // The byte that does not fit is still in in_ and is counted with it. After 1F, a byte 00
        // with nine more behind it makes 11 ignored bytes: one from magic_ and ten from in_.
        if (uchar(in_.front()) != (magic_.isEmpty() ? 0x1F : 0x8B)) {
            mode_ = Mode::trailing;
            ignored_ += magic_.size() + std::exchange(in_, {}).size();
            magic_.clear();
            return false;
        }
        magic_.append(in_.front());
        in_ = in_.sliced(1);
    }
    // The chunk ended too early to tell; a lone 1F stays in magic_ for the next chunk.
    if (magic_.size() < 2)
        return false;
    openMember();
    return true;
}

// Inflate calls until one produces output or the chunk is used up.
std::optional<QByteArrayView> M3uGunzip::nextInflated()
{
    while (true) {
        if (!memberOpen_ && !startNextMember())
            return std::nullopt;
        // zlib declares its input pointer without const, but inflate only reads through it.
        zs_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in_.data()));
        zs_.avail_in = uInt(in_.size());
        zs_.next_out = reinterpret_cast<Bytef *>(out_.data());
        zs_.avail_out = uInt(out_.size());
        const int rc = inflate(&zs_, Z_NO_FLUSH);
        // avail_in is what zlib did not consume; the rest of the chunk starts there, and at the
        // end of a member that is where the next one may begin.
        in_ = in_.sliced(in_.size() - qsizetype(zs_.avail_in));
        qsizetype produced = out_.size() - qsizetype(zs_.avail_out);
        // Z_BUF_ERROR only means that no progress was possible, here for want of input, and is not
        // a fault.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            fault_ = M3uGzipErrorKind::corrupt;
        // Compared by subtraction, so that the sum cannot overflow. With a limit of 100 and 90
        // bytes already produced, a piece of 30 is cut to 10; those are returned and the next call
        // throws tooLarge.
        if (produced > limit_ - produced_) {
            produced = qsizetype(limit_ - produced_);
            fault_ = M3uGzipErrorKind::tooLarge;
        }
        produced_ += produced;
        if (rc == Z_STREAM_END)
            memberOpen_ = false;
        // What was decoded before a fault is handed on first, so that the
        // result does not depend on how the input was cut into chunks.
        if (produced > 0)
            return QByteArrayView(out_.constData(), produced);
        if (fault_)
            throw M3uGzipError(*fault_);
        // With the input used up and a member still open, the loop runs once more, as zlib may
        // hold back output; the Z_BUF_ERROR that follows ends it. After a closed member with input
        // left, it goes on to the next member.
        if (rc == Z_BUF_ERROR || (in_.isEmpty() && !memberOpen_))
            return std::nullopt;
    }
}

void M3uGunzip::finish(const M3uByteSink &out)
{
    // Fewer than two bytes came in all, so they cannot be gzip and are passed on as they are.
    if (mode_ == Mode::undecided) {
        mode_ = Mode::plain;
        if (!head_.isEmpty())
            out(std::exchange(head_, {}));
        return;
    }
    if (mode_ == Mode::plain)
        return;
    // The input ended before the trailer of the current member was read.
    if (memberOpen_)
        throw M3uGzipError(M3uGzipErrorKind::truncated);
    // A lone 1F after the last member never became a header and counts as ignored too.
    ignored_ += magic_.size();
    if (ignored_ > 0)
        logLine(QStringLiteral("M3U gzip: %1 bytes after the last member ignored").arg(ignored_));
}

// ---- text decoder -------------------------------------------------------------

bool M3uBreakNotes::makeRoom(qsizetype base)
{
    // Once a block was turned away, later ones must be too: the notes are only usable if they hold
    // all breaks before covered_, without gaps.
    if (covered_ != kAll)
        return false;
    if (room_ >= kM3uNotedBreaks) {
        // Blocks arrive in rising order, so everything before this base has been noted, and
        // readers search from here on.
        covered_ = base;
        return false;
    }
    const qsizetype count = end_ - at_.get();
    // Room grows from 1024 by doubling up to kM3uNotedBreaks, which keeps the cost of copying low
    // and small texts cheap.
    room_ = std::min(std::max<qsizetype>(2 * room_, 1024), kM3uNotedBreaks);
    auto at = std::make_unique_for_overwrite<qsizetype[]>(room_);
    std::copy_n(at_.get(), count, at.get());
    at_ = std::move(at);
    end_ = at_.get() + count;
    // Below this mark at least 32 places are free: with room for 1024, at most 992 are in use.
    limit_ = at_.get() + room_ - 31;
    return true;
}

// Called when a byte order mark is cut off. That unit is no line break, so no position becomes
// negative.
void M3uBreakNotes::dropFront(qsizetype units)
{
    for (qsizetype *a = at_.get(); a != end_; ++a)
        *a -= units;
    // kAll is a marker for "nothing left out" and must not be shifted.
    if (covered_ != kAll)
        covered_ = std::max<qsizetype>(covered_ - units, 0);
}

M3uTextDecoder::M3uTextDecoder(std::optional<TextEncoding> forcedEncoding) : forced_(forcedEncoding)
{
    // A forced encoding skips the sniff buffer and leaves watch_ false, so EncodingRestart is
    // never thrown for it.
    if (forced_) {
        decided_ = true;
        switch (*forced_) {
        case TextEncoding::utf8: decoder_ = Decoder::utf8; break;
        case TextEncoding::cp1256: decoder_ = Decoder::cp1256; break;
        case TextEncoding::latin1: decoder_ = Decoder::latin1; break;
        }
    }
}

std::optional<TextEncoding> M3uTextDecoder::decidedEncoding() const
{
    switch (decoder_) {
    case Decoder::utf8: return TextEncoding::utf8;
    case Decoder::cp1256: return TextEncoding::cp1256;
    case Decoder::latin1: return TextEncoding::latin1;
    case Decoder::none: break;
    }
    return std::nullopt;
}

template <typename Fn>
void M3uTextDecoder::guarded(Fn &&fn)
{
    // After an error or after finish() every call ends here without effect, which keeps
    // half-updated state from being used.
    if (closed_)
        return;
    try {
        fn();
    } catch (...) {
        closed_ = true;
        throw;
    }
}

void M3uTextDecoder::push(QByteArrayView bytes)
{
    if (!closed_)
        gunzip_.push(bytes);
}

// True means that a piece was taken, not that text reached the sink: it may have gone into head_
// or sniff_ only.
bool M3uTextDecoder::step(M3uTextSink &sink)
{
    bool more = false;
    guarded([&] {
        if (const std::optional<QByteArrayView> piece = gunzip_.next()) {
            afterGunzip(*piece, sink);
            more = true;
        }
    });
    return more;
}

void M3uTextDecoder::feed(QByteArrayView bytes, M3uTextSink &sink)
{
    push(bytes);
    while (step(sink)) {}
}

void M3uTextDecoder::finish(M3uTextSink &sink)
{
    guarded([&] {
        gunzip_.finish([&](QByteArrayView b) { afterGunzip(b, sink); });
        // The whole input was shorter than four bytes, so the head is checked and passed on as it
        // is.
        if (!headDone_) {
            checkHead(true);
            afterHead(std::exchange(head_, {}), sink);
        }
        // Less than kM3uSniffBytes arrived; the encoding is decided on what there is. This must
        // come before the carry is looked at, since decoding the sniffed bytes can leave one.
        if (!decided_)
            decide(sink, false);
        if (decoder_ == Decoder::utf8 && !utf8Carry_.isEmpty()) {
            qint64 repl = 0;
            // An incomplete sequence with nothing to follow decodes to one U+FFFD. It is moved out
            // first because decodeUtf8 clears the carry it is given.
            QByteArray carry = std::exchange(utf8Carry_, {});
            sink.overwriting();
            breaks_.restart();
            decodeUtf8(carry, utf8Carry_, true, repl, text_, breaks_);
            emitText(repl, sink, watch_ && decidedOnFull_);
        }
        closed_ = true;
    });
}

void M3uTextDecoder::checkHead(bool atEnd)
{
    const auto b = [&](int i) { return uchar(head_[i]); };
    if (head_.size() >= 4 && b(0) == 0x50 && b(1) == 0x4B && b(2) == 0x03 && b(3) == 0x04)
        throw UnsupportedContent(UnsupportedContentKind::zip);
    // The outer gzip layer is already off at this point, so the magic bytes here mean that the
    // content was compressed twice.
    if (head_.size() >= 2 && b(0) == 0x1F && b(1) == 0x8B)
        throw UnsupportedContent(UnsupportedContentKind::nestedGzip);
    // Removed as bytes, before any decoder runs, so a UTF-8 mark does not show up as three
    // characters in a single-byte encoding.
    if (head_.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF)
        head_.remove(0, 3);
    Q_UNUSED(atEnd);
    headDone_ = true;
}

void M3uTextDecoder::afterGunzip(QByteArrayView bytes, M3uTextSink &sink)
{
    if (!headDone_) {
        // Four bytes are gathered because the longest signature tested has four; a chunk may bring
        // fewer.
        const qsizetype take = std::min<qsizetype>(4 - head_.size(), bytes.size());
        head_.append(bytes.data(), take);
        bytes = bytes.sliced(take);
        if (head_.size() < 4)
            return;
        checkHead(false);
        afterHead(std::exchange(head_, {}), sink);
    }
    if (!bytes.isEmpty())
        afterHead(bytes, sink);
}

void M3uTextDecoder::afterHead(QByteArrayView bytes, M3uTextSink &sink)
{
    if (bytes.isEmpty())
        return;
    if (decided_) {
        decodeAndEmit(bytes, sink, watch_ && decidedOnFull_);
        return;
    }
    const qsizetype room = kM3uSniffBytes - sniff_.size();
    const qsizetype take = std::min(room, bytes.size());
    sniff_.append(bytes.data(), take);
    // Nothing reaches the sink until the buffer is full or finish() is called.
    if (sniff_.size() < kM3uSniffBytes)
        return;
    decide(sink, true);
    // With 65000 bytes sniffed and a chunk of 1000, 536 fill the buffer and the other 464 are
    // decoded here as a piece of their own.
    if (take < bytes.size())
        decodeAndEmit(bytes.sliced(take), sink, watch_ && decidedOnFull_);
}

void M3uTextDecoder::decide(M3uTextSink &sink, bool full)
{
    decided_ = true;
    decidedOnFull_ = full;
    if (isLikelyUtf8(sniff_)) {
        decoder_ = Decoder::utf8;
        // Set before the buffer is decoded, so that its characters count in the ratio; the buffer
        // itself is not tested against it.
        watch_ = true;
    } else {
        decoder_ = Decoder::cp1256;
    }
    const QByteArray buffer = std::exchange(sniff_, {});
    decodeAndEmit(buffer, sink, false);
}

void M3uTextDecoder::decodeAndEmit(QByteArrayView bytes, M3uTextSink &sink, bool testWatch)
{
    if (decoder_ == Decoder::none)
        return;
    // The sink must hear of this before text_ is written, as its last view points into that
    // buffer.
    sink.overwriting();
    breaks_.restart();
    qint64 repl = 0;
    switch (decoder_) {
    case Decoder::utf8:
        if (utf8Carry_.isEmpty()) {
            decodeUtf8(bytes, utf8Carry_, false, repl, text_, breaks_);
        } else {
            // Joined in front so that the split sequence is contiguous; without a carry the chunk
            // is decoded without this copy.
            QByteArray joined = std::exchange(utf8Carry_, {});
            joined.append(bytes.data(), bytes.size());
            decodeUtf8(joined, utf8Carry_, false, repl, text_, breaks_);
        }
        break;
    case Decoder::cp1256: decodeCp1256(bytes, text_, breaks_); break;
    case Decoder::latin1: decodeLatin1(bytes, text_, breaks_); break;
    case Decoder::none: return;
    }
    emitText(repl, sink, testWatch);
}

void M3uTextDecoder::emitText(qint64 replacements, M3uTextSink &sink, bool testWatch)
{
    QStringView text = text_;
    // Only the very first text can start with a mark, and a piece that decodes to nothing does not
    // use up the check.
    if (firstText_ && !text.isEmpty()) {
        firstText_ = false;
        if (text.front() == QChar(0xFEFF)) {
            text = text.sliced(1);
            // The notes have to move along with the view, or every break would be off by one.
            breaks_.dropFront(1);
        }
    }
    if (watch_) {
        chars_ += text.size();
        replacements_ += replacements;
        // The share is taken over all text so far: 10 replacements in 1000 units pass, 11 do not.
        // The throw comes before this piece is handed on, but earlier pieces have already reached
        // the sink.
        if (testWatch && chars_ > 0 && double(replacements_) / double(chars_) > 0.01)
            throw EncodingRestart();
    }
    if (!text.isEmpty())
        sink.text(text);
}

// ---- line splitter ------------------------------------------------------------

// Position of the next line break at or after pos_, or n_.
qsizetype M3uLineSplitter::nextBreak()
{
    if (breakNext_ < breakCount_)
        return breaks_[breakNext_++];
    // Noted breaks are used up first. No break is left between pos_ and covered_, so the search
    // can begin at the later of the two.
    return covered_ < n_ ? findLineBreak(d_, std::max(pos_, covered_), n_) : n_;
}

// The last unit of the break at i: the LF of a CR LF.
qsizetype M3uLineSplitter::endOfBreak(qsizetype i)
{
    if (d_[i] == u'\r') {
        if (i + 1 < n_) {
            if (d_[i + 1] == u'\n') {
                ++i;
                // The LF has a note of its own; left in place, it would give an extra empty line.
                if (breakNext_ < breakCount_ && breaks_[breakNext_] == i)
                    ++breakNext_;
            }
        } else {
            // Whether an LF follows shows only in the next text, where start() skips it.
            pendingCR_ = true;
        }
    }
    return i;
}

bool M3uLineSplitter::nextLineSlow(QStringView &line)
{
    // Cleared only now, because the line returned by the last call was a view of pending_.
    if (pendingOut_) {
        pendingOut_ = false;
        pending_.clear();
    }
    while (pos_ < n_) {
        const qsizetype from = pos_;
        const qsizetype i = nextBreak();
        if (i == n_) {
            pos_ = n_;
            appendPartial(QStringView(d_ + from, n_ - from));
            break;
        }
        const qsizetype len = i - from;
        pos_ = endOfBreak(i) + 1;
        // This break ends a line that had already grown too long in earlier text; its tail is
        // dropped and the loop goes on with the next line.
        if (overlong_) {
            overlong_ = false;
            pending_.clear();
        } else if (pending_.isEmpty()) {
            if (len <= kM3uLineLimit) {
                held_ = false;
                line = QStringView(d_ + from, len);
                return true;
            }
        } else if (pending_.size() + len <= kM3uLineLimit) {
            pending_.append(QStringView(d_ + from, len));
            pendingOut_ = true;
            // Sends the next call here again, where pending_ is cleared.
            held_ = true;
            line = pending_;
            return true;
        } else {
            pending_.clear();
        }
    }
    // An unfinished line makes the next text start in this function, since the inline path cannot
    // join parts.
    held_ = overlong_ || !pending_.isEmpty();
    return false;
}

void M3uLineSplitter::appendPartial(QStringView part)
{
    if (overlong_ || part.isEmpty())
        return;
    // With 1048000 units held, a part of 600 makes 1048600, over the limit of 1048576: the line is
    // given up, its memory released, and the rest skipped up to its break.
    if (pending_.size() + part.size() > kM3uLineLimit) {
        pending_.clear();
        pending_.squeeze();
        overlong_ = true;
        return;
    }
    pending_.append(part);
}

// ---- asynchronous form ----------------------------------------------------------

namespace {
// Copies each chunk, because the decoder reuses its buffer and a co_yield cannot be made from
// inside the callback.
struct CollectingSink : M3uTextSink {
    QList<QString> chunks;
    void text(QStringView chunk) override { chunks.append(chunk.toString()); }
};
} // namespace

QCoro::AsyncGenerator<QString> decodeM3uText(QCoro::AsyncGenerator<QByteArray> bytes,
                                             std::optional<TextEncoding> forcedEncoding)
{
    M3uTextDecoder decoder(forcedEncoding);
    CollectingSink sink;
    auto it = co_await readyStep(bytes.begin());
    while (true) {
        const bool atEnd = it == bytes.end();
        // The decoder keeps only a view of the chunk, so the source is not advanced until step()
        // has returned false.
        if (!atEnd)
            decoder.push(*it);
        // One decoded piece at a time, handed on before the next is made.
        bool more = true;
        while (more) {
            // A co_yield is not allowed inside a catch block. Keeping the exception also lets the
            // text decoded before it go out first.
            std::exception_ptr failure;
            try {
                if (atEnd) {
                    decoder.finish(sink);
                    more = false;
                } else {
                    more = decoder.step(sink);
                }
            } catch (...) {
                failure = std::current_exception();
                more = false;
            }
            for (QString &chunk : sink.chunks)
                co_yield std::move(chunk);
            sink.chunks.clear();
            if (failure)
                std::rethrow_exception(failure);
        }
        if (atEnd)
            break;
        co_await readyStep(++it);
    }
}

} // namespace torvel
