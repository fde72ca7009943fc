#pragma once
// Small text helpers shared by the M3U reader's files. Hand-written scanners:
// they run on every line of large playlists.

#include "frame/text_scan.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace torvel::m3u {

// White space as the playlist rules count it (Unicode white space, line
// terminators and U+FEFF), and the ASCII character tests.
using ::torvel::text::asciiLower;
using ::torvel::text::isAsciiAlnum;
using ::torvel::text::isAsciiDigit;
using ::torvel::text::isAsciiLetter;
using ::torvel::text::isSpace;

// text::trimmed with its test inlined: it runs on every line and value.
[[gnu::always_inline]] inline QStringView trimmed(QStringView s)
{
    // Most texts start and end with a visible ASCII character.
    const auto visibleAscii = [](char16_t c) { return c > 0x20 && c < 0x7F; };
    if (s.isEmpty() || (visibleAscii(s.front().unicode()) && visibleAscii(s.back().unicode())))
        return s;
    return ::torvel::text::trimmedBy(s, [](char16_t c) { return ::torvel::text::isUnicodeSpace(c); });
}

// Plain scans: faster than the general library calls on short texts, eight
// code units at a time on longer ones (addresses, attribute values).
inline qsizetype indexOfChar(QStringView s, char16_t c, qsizetype from = 0)
{
    const char16_t *d = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = from;
#if defined(__SSE2__)
    // Sixteen units a step, which takes most values and addresses in one or
    // two steps, and so few mispredicted ends of the loop; then eight.
    const __m128i vc = _mm_set1_epi16(short(c));
    for (; i + 16 <= n; i += 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 8));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(lo, vc))) |
                              unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(hi, vc))) << 16;
        if (mask)
            return i + (__builtin_ctz(mask) >> 1);
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, vc)))
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < n; ++i) {
        if (d[i] == c)
            return i;
    }
    return -1;
}

// Backward from `from` (inclusive; -1: the last character).
inline qsizetype lastIndexOfChar(QStringView s, char16_t c, qsizetype from = -1)
{
    const char16_t *d = s.utf16();
    qsizetype i = from < 0 ? s.size() - 1 : std::min(from, s.size() - 1);
#if defined(__SSE2__)
    // Sixteen units a step, then eight, as indexOfChar.
    const __m128i vc = _mm_set1_epi16(short(c));
    for (; i >= 15; i -= 16) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i - 15));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i - 7));
        const unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(lo, vc))) |
                              unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(hi, vc))) << 16;
        if (mask)
            return i - 15 + ((31 - __builtin_clz(mask)) >> 1);
    }
    for (; i >= 7; i -= 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i - 7));
        if (const int mask = _mm_movemask_epi8(_mm_cmpeq_epi16(v, vc)))
            return i - 7 + ((31 - __builtin_clz(unsigned(mask))) >> 1);
    }
#endif
    for (; i >= 0; --i) {
        if (d[i] == c)
            return i;
    }
    return -1;
}

// Equal runs of n code units, compared four at a time.
inline bool sameUnits(const char16_t *a, const char16_t *b, qsizetype n)
{
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        if (x != y)
            return false;
    }
    for (; i < n; ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// Four ASCII characters as the code units of a text hold them in memory.
inline quint64 asciiUnits4(const char *p)
{
    return quint64(uchar(p[0])) | quint64(uchar(p[1])) << 16 | quint64(uchar(p[2])) << 32 | quint64(uchar(p[3])) << 48;
}

// Exact comparison with an ASCII literal; the literal's units are made at
// compile time.
template <size_t N>
inline bool equalsAscii(QStringView s, const char (&ascii)[N])
{
    constexpr qsizetype n = qsizetype(N - 1);
    if (s.size() != n)
        return false;
    const char16_t *d = s.utf16();
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        quint64 x;
        std::memcpy(&x, d + i, sizeof x);
        if (x != asciiUnits4(ascii + i))
            return false;
    }
    for (; i < n; ++i) {
        if (d[i] != char16_t(ascii[i]))
            return false;
    }
    return true;
}

// First position of either character, or -1.
inline qsizetype indexOfEither(QStringView s, char16_t a, char16_t b)
{
    const char16_t *d = s.utf16();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi16(short(a));
    const __m128i vb = _mm_set1_epi16(short(b));
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
        if (mask)
            return i + (__builtin_ctz(unsigned(mask)) >> 1);
    }
