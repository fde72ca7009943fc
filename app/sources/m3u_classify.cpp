/*
 * Turns an M3U entry's address and name into a media kind, an episode's series, season and number,
 * and an item key. readPlainAddress scans a simple http or https address once, and its slash
 * positions and file facts then serve both classifyEntryUrl and readStreamAddress; other addresses
 * take slower text routes that follow the same rules. M3uKeyRegistry gives an Xtream id to the
 * first login that uses it, and a second login with the same id gets a key from fallbackItemKey.
 * Most intermediate results are views, so the address text has to outlive them.
 */
#include "sources/m3u_classify.h"

#include "data/name_fold.h"
#include "sources/m3u_line_texts.h"
#include "sources/m3u_util.h"

#include <QList>
#include <QRandomGenerator>

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace torvel {

namespace {

// Digits without their leading zeros, one kept for a zero: how an "x:" key
// holds a numeric id.
QStringView withoutLeadingZeros(QStringView digits)
{
    // The loop stops one digit before the end, so "007" gives "7", "000" gives "0" and an empty
    // text stays empty.
    qsizetype z = 0;
    while (z + 1 < digits.size() && digits[z] == u'0')
        ++z;
    return digits.sliced(z);
}

// Counts the units from `from` on that satisfy `pred`. A start at or past the end gives 0, so
// callers may pass the position after a unit without checking that one follows.
template <typename Pred>
qsizetype runOf(QStringView s, qsizetype from, Pred pred)
{
    qsizetype i = from;
    while (i < s.size() && pred(s[i].unicode()))
        ++i;
    return i - from;
}

bool isDigit(char16_t c) { return m3u::isAsciiDigit(c); }

// Besides ASCII digits this takes the two Arabic digit ranges, U+0660 to U+0669 and U+06F0 to
// U+06F9, for season and episode numbers in Arabic names.
bool isLooseDigit(char16_t c)
{
    return m3u::isAsciiDigit(c) || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9);
}

// The unit must have passed isLooseDigit: anything else would fall through to the ASCII
// subtraction and give a meaningless value.
int looseDigitValue(char16_t c)
{
    if (c >= 0x0660 && c <= 0x0669)
        return c - 0x0660;
    if (c >= 0x06F0 && c <= 0x06F9)
        return c - 0x06F0;
    return c - '0';
}

// Has no overflow check and needs none for its callers here, which pass at most four digits, so
// the result stays within 9999.
int parseLooseDigits(QStringView digits)
{
    int v = 0;
    for (QChar c : digits)
        v = v * 10 + looseDigitValue(c.unicode());
    return v;
}

// Path of an address for classification: cut at "#" and "?", then the part
// after the authority when the address has a scheme.
QStringView classificationPath(QStringView address)
{
    QStringView cut = address;
    if (const qsizetype h = m3u::indexOfEither(cut, u'#', u'?'); h >= 0)
        cut = cut.first(h); // the first of the two ends both cuts
    if (const qsizetype scheme = m3u::schemePrefixLength(cut)) {
        const qsizetype slash = m3u::indexOfChar(cut, u'/', scheme);
        return slash < 0 ? QStringView() : cut.sliced(slash);
    }
    return cut;
}

// The last part of a catalog form: <digits>.<word characters>.
bool isCatalogFile(QStringView file)
{
    // For "12.mp4" the digits are 2, the extension is 3, and 2 + 1 + 3 is the whole size.
    const qsizetype digits = runOf(file, 0, isDigit);
    if (digits == 0 || digits >= file.size() || file[digits] != u'.')
        return false;
    // The word characters have to reach the end of the text, so "12.tar.gz" is refused at its
    // second dot.
    const qsizetype ext = runOf(file, digits + 1, text::isAsciiWordChar);
    return ext > 0 && digits + 1 + ext == file.size();
}

// When the path ends with /<word>/<segment>/<segment>/<digits>.<word
// characters>: the word (the catalog the address names); else none.
std::optional<QStringView> catalogFormWord(QStringView path)
{
    // Walks back from the end, one slash at a time. In "/series/u/p/12.mkv" the slashes are found
    // at 11, 9, 7 and 0, and the text between the last two is "series".
    const qsizetype last = m3u::lastIndexOfChar(path, u'/');
    if (last <= 0 || !isCatalogFile(path.sliced(last + 1)))
        return std::nullopt;
    const qsizetype second = m3u::lastIndexOfChar(path, u'/', last - 1);
    // Two neighbouring slashes mean an empty segment, which the form does not allow.
    if (second <= 0 || second + 1 == last)
        return std::nullopt;
    const qsizetype first = m3u::lastIndexOfChar(path, u'/', second - 1);
    // A slash at position 0 leaves no room for the word and the slash in front of it, so the
    // search stops here instead of going on from position -1.
    if (first < 0 || first + 1 == second || first == 0)
        return std::nullopt;
    const qsizetype before = m3u::lastIndexOfChar(path, u'/', first - 1);
    if (before < 0)
        return std::nullopt;
    return path.sliced(before + 1, first - before - 1);
}

// Separators dropped between a series name and its "S01E02". The set differs from isSeparatorSE by
// the bar, so "Show | S01E02" gives "Show", but "S01|E02" is no match.
bool isSeparator12(char16_t c) { return m3u::isSpace(c) || c == '.' || c == '_' || c == '-' || c == '|'; }
bool isSeparatorSE(char16_t c) { return m3u::isSpace(c) || c == '.' || c == '_' || c == '-'; }
bool isSeriesTrailing(char16_t c) { return isSeparator12(c) || c == ':'; }

// These end the stretch in which matchArabic looks for the episode word.
bool isLineTerminator(char16_t c) { return c == '\n' || c == '\r' || c == 0x2028 || c == 0x2029; }

// The Arabic words for "season" and "episode", spelled as UTF-16 units. The closing 0 ends each
// text for the view that matchArabic builds on it.
const char16_t kSeasonWord[] = {0x0627, 0x0644, 0x0645, 0x0648, 0x0633, 0x0645, 0};
const char16_t kEpisodeWord[] = {0x0627, 0x0644, 0x062D, 0x0644, 0x0642, 0x0629, 0};

// Finds the leftmost S<1 to 3 digits>E<1 to 4 digits> in either case. "Show.S01E02" matches at 5,
// the dot before it is dropped, and the result is "Show", season 1, episode 2.
std::optional<M3uEpisodeName> matchSxxEyy(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype p = 0; p < n; ++p) {
        if (s[p] != u'S' && s[p] != u's')
            continue;
        // A letter in front means the S ends a word, as in "Boss1E2", and does not start a season
        // mark.
        if (p > 0 && m3u::isAsciiLetter(s[p - 1].unicode()))
            continue;
        // The whole digit run is measured, so "S2024E01" is refused and not read as season 202.
        const qsizetype d1 = runOf(s, p + 1, isDigit);
        if (d1 < 1 || d1 > 3)
            continue;
        qsizetype i = p + 1 + d1;
        // Separators may stand between the two halves, so "S01 - E02" matches as "S01E02" does.
        i += runOf(s, i, isSeparatorSE);
        if (i >= n || (s[i] != u'E' && s[i] != u'e'))
            continue;
        const qsizetype d2 = runOf(s, i + 1, isDigit);
        if (d2 < 1 || d2 > 4)
            continue;
        qsizetype r = p;
        while (r > 0 && isSeparator12(s[r - 1].unicode()))
            --r;
        return M3uEpisodeName{s.first(r).toString(), parseLooseDigits(s.sliced(p + 1, d1)),
                              parseLooseDigits(s.sliced(i + 1, d2))};
    }
    return std::nullopt;
}