#endif
    for (; i < s.size(); ++i) {
        if (d[i] == a || d[i] == b)
            return i;
    }
    return -1;
}

// Calls fn(part) for each part between separators (empty parts skipped when
// asked); fn returns false to stop.
template <typename Fn>
inline void forEachPart(QStringView s, char16_t sep, bool skipEmpty, Fn &&fn)
{
    qsizetype start = 0;
    while (true) {
        const qsizetype found = indexOfChar(s, sep, start);
        const qsizetype end = found < 0 ? s.size() : found;
        if (!skipEmpty || end > start) {
            if (!fn(s.sliced(start, end - start)))
                return;
        }
        if (found < 0)
            return;
        start = end + 1;
    }
}

// Position of the first "://", or -1.
inline qsizetype indexOfSchemeSeparator(QStringView s)
{
    const char16_t *d = s.utf16();
    for (qsizetype i = indexOfChar(s, u':'); i >= 0 && i + 2 < s.size(); i = indexOfChar(s, u':', i + 1)) {
        if (d[i + 1] == u'/' && d[i + 2] == u'/')
            return i;
    }
    return -1;
}

// Exact comparison of the end of a text with an ASCII literal.
template <size_t N>
inline bool endsWithAscii(QStringView s, const char (&ascii)[N])
{
    return s.size() >= qsizetype(N - 1) && equalsAscii(s.last(qsizetype(N - 1)), ascii);
}

// ASCII case-insensitive comparison with a lower-case ASCII literal.
inline bool equalsLowerAscii(QStringView s, const char *lower)
{
    qsizetype i = 0;
    for (; lower[i]; ++i) {
        if (i >= s.size() || asciiLower(s[i].unicode()) != char16_t(lower[i]))
            return false;
    }
    return i == s.size();
}

inline bool startsWithLowerAscii(QStringView s, const char *lower)
{
    for (qsizetype i = 0; lower[i]; ++i) {
        if (i >= s.size() || asciiLower(s[i].unicode()) != char16_t(lower[i]))
            return false;
    }
    return true;
}

// Position of the first case-insensitive occurrence of a lower-case ASCII
// needle, or -1.
qsizetype indexOfLowerAscii(QStringView s, const char *lower);

// Length of a leading URI scheme followed by "://" (pattern
// ^[A-Za-z][A-Za-z0-9+.\-]*://), counting the "://"; 0 when there is none.
qsizetype schemePrefixLength(QStringView s);

// Percent-decoding of a component as UTF-8; none when an escape is malformed
// or the bytes are not valid UTF-8.
std::optional<QString> percentDecodeUtf8(QStringView s);

// Strict UTF-8 validity of a byte run.
bool isValidUtf8(const char *data, qsizetype size);

// Lower-casing for ASCII-only texts without allocation when already lower.
QString toLowerText(QStringView s);

// The lower-cased attribute name; common names share one stored copy. When
// `repeating` is given it is set to the number of a common name whose values
// mostly repeat from one entry to the next (a group, a catch-up mode), else -1.
QString attributeKey(QStringView name, int *repeating = nullptr);

// An attribute name as attributeKey reads it, with the place of a common name
// among the common names (-1 for any other name; below kCommonNames).
struct AttributeName {
    static constexpr int kCommonNames = 32;
    QString key;
    int common = -1;
    int repeating = -1;
};
// The names an entry reads come first among the common names, at these places.
namespace commonName {
constexpr int tvgId = 0, tvgName = 1, tvgLogo = 2, groupTitle = 3, tvgChno = 4, tvgShift = 5, radio = 6, realtime = 7;
constexpr int kEntryRead = 8;
} // namespace commonName
AttributeName readAttributeName(QStringView name);
// The same for a name the caller found to be lower-case ASCII.
AttributeName readLowerAttributeName(QStringView name);
// A common name written in lower case at the start of `text` and followed by
// "=", as most attribute names are: the name as readLowerAttributeName reads
// it (a stored copy), with `length` set to its length; null when the text
// starts otherwise.
const AttributeName *readCommonNameBeforeEquals(QStringView text, qsizetype &length);

// The common names with their "=", in buckets by three of their first six
// units (the sixth is the "=" after a name of five), the names an entry reads
// first in each. A name is compared with a text in one masked comparison of
// sixteen units, whatever its length: no branch depends on which name it is.
struct CommonNameStarts {
    static constexpr size_t kBuckets = 64;
    static constexpr int kPerBucket = 4;
    static constexpr qsizetype kUnits = 16; // the longest common name and its "=" fit
    struct Start {
        alignas(16) char16_t units[kUnits] = {}; // the name and "=", then zeros
        alignas(16) char16_t mask[kUnits] = {};  // all bits set over the name and "="
        AttributeName name;                      // its key is the name as written
    };
    Start starts[kBuckets][kPerBucket];
    int counts[kBuckets] = {};