// Finds <1 or 2 digits>x<1 to 3 digits>, as in "Show 2x05" for season 2, episode 5. The name part
// keeps its trailing space here; parseEpisodeName cleans it afterwards.
std::optional<M3uEpisodeName> matchNxM(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype p = 0; p < n; ++p) {
        if (!m3u::isAsciiDigit(s[p].unicode()))
            continue;
        // The number must stand free on its left, so the "2x05" in "H2x05" is no match.
        if (p > 0 && m3u::isAsciiAlnum(s[p - 1].unicode()))
            continue;
        const qsizetype d1 = runOf(s, p, isDigit);
        // A longer run is no season: in "1920x1080" it has four digits. The position moves to the
        // run's last digit, and the loop's own step then goes past it.
        if (d1 > 2) {
            p += d1 - 1;
            continue;
        }
        const qsizetype x = p + d1;
        if (x >= n || (s[x] != u'x' && s[x] != u'X'))
            continue;
        const qsizetype d2 = runOf(s, x + 1, isDigit);
        // This bound refuses sizes with a short first number, such as "10x1080".
        if (d2 < 1 || d2 > 3)
            continue;
        return M3uEpisodeName{s.first(p).toString(), parseLooseDigits(s.sliced(p, d1)),
                              parseLooseDigits(s.sliced(x + 1, d2))};
    }
    return std::nullopt;
}

// Looks for the season word with a number and then, on the same line, the episode word with a
// number. When one season word leads nowhere the search goes on with the next. What stands before
// the season word becomes the series name.
std::optional<M3uEpisodeName> matchArabic(QStringView s)
{
    const QStringView season(kSeasonWord);
    const QStringView episode(kEpisodeWord);
    for (qsizetype p = s.indexOf(season); p >= 0; p = s.indexOf(season, p + 1)) {
        qsizetype i = p + season.size();
        while (i < s.size() && m3u::isSpace(s[i].unicode()))
            ++i;
        // A longer run is cut to its first four digits and not refused, unlike in the other two
        // patterns. This keeps parseLooseDigits within its range.
        const qsizetype d1 = std::min<qsizetype>(runOf(s, i, isLooseDigit), 4);
        if (d1 == 0)
            continue;
        const QStringView seasonDigits = s.sliced(i, d1);
        qsizetype j = i + d1;
        // The end of the line that holds the season number. The episode word has to end by here,
        // so words on two lines of a name are not paired.
        qsizetype stop = j;
        while (stop < s.size() && !isLineTerminator(s[stop].unicode()))
            ++stop;
        for (qsizetype e = s.indexOf(episode, j); e >= 0 && e + episode.size() <= stop; e = s.indexOf(episode, e + 1)) {
            qsizetype k = e + episode.size();
            while (k < s.size() && m3u::isSpace(s[k].unicode()))
                ++k;
            const qsizetype d2 = std::min<qsizetype>(runOf(s, k, isLooseDigit), 4);
            // An episode word without a number does not end the search; a later one on the line
            // may have it.
            if (d2 == 0)
                continue;
            return M3uEpisodeName{s.first(p).toString(), parseLooseDigits(seasonDigits),
                                  parseLooseDigits(s.sliced(k, d2))};
        }
    }
    return std::nullopt;
}

// Address cut at the last "|", the first "#" and the first "?", trimmed.
QStringView cutUrlTail(QStringView address)
{
    QStringView s = m3u::trimmed(address);
    if (const qsizetype bar = m3u::lastIndexOfChar(s, u'|'); bar >= 0)
        s = s.first(bar);
    if (const qsizetype cut = m3u::indexOfEither(s, u'#', u'?'); cut >= 0)
        s = s.first(cut); // the first of the two ends both cuts
    return m3u::trimmed(s);
}

// Digits, optionally followed by an allowed extension, filling the segment.
bool idSegment(QStringView seg, bool anyExtension, QStringView &id)
{
    // `id` is written as soon as digits are found, also when the rest then fails, so a caller may
    // use it only after a true result.
    const qsizetype d = runOf(seg, 0, isDigit);
    if (d == 0)
        return false;
    id = seg.first(d);
    const QStringView rest = seg.sliced(d);
    if (rest.isEmpty())
        return true;
    if (anyExtension) {
        // A dot and one to five letters or digits: "55.mp4" passes, "55." and "55.abcdef" do not.
        if (rest[0] != u'.' || rest.size() < 2 || rest.size() > 6)
            return false;
        for (qsizetype i = 1; i < rest.size(); ++i) {
            if (!m3u::isAsciiAlnum(rest[i].unicode()))
                return false;
        }
        return true;
    }
    return m3u::equalsAscii(rest, ".ts") || m3u::equalsAscii(rest, ".m3u8");
}

// Tells the query parameters that normaliseUrlForKey leaves out of a key: logins, signatures,
// expiry times and random values. Two addresses that differ just in these get the same key. The
// name must come in lower case, as the set and the prefixes are.
bool isSecretQueryName(const QString &name)
{
    static const QSet<QString> names = [] {
        QSet<QString> s;
        for (const char *n :
             {"username",    "password",    "user",        "pass",  "pwd",        "passwd",    "login",
              "uname",       "token",       "tok",         "auth",  "auth_token", "authtoken", "access_token",
              "accesstoken", "apikey",      "api_key",     "sig",   "signature",  "hmac",      "md5",
              "expires",     "expiry",      "expire",      "exp",   "e",          "st",        "ttl",
              "timestamp",   "nonce",       "wmsauthsign", "hdnts", "hdnea",      "hdntl",     "nimblesessionid",
              "policy",      "key-pair-id", "cb",          "rnd",   "random",     "_"})
            s.insert(QString::fromLatin1(n));
        return s;
    }();
    return names.contains(name) || name.startsWith(QLatin1String("x-amz-")) ||
           name.startsWith(QLatin1String("x-goog-"));
}

} // namespace

namespace {

// The kind a catalog form's word names, if any.
std::optional<M3uUrlClass> catalogClass(std::optional<QStringView> word)
{
    // The true in the result marks the kind as strong, in contrast to the false that fileTypeClass
    // gives. The word "live" gives no class here; classifyEntryUrl tests for it separately.
    if (word) {
        if (word->size() == 6 && m3u::equalsLowerAscii(*word, "series"))
            return M3uUrlClass{MediaKind::episode, true};
        if (word->size() == 5 && m3u::equalsLowerAscii(*word, "movie"))
            return M3uUrlClass{MediaKind::movie, true};
    }
    return std::nullopt;
}

// The kind from the last path part's file type, else from the hint.
M3uUrlClass fileTypeClass(QStringView file, bool vodHint)
{
    // Without a dot, or with an extension that is not a listed video type, such as "ts", the hint
    // alone decides between movie and live.
    const qsizetype dot = m3u::lastIndexOfChar(file, u'.');
    if (dot >= 0) {
        const QStringView ext = file.sliced(dot + 1);
        bool alnum = ext.size() >= 1 && ext.size() <= 5;
        for (QChar c : ext)
            alnum = alnum && m3u::isAsciiAlnum(c.unicode());
        if (alnum && (ext.size() == 3 || ext.size() == 4)) {
            // The extension lower-cased into one word, compared with each video type's.
            quint64 word = 0;
            // Each unit fills 16 of the 64 bits, so up to four fit: "mkv" becomes m, k shifted by
            // 16 and v shifted by 32. A three-letter type leaves the top bits zero and cannot
            // equal a four-letter one.
            for (qsizetype i = 0; i < ext.size(); ++i)
                word |= quint64(m3u::asciiLower(ext[i].unicode())) << (16 * i);
            for (const char *video : {"mp4", "mkv", "avi", "mov", "wmv", "flv", "webm", "m4v", "mpg"}) {
                quint64 units = 0;
                for (int i = 0; video[i]; ++i)
                    units |= quint64(uchar(video[i])) << (16 * i);
                if (word == units)
                    return {MediaKind::movie, false};
            }
        }
    }
    return {vodHint ? MediaKind::movie : MediaKind::live, false};
}

// Classes of the units of a plain address, all of them visible ASCII.
enum : unsigned char { kAlnumUnit = 1, kWordUnit = 2 };
// Built at compile time. Letters and digits carry both bits, "_" just the word bit and the rest
// none, so readFileFacts can AND the classes of an extension's units together.
constexpr std::array<unsigned char, 128> kVisibleUnitClasses = [] {
    std::array<unsigned char, 128> classes{};
    for (unsigned c = 0; c < 128; ++c) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            classes[c] = kAlnumUnit | kWordUnit;
        else if (c == '_')
            classes[c] = kWordUnit;
    }
    return classes;
}();

// The file facts of a plain address with at least one slash.
void readFileFacts(M3uPlainAddress &a)
{
    // Splits the last path part into its leading digits and the rest. "0012.mkv" gives 4 digits,
    // the number 12 and a rest of 4 units. The caller has to have checked that a slash exists and
    // that the text is visible ASCII.
    const char16_t *d = a.text.utf16();
    const qsizetype n = a.text.size();
    const qsizetype from = a.slashes[a.slashCount - 1] + 1;
    qsizetype i = from;
    quint64 value = 0;
    // When the last unit is no digit the loop must stop there at the latest, so it runs without a
    // bound. The subtraction is unsigned: units below "0" wrap to large values, and one comparison
    // with 10 tests both ends of the range.
    if (from < n && unsigned(d[n - 1]) - u'0' >= 10) { // a unit that ends the digits: no bound needed
        for (unsigned digit; (digit = unsigned(d[i]) - u'0') < 10; ++i)
            value = value * 10 + digit;
    } else {
        for (unsigned digit; i < n && (digit = unsigned(d[i]) - u'0') < 10; ++i)
            value = value * 10 + digit;
    }
    a.fileDigitsFrom = from;
    a.fileDigits = i - from;
    a.fileRest = n - i;
    // A number is kept for at most 18 digits after leading zeros, the range M3uKeyRegistry can
    // store. A longer id leaves fileNumber unset, and its value, which may have wrapped, is
    // dropped.
    if (a.fileDigits > 0 &&
        (a.fileDigits <= 18 || withoutLeadingZeros(QStringView(d + from, a.fileDigits)).size() <= 18))
        a.fileNumber = value; // fewer than 20 digits: no wrap
    if (a.fileRest >= 2 && d[i] == u'.') {
        // Starts with both bits and lets each unit clear those it lacks. "12.a_b" ends with the
        // word bit alone, and the second dot of "12.tar.gz" clears both.
        unsigned classes = kAlnumUnit | kWordUnit;
        for (qsizetype j = i + 1; j < n; ++j)
            classes &= kVisibleUnitClasses[d[j] & 0x7F];
        a.fileDotWord = classes & kWordUnit;
        a.fileDotAlnum = classes & kAlnumUnit;
    }
}

// catalogFormWord of a plain address's path, from its slashes.
std::optional<QStringView> plainCatalogFormWord(const M3uPlainAddress &a)
{
    const int k = a.slashCount;
    if (k < 4)
        return std::nullopt;
    const QStringView s = a.text;
    const qsizetype *p = a.slashes;
    // isCatalogFile of the last part.
    if (a.fileDigits == 0 || !a.fileDotWord || p[k - 2] + 1 == p[k - 1] || p[k - 3] + 1 == p[k - 2])
        return std::nullopt;
    return s.sliced(p[k - 4] + 1, p[k - 3] - p[k - 4] - 1);
}

// readPlainAddress into `a`; false for an address of another form.
bool scanPlainAddress(QStringView address, M3uPlainAddress &a)
{
    const qsizetype n = address.size();
    const char16_t *d = address.utf16();
    if (n < 7)
        return false;
    a.text = address;
    quint64 word;
    // Takes the first four units as one number, with memcpy because the text need not be aligned
    // for it. Setting bit 0x20 in each unit folds the case, so "HTTP" and "Http" compare equal to
    // "http". The constant relies on little-endian order.
    std::memcpy(&word, d, sizeof word);
    constexpr quint64 http = 0x0070'0074'0074'0068ULL; // "http", first letter lowest
    if ((word | 0x0020'0020'0020'0020ULL) != http)
        return false;
    if (d[4] == u':' && d[5] == u'/' && d[6] == u'/') {
        a.schemeLength = 7;
    } else if ((d[4] | 0x20) == u's' && n >= 8 && d[5] == u':' && d[6] == u'/' && d[7] == u'/') {
        a.schemeLength = 8;
        a.https = true;
    } else {
        return false;
    }
    // Slashes are stored first and counted after each block in the SSE2 branch, so the array needs
    // room for a full block of sixteen beyond kMostSlashes.
    qsizetype *slashAt = a.slashes;
    qsizetype *const mostSlashes = a.slashes + M3uPlainAddress::kMostSlashes;
    qsizetype i = a.schemeLength;
#if defined(__SSE2__)
    // A range of units is tested with one signed comparison: an addition
    // moves its first unit to the lowest signed value, and every unit outside
    // it then compares above its last one. The visible range 0x21 to 0x7E is
    // tested so, and "?" and "@" (0x3F and 0x40) together.
    const __m128i toVisible = _mm_set1_epi16(0x8000 - 0x21), visibleTop = _mm_set1_epi16(-0x8000 + 0x7E - 0x21);
    // "?" plus this offset becomes -32768 and "@" becomes -32767, both below the end value -32766.
    // "A" lands exactly on -32766 and is not caught.
    const __m128i toQueryAt = _mm_set1_epi16(0x8000 - '?'), queryAtEnd = _mm_set1_epi16(-0x8000 + 2);
    const __m128i bar = _mm_set1_epi16('|'), hash = _mm_set1_epi16('#'), slash = _mm_set1_epi16('/');
    // Sets every bit of a unit that keeps the address from being plain: one outside the visible
    // range, or "?", "@", "|" or "#".
    const auto badOf = [&](__m128i v) {
        return _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi16(_mm_add_epi16(v, toVisible), visibleTop),
                                         _mm_cmplt_epi16(_mm_add_epi16(v, toQueryAt), queryAtEnd)),
                            _mm_or_si128(_mm_cmpeq_epi16(v, bar), _mm_cmpeq_epi16(v, hash)));
    };
    // The slashes of the eight units from `from`, those before `i` left out;
    // false when there are too many.
    const auto addSlashes = [&](qsizetype from, __m128i v) {
        // The byte mask has two bits for each 16-bit unit. 0x5555 keeps the lower of them, so a
        // bit's position halved is the unit's index.
        unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(v, slash))) & 0x5555u;
        m &= ~0u << (2 * (i - from));
        for (; m; m &= m - 1)
            *slashAt++ = from + (__builtin_ctz(m) >> 1);
        return slashAt <= mostSlashes;
    };
    // Bad units are gathered over the whole address and tested once at the end, which saves a
    // branch for each block.
    __m128i bad = _mm_setzero_si128();
    // Sixteen units at a time as bytes: a unit above 0xFF packs to 0 or 0xFF,
    // both outside the visible range, and never to "/".
    const __m128i toVisible8 = _mm_set1_epi8(char(0x80 - 0x21)), visibleTop8 = _mm_set1_epi8(-0x80 + 0x7E - 0x21);
    const __m128i toQueryAt8 = _mm_set1_epi8(char(0x80 - '?')), queryAtEnd8 = _mm_set1_epi8(-0x80 + 2);
    const __m128i bar8 = _mm_set1_epi8('|'), hash8 = _mm_set1_epi8('#'), slash8 = _mm_set1_epi8('/');
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_packus_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i)),
                                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i + 8)));
        bad = _mm_or_si128(bad, _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi8(_mm_add_epi8(b, toVisible8), visibleTop8),
                                                          _mm_cmplt_epi8(_mm_add_epi8(b, toQueryAt8), queryAtEnd8)),
                                             _mm_or_si128(_mm_cmpeq_epi8(b, bar8), _mm_cmpeq_epi8(b, hash8))));
        // With bytes the mask has one bit for each unit, so the bit position is the index as it
        // stands. Clearing the lowest set bit steps to the next slash.
        for (unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(b, slash8))); m; m &= m - 1)
            *slashAt++ = i + __builtin_ctz(m);
        if (slashAt > mostSlashes)
            return false;
    }
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        bad = _mm_or_si128(bad, badOf(v));
        if (!addSlashes(i, v))
            return false;
    }
    // Here n is at least 8, since i starts at 7 or more, so the block does not begin before the
    // text. Reading some units twice does no harm to `bad`, and addSlashes leaves out the slashes
    // already stored.
    if (i < n) { // the last eight units, some of them read already
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + n - 8));
        bad = _mm_or_si128(bad, badOf(v));
        if (!addSlashes(n - 8, v))
            return false;
    }
    if (_mm_movemask_epi8(bad))
        return false;