    static size_t bucketOf(const char16_t *d) { return size_t(d[0] + d[4] * 5 + d[5] * 3) % kBuckets; }

    // Whether the kUnits units at `d` start with the name and its "=".
    static bool matches(const char16_t *d, const Start &start)
    {
#if defined(__SSE2__)
        const auto half = [&](int h) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + 8 * h));
            const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i *>(start.mask + 8 * h));
            const __m128i u = _mm_load_si128(reinterpret_cast<const __m128i *>(start.units + 8 * h));
            return _mm_cmpeq_epi16(_mm_and_si128(v, m), u);
        };
        return _mm_movemask_epi8(_mm_and_si128(half(0), half(1))) == 0xFFFF;
#else
        char16_t differ = 0;
        for (qsizetype i = 0; i < kUnits; ++i)
            differ |= char16_t((d[i] & start.mask[i]) ^ start.units[i]);
        return differ == 0;
#endif
    }

    // readCommonNameBeforeEquals, inlined in the attribute scan, which reads
    // the table once a line; the name's length is that of its key.
    [[gnu::always_inline]] const AttributeName *read(QStringView text) const
    {
        const qsizetype n = text.size();
        if (n < 6) // the shortest common name and its "="
            return nullptr;
        const char16_t *d = text.utf16();
        // A short text is compared in a copy padded with zeros, which no
        // name's "=" matches.
        char16_t padded[kUnits];
        if (n < kUnits) {
            std::memset(padded, 0, sizeof padded);
            std::memcpy(padded, d, size_t(n) * sizeof(char16_t));
            d = padded;
        }
        const size_t bucket = bucketOf(d);
        for (int k = 0; k < counts[bucket]; ++k) {
            const Start &start = starts[bucket][k];
            if (matches(d, start))
                return &start.name;
        }
        return nullptr;
    }
};
// The table, built out of line on the first call.
const CommonNameStarts &buildCommonNameStarts();
inline const CommonNameStarts &commonNameStarts()
{
    static const CommonNameStarts &table = buildCommonNameStarts();
    return table;
}

// A few texts met last, so that a text met again shares the stored copy
// (playlists alternate between a handful of groups, catch-up modes ...).
class RecentTexts {
public:
    static constexpr int kKept = 8;
    static constexpr qsizetype kLongest = 256; // longer texts are not kept
    // The place of the kept text equal to `text`, else -1. The lengths of
    // all kept texts are compared at once; only texts of the same length are
    // compared unit by unit.
    int indexOf(QStringView text) const
    {
        const quint16 length = lengthKey(text.size());
        unsigned same = 0; // two bits a place, the lower one tested
#if defined(__SSE2__)
        const __m128i lengths = _mm_load_si128(reinterpret_cast<const __m128i *>(lengths_));
        same = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(lengths, _mm_set1_epi16(short(length))))) & 0x5555u;
#else
        for (int i = 0; i < kKept; ++i)
            same |= unsigned(lengths_[i] == length) << (2 * i);
#endif
        for (; same; same &= same - 1) {
            const int i = __builtin_ctz(same) >> 1;
            const QString &t = texts_[i];
            if (t.size() != text.size())
                continue;
            // A text that is a kept copy needs no comparison.
            const char16_t *kept = reinterpret_cast<const char16_t *>(t.constData());
            if (kept == text.utf16() || sameUnits(kept, text.utf16(), text.size()))
                return i;
        }
        return -1;
    }
    const QString &at(int i) const { return texts_[i]; }
    // Keeps the text in place of the one kept longest; returns its place.
    int keep(QString text)
    {
        const int at = next_;
        lengths_[at] = lengthKey(text.size());
        texts_[at] = std::move(text);
        next_ = (next_ + 1) % kKept;
        return at;
    }

private:
    static_assert(kKept == 8, "the lengths are compared eight at a time");
    // One more than the length, 0 for a place that holds no text; texts as
    // long as the largest key share it (their lengths are compared in full).
    static quint16 lengthKey(qsizetype size) { return quint16(std::min<qsizetype>(size + 1, 0xFFFF)); }

    QString texts_[kKept];
    alignas(16) quint16 lengths_[kKept] = {};
    int next_ = 0;
};