#else
    // The same test one unit at a time. It has to accept exactly what the SSE2 branch accepts,
    // including the limit on slashes.
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c < 0x21 || c > 0x7E || c == u'|' || c == u'#' || c == u'?' || c == u'@')
            return false;
        if (c == u'/') {
            if (slashAt == mostSlashes)
                return false;
            *slashAt++ = i;
        }
    }
#endif
    a.slashCount = int(slashAt - a.slashes);
    if (a.slashCount > 0)
        readFileFacts(a);
    return true;
}

} // namespace

// Gives none for an address with a query, fragment, bar, "@", other scheme, too many slashes or a
// unit that is not visible ASCII; callers then use the general route. The result holds a view of
// the address and not a copy.
std::optional<M3uPlainAddress> readPlainAddress(QStringView address)
{
    // Filled in place: the address is read for every entry.
    std::optional<M3uPlainAddress> out(std::in_place);
    if (!scanPlainAddress(address, *out))
        out.reset();
    return out;
}

M3uUrlClass classifyEntryUrl(QStringView address, bool radio, bool vodHint)
{
    return classifyEntryUrl(address, readPlainAddress(address), radio, vodHint);
}

M3uUrlClass classifyEntryUrl(QStringView address, const std::optional<M3uPlainAddress> &plain, bool radio, bool vodHint)
{
    if (plain) {
        const M3uPlainAddress &a = *plain;
        if (const std::optional<M3uUrlClass> catalog = catalogClass(plainCatalogFormWord(a)))
            return *catalog;
        if (radio)
            return {MediaKind::live, false};
        // Two slashes five apart enclose exactly four units. The loop needs a slash on both sides,
        // so a last part named "live" does not count, just as in the search for "/live/" below.
        for (int j = 0; j + 1 < a.slashCount; ++j) {
            if (a.slashes[j + 1] - a.slashes[j] == 5 &&
                m3u::equalsLowerAscii(a.text.sliced(a.slashes[j] + 1, 4), "live"))
                return {MediaKind::live, true};
        }
        const QStringView file = a.slashCount > 0 ? a.text.sliced(a.slashes[a.slashCount - 1] + 1) : QStringView();
        return fileTypeClass(file, vodHint);
    }
    // The general route for addresses that are not plain, where query and fragment are cut off
    // before the path is examined.
    const QStringView path = classificationPath(address);
    if (const std::optional<M3uUrlClass> catalog = catalogClass(catalogFormWord(path)))
        return *catalog;
    if (radio)
        return {MediaKind::live, false};
    if (m3u::indexOfLowerAscii(path, "/live/") >= 0)
        return {MediaKind::live, true};
    return fileTypeClass(path.sliced(m3u::lastIndexOfChar(path, u'/') + 1), vodHint);
}

// The patterns are tried in a fixed order, and the first to match wins even when another would
// match further left: "Show 1x02 S03E04" gives "Show 1x02", season 3, episode 4. The series name
// may come out empty, as for a bare "S01E02".
std::optional<M3uEpisodeName> parseEpisodeName(QStringView name)
{
    std::optional<M3uEpisodeName> found = matchSxxEyy(name);
    if (!found)
        found = matchNxM(name);
    if (!found)
        found = matchArabic(name);
    if (found)
        found->seriesName = cleanSeriesName(found->seriesName);
    return found;
}

// Drops trailing separators, then turns dots and underscores into spaces if the name has no space
// of its own. "The.Big_Show." becomes "The Big Show", while "Mr. Robot -" becomes "Mr. Robot" and
// keeps its dot.
QString cleanSeriesName(QStringView name)
{
    QStringView s = m3u::trimmed(name);
    qsizetype end = s.size();
    while (end > 0 && isSeriesTrailing(s[end - 1].unicode()))
        --end;
    s = s.first(end);
    if (!s.contains(u' ') && (s.contains(u'.') || s.contains(u'_'))) {
        QString out;
        out.reserve(s.size());
        for (qsizetype i = 0; i < s.size(); ++i) {
            if (s[i] == u'.' || s[i] == u'_') {
                // A run of dots and underscores gives a single space.
                while (i + 1 < s.size() && (s[i + 1] == u'.' || s[i + 1] == u'_'))
                    ++i;
                out.append(u' ');
            } else {
                out.append(s[i]);
            }
        }
        return m3u::trimmed(out).toString();
    }
    return m3u::trimmed(s).toString();
}

// The group is part of the key, so series of one name in two groups stay apart.
// M3uNameKeyCache::seriesKey assembles the same text by hand, and a change to one has to be made
// in the other.
ItemKey seriesItemKey(QStringView seriesName, QStringView groupText)
{
    return ItemKey::make('g', epgNameKey(seriesName) + u'|' + epgNameKey(groupText));
}

// Gives the key of seriesItemKey while folding a repeated name or group just once. The group of
// the previous call is remembered apart from the hash table, so a run of entries in one group
// needs no look-up for it.
ItemKey M3uNameKeyCache::seriesKey(QStringView seriesName, QStringView groupText)
{
    // The episodes of a playlist mostly follow one another under one group.
    const auto keyOf = [](const QString &name, const QString &group) {
        // "g:" name "|" group, written in place.
        QString text(name.size() + group.size() + 3, Qt::Uninitialized);
        char16_t *d = reinterpret_cast<char16_t *>(text.data());
        d[0] = u'g';
        d[1] = u':';
        std::copy_n(name.utf16(), name.size(), d + 2);
        d[2 + name.size()] = u'|';
        std::copy_n(group.utf16(), group.size(), d + 3 + name.size());
        return ItemKey::fromValidText(std::move(text));
    };
    // A group too long for the cache is also not remembered as the last one, so no long text is
    // held on to.
    if (groupText.size() > kLongest)
        return keyOf(nameKey(seriesName), nameKey(groupText));
    // A null text means that no group is remembered yet. The sizes are compared first, since
    // sameUnits is given one length for both texts.
    if (lastGroup_.isNull() || groupText.size() != lastGroup_.size() ||
        !m3u::sameUnits(reinterpret_cast<const char16_t *>(lastGroup_.constData()), groupText.utf16(),
                        groupText.size())) {
        lastGroupKey_ = nameKey(groupText);
        lastGroup_ = groupText.toString();
    }
    return keyOf(nameKey(seriesName), lastGroupKey_);
}