// The recent short values of each repeating attribute name.
class RecentAttributeValues {
public:
    static constexpr int kNames = 16;
    // The value as a text, the stored copy when it was met lately.
    QString value(int repeating, QStringView text);
    // The stored copy of the value, kept now when it was not met lately; null
    // for a value that is not kept (a long one).
    const QString *kept(int repeating, QStringView text);

private:
    RecentTexts recent_[kNames];
};

// An ordered map of text to text. An entry holds a handful of attributes or
// headers, so look-ups scan the list; a map that grows past kIndexFrom items
// (a crafted line can hold a hundred thousand) keeps a hash index of its keys.
class TextMap {
public:
    using Pair = std::pair<QString, QString>;
    static constexpr qsizetype kIndexFrom = 32;

    void reserve(qsizetype n) { items_.reserve(size_t(n)); }
    bool isEmpty() const { return items_.empty(); }
    qsizetype size() const { return qsizetype(items_.size()); }
    const std::vector<Pair> &items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    const QString *find(QStringView key) const;
    bool contains(QStringView key) const { return find(key) != nullptr; }
    QString value(QStringView key, const QString &fallback = {}) const;

    // Adds the pair unless the key is there (the first value wins).
    bool insertIfAbsent(QString key, QString value);
    // Adds a pair whose key the caller knows is not in the map. The key is
    // shared: mostly a stored name, whose copy counts no references.
    void appendAbsent(const QString &key, QString &&value)
    {
        if (index_.isEmpty() && size() < kIndexFrom) {
            items_.emplace_back(key, std::move(value));
            return;
        }
        append(key, std::move(value));
    }
    // The same with the value shared with `value`.
    [[gnu::always_inline]] void appendAbsent(const QString &key, const QString &value)
    {
        if (index_.isEmpty() && size() < kIndexFrom) {
            items_.emplace_back(key, value);
            return;
        }
        append(key, value);
    }
    // Adds a pair of the key, which is not in the map, and a null value for
    // the caller to set where it stays: no text is moved in and destroyed.
    [[gnu::always_inline]] QString &appendAbsentNull(const QString &key)
    {
        if (index_.isEmpty() && size() < kIndexFrom)
            return items_.emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple())
                .second;
        append(key, QString());
        return items_.back().second;
    }
    // Sets the key, replacing an existing value of the same key.
    void set(QString key, QString value);
    // Removes a key equal ignoring case, then stores the pair.
    void putCaseInsensitive(QString key, QString value);
    // putCaseInsensitive of each pair in turn, in time linear in their number.
    void putAllCaseInsensitive(std::vector<Pair> pairs);
    void clear()
    {
        items_.clear();
        index_.clear();
    }

    friend bool operator==(const TextMap &a, const TextMap &b) { return a.items_ == b.items_; }

private:
    qsizetype indexOf(QStringView key) const;
    void append(QString key, QString value);
    void rebuildIndex();

    std::vector<Pair> items_;
    QHash<QString, qsizetype> index_; // key -> position, once the map is large
};

// Appends texts to a list, each only once. Compares with the list while it is
// short and through a hash set once it is long.
class DistinctTexts {
public:
    explicit DistinctTexts(QStringList &list) : list_(list) {}
    // False when the text is in the list already.
    bool append(QStringView text);

private:
    QStringList &list_;
    QSet<QString> seen_;
};

// Splits a trailing "|name=value&..." request-header part off an address.
struct PipeSplit {
    QString address;
    TextMap headers;
};
PipeSplit splitPipeHeaders(QStringView line);
// The same with the address left in the line.
struct PipeSplitView {
    QStringView address;
    TextMap headers;
};
PipeSplitView splitPipeHeadersInPlace(QStringView line);
// The raw text after the last "|" when it reads as request headers (the
// tail splitPipeHeaders would split off), else none.
std::optional<QString> pipeHeaderTail(QStringView line);

// True when the address starts with "scheme://" for a scheme the player
// opens over the network (playableNetworkSchemes).
bool hasPlayableNetworkScheme(QStringView address);

// Boolean reading of an attribute text: "1", "true", "yes", "on", "y" are
// true, "0", "false", "no", "off", "n" false (trimmed, any case); anything
// else gives the default.
bool textBool(QStringView text, bool fallback);

} // namespace torvel::m3u