// Returns epgNameKey of the text, from the table when it is there. Texts above kLongest are folded
// anew each time.
QString M3uNameKeyCache::nameKey(QStringView text)
{
    if (text.size() > kLongest)
        return epgNameKey(text);
    if (auto it = keys_.constFind(text); it != keys_.constEnd())
        return it->key;
    // A full table is emptied as a whole, which bounds its memory without tracking use.
    // lastGroupKey_ is a text of its own and outlives this.
    if (keys_.size() >= kKept)
        keys_.clear();
    Kept kept{text.toString(), epgNameKey(text)};
    // The view stays valid: it points at the text's characters, which move
    // with no copy of the entry.
    const QStringView view(kept.text);
    return keys_.insert(view, std::move(kept))->key;
}

ItemKey xtreamItemKey(QStringView id)
{
    QStringView t = m3u::trimmed(id);
    if (t.isEmpty())
        throw std::invalid_argument("Blank Xtream id");
    // Just an id made of digits loses its zeros: "007" and "7" give the same key, while "00a" is
    // kept as it is. A blank id has thrown before this point.
    if (runOf(t, 0, isDigit) == t.size())
        t = withoutLeadingZeros(t);
    return ItemKey::make('x', t);
}

namespace {

using XtreamParts = M3uXtreamParts;

// The Xtream forms of an address's path parts (after the authority; a count
// above 5 for more of them).
std::optional<XtreamParts> xtreamOfParts(XtreamParts x, const QStringView (&parts)[5], int count)
{
    // Four parts need a leading "live", "movie" or "series", as in "live/u/p/55.ts"; the id may
    // then have any short extension. `x` arrives with the scheme and host filled in and goes back
    // with the rest.
    if (count == 4 &&
        (m3u::equalsAscii(parts[0], "live") || m3u::equalsAscii(parts[0], "movie") ||
         m3u::equalsAscii(parts[0], "series")) &&
        !parts[1].isEmpty() && !parts[2].isEmpty() && idSegment(parts[3], true, x.id)) {
        x.user = parts[1];
        x.pass = parts[2];
        return x;
    }
    // Without the leading word just a bare id, ".ts" or ".m3u8" is accepted, so that
    // "films/2024/7.mp4" is not read as a user name, a password and an id.
    if (count == 3 && !parts[0].isEmpty() && !parts[1].isEmpty() && idSegment(parts[2], false, x.id)) {
        x.user = parts[0];
        x.pass = parts[1];
        return x;
    }
    return std::nullopt;
}

// `s` is the address after cutUrlTail.
std::optional<XtreamParts> xtreamPartsOfCut(QStringView s)
{
    const qsizetype sep = m3u::indexOfSchemeSeparator(s);
    if (sep < 0)
        return std::nullopt;
    const QStringView scheme = s.first(sep);
    XtreamParts x;
    if (m3u::equalsLowerAscii(scheme, "https"))
        x.https = true;
    else if (!m3u::equalsLowerAscii(scheme, "http"))
        return std::nullopt;
    const qsizetype slash = m3u::indexOfChar(s, u'/', sep + 3);
    if (slash < 0)
        return std::nullopt;
    QStringView authority = s.sliced(sep + 3, slash - sep - 3);
    if (const qsizetype at = m3u::lastIndexOfChar(authority, u'@'); at >= 0)
        authority = authority.sliced(at + 1);
    // The scheme's default port is dropped, so an address that spells it out and one that leaves
    // it out give the same host.
    if (!x.https && m3u::endsWithAscii(authority, ":80"))
        authority.chop(3);
    else if (x.https && m3u::endsWithAscii(authority, ":443"))
        authority.chop(4);
    x.host = authority;
    const QStringView path = s.sliced(slash + 1);
    QStringView parts[5];
    int count = 0;
    // Empty parts count here, so a doubled slash changes the form. A sixth part sets the count to
    // 6 and stops the walk, before anything is written past the array.
    m3u::forEachPart(path, u'/', false, [&](QStringView part) {
        if (count == 5) {
            count = 6;
            return false;
        }
        parts[count++] = part;
        return true;
    });
    return xtreamOfParts(x, parts, count);
}

// idSegment of a plain address's last part, from its file facts.
bool plainIdSegment(const M3uPlainAddress &a, bool anyExtension, QStringView &id)
{
    // Has to accept the same parts as idSegment, without reading the digits again. A rest of at
    // most 6 units is the dot and up to five letters or digits.
    if (a.fileDigits == 0)
        return false;
    id = a.text.sliced(a.fileDigitsFrom, a.fileDigits);
    if (a.fileRest == 0)
        return true;
    if (anyExtension)
        return a.fileDotAlnum && a.fileRest <= 6;
    const QStringView rest = a.text.last(a.fileRest);
    return m3u::equalsAscii(rest, ".ts") || m3u::equalsAscii(rest, ".m3u8");
}

// xtreamPartsOfCut of a plain address, its parts read from its slashes,
// into `x` (which holds none before), and the kind its form gives.
void readPlainXtreamParts(const M3uPlainAddress &a, std::optional<XtreamParts> &x, std::optional<MediaKind> &kind)
{
    // The slash count equals the number of path parts, because the first slash starts the path.
    // The checks mirror xtreamOfParts, and `x` and `kind` stay untouched when no form fits.
    const int k = a.slashCount;
    if (k != 3 && k != 4) // the forms have three or four path parts
        return;
    const QStringView s = a.text;
    const auto part = [&a, &s, k](int j) {
        const qsizetype from = a.slashes[j] + 1;
        return s.sliced(from, (j + 1 < k ? a.slashes[j + 1] : s.size()) - from);
    };
    std::optional<MediaKind> wordKind;
    if (k == 4) {
        const QStringView word = part(0);
        if (m3u::equalsAscii(word, "live"))
            wordKind = MediaKind::live;
        else if (m3u::equalsAscii(word, "movie"))
            wordKind = MediaKind::movie;
        else if (m3u::equalsAscii(word, "series"))
            wordKind = MediaKind::episode;
        else
            return;
    }
    // Counted from the end, the user name and password are at the same place in both forms: parts
    // 0 and 1 of three, or 1 and 2 of four.
    const QStringView user = part(k - 3);
    const QStringView pass = part(k - 2);
    QStringView id;
    if (user.isEmpty() || pass.isEmpty() || !plainIdSegment(a, k == 4, id))
        return;
    // A plain address holds no "@", so there is no user information to cut off here as there is in
    // xtreamPartsOfCut.
    QStringView authority = s.sliced(a.schemeLength, a.slashes[0] - a.schemeLength);
    if (!a.https && m3u::endsWithAscii(authority, ":80"))
        authority.chop(3);
    else if (a.https && m3u::endsWithAscii(authority, ":443"))
        authority.chop(4);
    x.emplace(XtreamParts{id, a.https, authority, user, pass});
    // As classifyEntryUrl finds it: a /live/ part makes the entry live, and
    // a last part with a file type makes these four parts a catalog form,
    // whose word gives the kind (a strong one, which the name keeps).
    if (wordKind && (*wordKind == MediaKind::live || a.fileRest > 0))
        kind = wordKind;
}

std::optional<QStringView> streamIdOfCut(QStringView s)
{
    if (const std::optional<XtreamParts> x = xtreamPartsOfCut(s))
        return x->id;
    return std::nullopt;
}

// The user name, "/" and password of an address, a view into it; a null
// view when they do not follow one another that way.
QStringView loginOf(const M3uXtreamParts &x)
{
    const char16_t *user = x.user.utf16();
    // The first test shows that the password starts one unit after the user name ends, so the unit
    // read by the second test lies between the two.
    if (x.pass.utf16() != user + x.user.size() + 1 || user[x.user.size()] != u'/')
        return {};
    return QStringView(user, x.user.size() + 1 + x.pass.size());
}

// Short texts compared in place, eight units at a time where there are as
// many: the host and login of every Xtream entry are compared this way.
inline bool sameText(QStringView a, QStringView b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
#if defined(__SSE2__)
    if (n >= 8) {
        const char16_t *x = a.utf16();
        const char16_t *y = b.utf16();
        const auto same8 = [x, y](qsizetype i) {
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x + i));
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y + i));
            return _mm_movemask_epi8(_mm_cmpeq_epi16(u, v)) == 0xFFFF;
        };
        // The loop leaves the final block to the overlapping comparison. For 20 units it compares
        // those from 0 and 8, and the last call those from 12.
        for (qsizetype i = 0; i + 8 < n; i += 8) {
            if (!same8(i))
                return false;
        }
        return same8(n - 8); // the last eight, some of them compared already
    }
#endif
    return m3u::sameUnits(a.utf16(), b.utf16(), n);
}

// Folds just the ASCII letters, so other characters have to be identical. Hosts that differ in the
// case of such a letter go the longer way through appendIdentity.
bool equalsAsciiCaseless(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (m3u::asciiLower(a[i].unicode()) != m3u::asciiLower(b[i].unicode()))
            return false;
    }
    return true;
}

// Lowers in place and, when a unit outside ASCII turns up, starts again with toLower, whose result
// may have another length. `s` must not be a view into `out`, because the append and the in-place
// change would alter it.
void appendLowerAscii(QString &out, QStringView s)
{
    const qsizetype at = out.size();
    out.append(s);
    // Taken after the append, which may move the characters of `out`.
    char16_t *d = reinterpret_cast<char16_t *>(out.data()) + at;
    bool ascii = true;
    for (qsizetype i = 0; i < s.size(); ++i) {
        ascii = ascii && d[i] < 0x80;
        d[i] = m3u::asciiLower(d[i]);
    }
    if (!ascii) {
        const QString lower = s.toString().toLower();
        out.truncate(at);
        out.append(lower);
    }
}

std::optional<QStringView> streamIdView(QStringView address) { return streamIdOfCut(cutUrlTail(address)); }

// Appends the address identity of an Xtream address (after cutUrlTail) to `out`.
void appendIdentity(QStringView s, QString &out)
{
    const qsizetype sep = m3u::indexOfSchemeSeparator(s);
    if (sep < 0) {
        out.append(s);
        return;
    }
    const qsizetype schemeAt = out.size();
    appendLowerAscii(out, s.first(sep));
    // This view points into `out` and is good just until the next append, which may move the text.
    // Both scheme tests are therefore done before "://" is added.
    const QStringView scheme = QStringView(out).sliced(schemeAt);
    const bool http = m3u::equalsAscii(scheme, "http");
    const bool https = m3u::equalsAscii(scheme, "https");
    out.append(QLatin1String("://"));
    const QStringView rest = s.sliced(sep + 3);
    const qsizetype slash = m3u::indexOfChar(rest, u'/');
    if (slash < 0) {
        out.append(rest);
        return;
    }
    QStringView authority = rest.first(slash);
    if (const qsizetype at = m3u::lastIndexOfChar(authority, u'@'); at >= 0)
        authority = authority.sliced(at + 1);
    const qsizetype hostAt = out.size();
    appendLowerAscii(out, authority);
    const QStringView host = QStringView(out).sliced(hostAt);
    if (http && m3u::endsWithAscii(host, ":80"))
        out.chop(3);
    else if (https && m3u::endsWithAscii(host, ":443"))
        out.chop(4);
    // The last three non-empty path parts: user name, password, stream.
    QStringView tail[3];
    int count = 0;
    // Each part pushes the earlier ones down, so the last three remain whatever comes before them.
    // The leading "live" or "movie" drops out this way.
    m3u::forEachPart(rest.sliced(slash), u'/', true, [&](QStringView part) {
        tail[0] = tail[1];
        tail[1] = tail[2];
        tail[2] = part;
        ++count;
        return true;
    });
    // With fewer than three parts there is no login to name, and the identity ends with the host.
    if (count >= 3) {
        out += u'/';
        out += tail[0];
        out += u'/';
        out += tail[1];
    }
}

// The integer of a numeric "x:" key ("x:" + digits without leading zeros).
std::optional<quint64> numericXKey(const QString &key)
{
    // A size of 3 to 20 means 1 to 18 digits, which keeps the number within the registry's range.
    const qsizetype n = key.size();
    if (n < 3 || n > 20 || key[0] != u'x' || key[1] != u':')
        return std::nullopt;
    // "x:0" is taken but "x:07" is not. Each number thus stands for exactly one key text, and the
    // two keys are not mixed up as repeats.
    if (key[2] == u'0' && n > 3)
        return std::nullopt;
    quint64 v = 0;
    for (qsizetype i = 2; i < n; ++i) {
        const char16_t c = key[i].unicode();
        if (!m3u::isAsciiDigit(c))
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

} // namespace

std::optional<QString> xtreamStreamIdOf(QStringView address)
{
    if (const std::optional<QStringView> id = streamIdView(address))
        return id->toString();
    return std::nullopt;
}

QString xtreamUrlIdentity(QStringView address)
{
    QString out;
    appendIdentity(cutUrlTail(address), out);
    return out;
}

M3uStreamAddress readStreamAddress(QStringView address)
{
    return readStreamAddress(address, readPlainAddress(address));
}

// Reads the Xtream parts once for both the key and the kind. `kind` is filled in on the plain
// route alone, and numericId stays unset for an id of more than 18 digits after its zeros. The
// result views the address and does not copy it.
M3uStreamAddress readStreamAddress(QStringView address, const std::optional<M3uPlainAddress> &plain)
{
    M3uStreamAddress read;
    if (plain) {
        read.cut = address; // nothing to trim or cut
        readPlainXtreamParts(*plain, read.xtream, read.kind);
        if (read.xtream)
            read.numericId = plain->fileNumber; // the id is the last part's digits
        return read;
    }
    read.cut = cutUrlTail(address);
    read.xtream = xtreamPartsOfCut(read.cut);
    if (read.xtream) {
        // The digits of the id as xtreamItemKey keeps them.
        const QStringView digits = withoutLeadingZeros(read.xtream->id);
        if (digits.size() <= 18) {
            quint64 v = 0;
            for (QChar c : digits)
                v = v * 10 + (c.unicode() - '0');
            read.numericId = v;
        }
    }
    return read;
}

QString normaliseUrlForKey(QStringView address)
{
    QStringView s = m3u::trimmed(address);
    if (const qsizetype bar = m3u::lastIndexOfChar(s, u'|'); bar >= 0)
        s = s.first(bar);
    // The fragment is cut before the query is looked for, so a "?" inside a fragment does not
    // start one.
    if (const qsizetype h = m3u::indexOfChar(s, u'#'); h >= 0)
        s = s.first(h);
    QStringView base = s;
    QStringView query;
    if (const qsizetype q = m3u::indexOfChar(s, u'?'); q >= 0) {
        base = s.first(q);
        query = s.sliced(q + 1);
    }
    QString out;
    if (const qsizetype schemeLen = m3u::schemePrefixLength(base)) {
        const QString scheme = m3u::toLowerText(base.first(schemeLen - 3));
        const QStringView rest = base.sliced(schemeLen);
        const qsizetype slash = m3u::indexOfChar(rest, u'/');
        QStringView authority = slash < 0 ? rest : rest.first(slash);
        const QStringView path = slash < 0 ? QStringView(u"/") : rest.sliced(slash);
        if (const qsizetype at = m3u::lastIndexOfChar(authority, u'@'); at >= 0)
            authority = authority.sliced(at + 1);
        QString host = m3u::toLowerText(authority);
        if (m3u::equalsAscii(scheme, "http") && m3u::endsWithAscii(host, ":80"))
            host.chop(3);
        else if (m3u::equalsAscii(scheme, "https") && m3u::endsWithAscii(host, ":443"))
            host.chop(4);
        out = scheme + QLatin1String("://") + host;
        out += path;
    } else {
        out = base.toString();
    }
    if (query.isEmpty())
        return out;
    QList<QStringView> kept;
    for (QStringView part : query.tokenize(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = m3u::indexOfChar(part, u'=');
        const QStringView rawName = eq < 0 ? part : part.first(eq);
        // The name is decoded and lowered for the test, so "%54oken" is recognised as "token". A
        // name that cannot be decoded is tested as written, and a part that is kept goes into the
        // key undecoded.
        const QString name = m3u::percentDecodeUtf8(rawName).value_or(rawName.toString()).toLower();
        if (isSecretQueryName(name))
            continue;
        kept.append(part);
    }
    if (kept.isEmpty())
        return out;
    // Sorting by UTF-16 units makes the key independent of the order of the parameters. Repeated
    // parameters all stay.
    std::sort(kept.begin(), kept.end(), [](QStringView a, QStringView b) {
        return std::lexicographical_compare(a.utf16(), a.utf16() + a.size(), b.utf16(), b.utf16() + b.size());
    });
    out += u'?';
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0)
            out += u'&';
        out += kept[i];
    }
    return out;
}

// The SHA-1 of the text's UTF-8 bytes as 40 lower-case hex digits. The key of an entry depends on
// it, so another hash or letter case would change every "u" key.
QString urlKeyDigest(QStringView text)
{
    // Fetched once for the process and kept. If the fetch fails the pointer stays null, and this
    // and every later call throws.
    static EVP_MD *const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    const QByteArray bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!sha1 || EVP_Digest(bytes.constData(), size_t(bytes.size()), digest, &len, sha1, nullptr) != 1)
        throw std::runtime_error("SHA-1 is not available");
    static const char hex[] = "0123456789abcdef";
    // The characters start uninitialised, so the loop has to write both digits of each byte: 0xAB
    // gives "a" and "b".
    QString out(qsizetype(len) * 2, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    for (unsigned int i = 0; i < len; ++i) {
        o[2 * i] = char16_t(hex[digest[i] >> 4]);
        o[2 * i + 1] = char16_t(hex[digest[i] & 15]);
    }
    return out;
}

ItemKey fallbackItemKey(QStringView title, const std::optional<QString> &tvgId, const std::optional<QString> &tvgName,
                        QStringView address)
{
    // A non-blank tvg id gives a "t" key from the id and the folded name, independent of the
    // address. Without one the key comes from the normalised address alone.
    const QStringView id = tvgId ? m3u::trimmed(*tvgId) : QStringView();
    if (!id.isEmpty()) {
        QStringView namePart;
        // The title comes first, the tvg name fills in for a blank one, and with neither the name
        // part is empty.
        if (!m3u::trimmed(title).isEmpty())
            namePart = title;
        else if (tvgName)
            namePart = *tvgName;
        return ItemKey::make('t', m3u::toLowerText(id) + u'|' + epgNameKey(namePart));
    }
    return ItemKey::make('u', urlKeyDigest(normaliseUrlForKey(address)));
}

namespace {

// Memory for a numeric table. One of 2 MiB or more is asked to live in huge
// pages: its look-ups land all over it, and with 4 KiB pages nearly every one
// of them also misses the address translation cache.
void *allocateTable(size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t hugePage = size_t(2) << 20;
    // aligned_alloc wants a size that is a multiple of the alignment. Smaller tables and a failed
    // attempt go to malloc; memory from either is released with free. The memory is not cleared,
    // which grow does itself.
    if (bytes >= hugePage && bytes % hugePage == 0) {
        if (void *p = std::aligned_alloc(hugePage, bytes)) {
            madvise(p, bytes, MADV_HUGEPAGE); // advice only: a refusal leaves small pages
            return p;
        }
    }
#endif
    return std::malloc(bytes);
}

} // namespace

M3uKeyRegistry::M3uKeyRegistry() : seed_(QRandomGenerator::global()->generate64()) {}

// Apart from the look-up: it runs a few times a parse, the look-up for every
// entry.
void M3uKeyRegistry::grow()
{
    // Grows by four while small: fewer moves.
    const size_t grown = capacity_ == 0 ? 4096 : capacity_ * (capacity_ < (size_t(1) << 20) ? 4 : 2);
    // The capacity is a power of two, as the index masks require: 4096, 16384, 65536, 262144,
    // 1048576, and from there doubled. If there is no memory it throws before the old table is
    // touched.
    auto *fresh = static_cast<NumericSlot *>(allocateTable(grown * sizeof(NumericSlot)));
    if (!fresh)
        throw std::bad_alloc();
    // Zeroed at once rather than page by page as used: every page is soon
    // in use, and a fetch ahead into a page not yet present is dropped.
    std::memset(fresh, 0, grown * sizeof(NumericSlot));
    // The old table stays alive in this local until the function ends, while slots_ already holds
    // the new one that the loop fills.
    std::unique_ptr<NumericSlot[], FreeSlots> old(
        std::exchange(slots_, std::unique_ptr<NumericSlot[], FreeSlots>(fresh)));
    const size_t oldCapacity = std::exchange(capacity_, grown);
    const size_t mask = grown - 1;
    // The slots a little ahead are fetched while these are placed.
    constexpr size_t ahead = 16;
    for (size_t k = 0; k < oldCapacity; ++k) {
        if (k + ahead < oldCapacity && old[k + ahead].word)
            __builtin_prefetch(&slots_[slotOf(old[k + ahead].word & kIdBits, mask)], 1);
        if (!old[k].word)
            continue;
        // Old ids are distinct, so a free slot is all that is looked for. The word moves whole,
        // with its identity code and seen bit, and bigIdentities_ needs no change because it goes
        // by id and not by slot.
        size_t i = slotOf(old[k].word & kIdBits, mask);
        while (slots_[i].word)
            i = (i + 1) & mask;
        slots_[i] = old[k];
    }
}

// Finds the slot of an id by linear probing, or takes a free one for it. An id is stored plus one,
// so that a word of 0 can mean an empty slot even for id 0. The returned index holds until the
// next call, which may move the table.
inline size_t M3uKeyRegistry::numericSlot(quint64 id, bool &inserted)
{
    const quint64 stored = id + 1; // ids stay below 10^18, so within kIdBits
    // Keeps the table at most three quarters full, so probing meets an empty slot and ends: 4096
    // slots hold 3072 ids. With capacity 0 the test is true at once, and the first call makes the
    // table.
    if ((idCount_ + 1) * 4 > capacity_ * 3)
        grow();
    const size_t mask = capacity_ - 1;
    // A hash worked out ahead is used if it belongs to this id. It is masked here and not earlier,
    // so it remains right when the table has grown in between.
    size_t i = size_t(stored == prefetchedId_ ? prefetchedHash_ : hashOf(stored)) & mask;
    ++slotsVisited_;
    while (slots_[i].word && (slots_[i].word & kIdBits) != stored) {
        i = (i + 1) & mask;
        ++slotsVisited_;
    }
    inserted = !slots_[i].word;
    if (inserted) {
        slots_[i].word = stored | kNoIdentityCode << kCodeShift;
        ++idCount_;
    }
    lastNumericId_ = stored;
    lastSlot_ = i;
    return i;
}

// Three bits of the word hold the owner. A small identity is its own code, one code means none,
// and the remaining case is looked up in bigIdentities_.
inline quint32 M3uKeyRegistry::identityAt(size_t slot) const
{
    const quint64 code = (slots_[slot].word >> kCodeShift) & 7;
    if (code < kSmallIdentities)
        return quint32(code);
    if (code == kNoIdentityCode)
        return kNoIdentity;
    return bigIdentityAt(slot);
}

quint32 M3uKeyRegistry::bigIdentityAt(size_t slot) const { return bigIdentities_.value(slots_[slot].word & kIdBits); }

inline void M3uKeyRegistry::setIdentity(size_t slot, quint32 identity)
{
    quint64 &word = slots_[slot].word;
    quint64 code = identity;
    if (identity == kNoIdentity) {
        code = kNoIdentityCode;
    } else if (identity >= kSmallIdentities) {
        setBigIdentity(slot, identity);
        return;
    }
    // Clears the three code bits before the new code goes in, and leaves the id and the seen bit
    // as they were.
    word = (word & ~(quint64(7) << kCodeShift)) | code << kCodeShift;
}

void M3uKeyRegistry::setBigIdentity(size_t slot, quint32 identity)
{
    quint64 &word = slots_[slot].word;
    // Keyed by the stored id, the same value bigIdentityAt reads back, so the entry is still found
    // after the table has grown.
    bigIdentities_.insert(word & kIdBits, identity);
    word = (word & ~(quint64(7) << kCodeShift)) | kBigIdentityCode << kCodeShift;
}

// Numbers the distinct identities 0, 1, 2 and so on in order of appearance. The caller must have
// put the identity text into scratch_. The text of the previous call is compared first, which
// saves the hash look-up when a login repeats.
int M3uKeyRegistry::identityIndex()
{
    if (lastIdentity_ >= 0 && scratch_ == lastIdentityText_)
        return lastIdentity_;
    // Own copies: scratch_ is rewritten in place for every entry.
    const QString own(scratch_.constData(), scratch_.size());
    auto it = identityIndex_.constFind(own);
    if (it == identityIndex_.constEnd())
        it = identityIndex_.insert(own, int(identityIndex_.size()));
    lastIdentity_ = *it;
    lastIdentityText_ = own;
    return lastIdentity_;
}

ItemKey M3uKeyRegistry::entryItemKey(QStringView title, const std::optional<QString> &tvgId,
                                     const std::optional<QString> &tvgName, QStringView address)
{
    return entryItemKey(title, tvgId, tvgName, address, readStreamAddress(address));
}

// Gives "x:<id>" when the id is new or belongs to this login, else the fallback key. If login A
// has taken id 5, login B's id 5 gets a "t" or "u" key, so the two streams do not share one.
// `read` must come from the same address; `texts` may be null.
ItemKey M3uKeyRegistry::entryItemKey(QStringView title, const std::optional<QString> &tvgId,
                                     const std::optional<QString> &tvgName, QStringView address,
                                     const M3uStreamAddress &read, m3u::LineTexts *texts)
{
    const QStringView cut = read.cut;
    if (const std::optional<XtreamParts> &x = read.xtream) {
        // xtreamItemKey of the id, which is all digits.
        const QStringView id = withoutLeadingZeros(x->id);
        // Only a key held as a number may share the entry's block: a key
        // kept as text for the parse would keep the whole block.
        ItemKey key =
            texts && read.numericId ? ItemKey::fromValidText(texts->copyJoined(u"x:", id)) : ItemKey::make('x', id);
        // The user name and the password are neighbouring parts of the path:
        // they are compared as one text.
        const QStringView login = loginOf(*x);
        int identity;
        // Compares the parts with those of the last Xtream entry, so a repeated login needs no
        // identity text. The host may differ in ASCII case because appendIdentity lowers it too;
        // the login must match exactly.
        if (lastIdentity_ >= 0 && x->https == lastHttps_ && x->user.size() == lastUserSize_ &&
            sameText(login, lastLogin_) && (sameText(x->host, lastHost_) || equalsAsciiCaseless(x->host, lastHost_))) {
            identity = lastIdentity_; // the same login as the entry before
        } else {
            // Emptied first, because appendIdentity adds to what is there.
            scratch_.resize(0);
            appendIdentity(cut, scratch_);
            identity = identityIndex();
            // These describe the login that identityIndex has just stored in lastIdentity_, so
            // they have to be set together. They are copies, since the views end with the entry's
            // address.
            lastHttps_ = x->https;
            lastHost_ = x->host.toString();
            lastLogin_ = login.toString();
            // Parts apart in the address are never taken for the same login.
            lastUserSize_ = login.isNull() ? -1 : x->user.size();
        }
        if (const std::optional<quint64> numeric = read.numericId) {
            bool inserted = false;
            const size_t slot = numericSlot(*numeric, inserted);
            quint32 owner = identityAt(slot);
            if (owner == kNoIdentity) { // a new id, or one only marked seen
                setIdentity(slot, quint32(identity));
                owner = quint32(identity);
            }
            // An id owned by another login leaves this block without a key and ends at the
            // fallback below, as does an address that has no Xtream form.
            if (owner == quint32(identity))
                return key;
        } else {
            // Ids too long for a number follow the same rule through a hash table keyed by the
            // key's text.
            auto it = textIds_.constFind(key.text());
            if (it == textIds_.constEnd()) {
                textIds_.insert(key.text(), identity);
                return key;
            }
            if (*it == identity)
                return key;
        }
    }
    return fallbackItemKey(title, tvgId, tvgName, address);
}

bool M3uKeyRegistry::markSeen(const ItemKey &key) { return markSeen(key, numericXKey(key.text())); }

// Marks a key and tells whether it was marked before. Numeric ids use a bit in the slot table and
// other keys the set, so one key has to come with the same `numeric` each time or its repeat is
// missed. An id first met here has no owner yet; entryItemKey can still give it one.
bool M3uKeyRegistry::markSeenApart(const ItemKey &key, std::optional<quint64> numeric)
{
    if (numeric) {
        bool inserted = false;
        const size_t slot = numericSlot(*numeric, inserted);
        quint64 &word = slots_[slot].word;
        // Read before the bit is set, or every key would look like a repeat.
        const bool repeat = word & kSeenBit;
        word |= kSeenBit;
        return repeat;
    }
    // An unchanged size after the insert means the key was there already, which takes one look-up
    // instead of two.
    const qsizetype before = seen_.size();
    seen_.insert(key.text());
    return seen_.size() == before;
}

// Works without a registry, so the id is not checked against other logins. xtreamItemKey cannot
// throw here, because an id found by streamIdView has at least one digit.
ItemKey invalidEntryItemKey(QStringView title, const std::optional<QString> &tvgId,
                            const std::optional<QString> &tvgName, QStringView address)
{
    if (const std::optional<QStringView> id = streamIdView(address))
        return xtreamItemKey(*id);
    return fallbackItemKey(title, tvgId, tvgName, address);
}

} // namespace torvel
