/*
 * Scans and splits the text of playlist lines: addresses, attribute names and values, and request
 * headers after a "|". A name is matched against tables built once from kCommonAttributes, whose
 * row order gives each common name its numbers; the repeating number then selects the recent
 * values from which RecentAttributeValues hands out shared copies. TextMap and DistinctTexts scan
 * while they are short and turn to hashing past TextMap::kIndexFrom items. splitPipeHeadersInPlace
 * cuts a line at its last bar and fills a TextMap with the headers, and its address remains a view
 * into the caller's line.
 */
#include "sources/m3u_util.h"

#include "frame/pipe_headers.h"
#include "frame/stream_schemes.h"
#include "sources/address_text.h"

#include <array>
#include <cstring>
#include <vector>

namespace torvel::m3u {

// Only the text is folded, not the needle, so a capital in `lower` would never match. An empty
// needle is found at 0.
qsizetype indexOfLowerAscii(QStringView s, const char *lower)
{
    const qsizetype n = qsizetype(std::strlen(lower));
    if (n == 0)
        return 0;
    const char16_t first = char16_t(lower[0]);
    const char16_t *d = s.utf16();
    // A needle that starts with a character other than a letter ("/live/")
    // has its candidates found by the plain scan.
    const bool plainFirst = !isAsciiLetter(first);
    for (qsizetype i = 0; i + n <= s.size(); ++i) {
        if (plainFirst) {
            // The jump may pass the last place where the needle fits, which the loop condition
            // tested only for the old i. The bound is therefore tested again before d[i + j] is
            // read.
            i = indexOfChar(s, first, i);
            if (i < 0 || i + n > s.size())
                return -1;
        } else if (asciiLower(d[i]) != first) {
            continue;
        }
        qsizetype j = 1;
        while (j < n && asciiLower(d[i + j]) == char16_t(lower[j]))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

qsizetype schemePrefixLength(QStringView s)
{
    const qsizetype n = s.size();
    // http and https first: their four letters in one word, in any case.
    if (n >= 7) {
        quint64 word;
        std::memcpy(&word, s.utf16(), sizeof word);
        constexpr quint64 http = 0x0070'0074'0074'0068ULL; // "http", first letter lowest
        if ((word | 0x0020'0020'0020'0020ULL) == http) {
            const char16_t *d = s.utf16();
            if (d[4] == u':' && d[5] == u'/' && d[6] == u'/')
                return 7;
            if ((d[4] | 0x20) == u's' && n >= 8 && d[5] == u':' && d[6] == u'/' && d[7] == u'/')
                return 8;
        }
    }
    // The shortest match is one letter and "://", four units.
    if (n < 4 || !isAsciiLetter(s[0].unicode()))
        return 0;
    qsizetype i = 1;
    while (i < n) {
        const char16_t c = s[i].unicode();
        if (isAsciiAlnum(c) || c == '+' || c == '.' || c == '-')
            ++i;
        else
            break;
    }
    if (i + 3 <= n && s[i] == u':' && s[i + 1] == u'/' && s[i + 2] == u'/')
        return i + 3;
    return 0;
}

// Walks the bytes one sequence at a time: the lead byte sets how many bytes follow and which range
// the second byte may have. An empty run is valid.
bool isValidUtf8(const char *data, qsizetype size)
{
    const auto *p = reinterpret_cast<const unsigned char *>(data);
    qsizetype i = 0;
    while (i < size) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int need;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII; 80 to BF
        // are continuation bytes and cannot lead.
        if (b >= 0xC2 && b <= 0xDF) {
            need = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            need = 2;
            // After E0 a second byte below A0 would be an overlong form; after ED one above 9F
            // would encode a surrogate (U+D800 to U+DFFF).
            if (b == 0xE0)
                lo = 0xA0;
            if (b == 0xED)
                hi = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            need = 3;
            // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
            // U+10FFFF.
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;
        } else {
            return false;
        }
        // i + need is the position of the last byte of the sequence. E2 82 at the end of a run of
        // two gives 0 + 2 >= 2, a truncated sequence, and nothing past the end is read.
        if (i + need >= size)
            return false;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return false;
        // Only the second byte has a narrowed range; later ones need just the 10xxxxxx form.
        for (int k = 2; k <= need; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += need + 1;
    }
    return true;
}

std::optional<QString> percentDecodeUtf8(QStringView s)
{
    if (!s.contains(u'%'))
        return s.toString();
    return address::percentDecode(s.toString());
}

// A unit outside ASCII may have a lower-case form too, so it sends the whole text through Qt's
// Unicode lower-casing, as a capital A to Z does.
QString toLowerText(QStringView s)
{
    for (QChar c : s) {
        if (c.unicode() >= 0x80 || (c.unicode() >= 'A' && c.unicode() <= 'Z'))
            return s.toString().toLower();
    }
    return s.toString();
}

namespace {

struct CommonAttribute {
    QString name;
    bool repeats; // its values mostly repeat from one entry to the next
};

// The row order matters: a row's position is its `common` number, and the first eight must match
// the commonName constants. Rows marked true are also numbered among themselves, so group-title is
// common 3 and repeating 0, tvg-shift common 5 and repeating 1.
const CommonAttribute kCommonAttributes[] = {
    {QStringLiteral("tvg-id"), false},        {QStringLiteral("tvg-name"), false},
    {QStringLiteral("tvg-logo"), false},      {QStringLiteral("group-title"), true},
    {QStringLiteral("tvg-chno"), false},      {QStringLiteral("tvg-shift"), true},
    {QStringLiteral("radio"), true},          {QStringLiteral("realtime"), true},
    {QStringLiteral("catchup"), true},        {QStringLiteral("catchup-days"), true},
    {QStringLiteral("catchup-source"), true}, {QStringLiteral("catchup-type"), true},
    {QStringLiteral("timeshift"), true},      {QStringLiteral("tvg-rec"), true},
    {QStringLiteral("tvg-url"), false},       {QStringLiteral("x-tvg-url"), false},
    {QStringLiteral("url-tvg"), false},       {QStringLiteral("tvg-country"), true},
    {QStringLiteral("tvg-language"), true},   {QStringLiteral("tvg-type"), true},
};

// The common names of one length; the longest name has 14 characters.
struct CommonOfLength {
    // The fullest length is eight, with five names (tvg-name, tvg-logo, tvg-chno, realtime,
    // tvg-type). Raise this before a seventh name of one length is added.
    static constexpr int kMost = 6;
    struct Candidate {
        const QString *name;
        int common;
        int repeating; // -1 for a name whose values do not repeat
    } candidates[kMost];
    int count = 0;
};

// The common name equal to a lower-cased name, else none.
const CommonOfLength::Candidate *commonNamed(QStringView key)
{
    // Built on the first call and kept for good. The candidates point at the names in
    // kCommonAttributes, which lives as long as the program.
    static const auto byLength = [] {
        std::array<CommonOfLength, 16> table{};
        int repeating = 0;
        int common = 0;
        for (const CommonAttribute &k : kCommonAttributes) {
            CommonOfLength &same = table[size_t(k.name.size())];
            Q_ASSERT(same.count < CommonOfLength::kMost);
            if (same.count < CommonOfLength::kMost) // else the name is read as uncommon
                same.candidates[same.count++] = {&k.name, common, k.repeats ? repeating : -1};
            // Both numbers advance even for a name that found no room, so `common` stays equal to
            // the row's position.
            ++common;
            repeating += k.repeats ? 1 : 0;
        }
        Q_ASSERT(repeating <= RecentAttributeValues::kNames && common <= AttributeName::kCommonNames);
        // Ties the named constants to the rows: moving one of the first eight rows stops a debug
        // build here.
        Q_ASSERT(kCommonAttributes[commonName::tvgId].name == u"tvg-id" &&
                 kCommonAttributes[commonName::tvgName].name == u"tvg-name" &&
                 kCommonAttributes[commonName::tvgLogo].name == u"tvg-logo" &&
                 kCommonAttributes[commonName::groupTitle].name == u"group-title" &&
                 kCommonAttributes[commonName::tvgChno].name == u"tvg-chno" &&
                 kCommonAttributes[commonName::tvgShift].name == u"tvg-shift" &&
                 kCommonAttributes[commonName::radio].name == u"radio" &&
                 kCommonAttributes[commonName::realtime].name == u"realtime");
        return table;
    }();
    const qsizetype n = key.size();
    // The length is the index into the table, so names of 16 units or more must leave before it is
    // used.
    if (n >= qsizetype(byLength.size()))
        return nullptr;
    const CommonOfLength &same = byLength[size_t(n)];
    for (int c = 0; c < same.count; ++c) {
        const CommonOfLength::Candidate &k = same.candidates[c];
        if (sameUnits(key.utf16(), reinterpret_cast<const char16_t *>(k.name->constData()), n))
            return &k;
    }
    return nullptr;
}

} // namespace

// Lower-case ASCII names skip the folding and its allocation. "TVG-ID" is folded to "tvg-id" and
// then gets the same stored key and numbers (common 0, repeating -1).
AttributeName readAttributeName(QStringView name)
{
    const char16_t *d = name.utf16();
    bool lower = true;
    for (qsizetype i = 0; i < name.size() && lower; ++i)
        lower = d[i] < 0x80 && !(d[i] >= 'A' && d[i] <= 'Z');
    if (lower)
        return readLowerAttributeName(name);
    QString folded = name.toString().toLower();
    if (const CommonOfLength::Candidate *k = commonNamed(folded))
        return AttributeName{*k->name, k->common, k->repeating};
    return AttributeName{std::move(folded)};
}

// Nothing is folded here: a name with a capital would miss the common names and keep its capital
// in the key.
AttributeName readLowerAttributeName(QStringView name)
{
    if (const CommonOfLength::Candidate *k = commonNamed(name))
        return AttributeName{*k->name, k->common, k->repeating};
    return AttributeName{name.toString()};
}

// Takes the key and numbers from commonNamed, so a name read through this table has the same
// AttributeName as one read by readLowerAttributeName. Rows are added in their order, which puts
// the names an entry reads first in each bucket.
const CommonNameStarts &buildCommonNameStarts()
{
    static const CommonNameStarts table = [] {
        CommonNameStarts t;
        for (const CommonAttribute &common : kCommonAttributes) {
            const CommonOfLength::Candidate *candidate = commonNamed(common.name);
            if (!candidate) // read as an uncommon name
                continue;
            const QString withEquals = common.name + u'=';
            const auto *d = reinterpret_cast<const char16_t *>(withEquals.constData());
            Q_ASSERT(common.name.size() >= 5 && withEquals.size() <= CommonNameStarts::kUnits);
            // "radio=" falls in bucket (114 + 111 * 5 + 61 * 3) % 64 = 852 % 64 = 20. Its sixth
            // unit is the "=", which is why the sign is appended before hashing and why names need
            // at least five characters.
            const size_t bucket = CommonNameStarts::bucketOf(d);
            Q_ASSERT(t.counts[bucket] < CommonNameStarts::kPerBucket);
            if (t.counts[bucket] == CommonNameStarts::kPerBucket) // left to the general reading
                continue;
            CommonNameStarts::Start &start = t.starts[bucket][t.counts[bucket]++];
            // Units after the "=" keep a zero mask and a zero value, so whatever follows the sign
            // in the text has no effect on the match.
            for (qsizetype i = 0; i < withEquals.size(); ++i) {
                start.units[i] = d[i];
                start.mask[i] = 0xFFFF;
            }
            start.name = AttributeName{*candidate->name, candidate->common, candidate->repeating};
        }
        return t;
    }();
    return table;
}

// `length` is written only on a match and leaves out the "=", so text[length] is that sign.
const AttributeName *readCommonNameBeforeEquals(QStringView text, qsizetype &length)
{
    const AttributeName *name = commonNameStarts().read(text);
    if (name)
        length = name->key.size();
    return name;
}

QString attributeKey(QStringView name, int *repeating)
{
    AttributeName read = readAttributeName(name);
    if (repeating)
        *repeating = read.repeating;
    // The key is a member of a local, which a plain return would copy; the move hands it over.
    return std::move(read.key);
}

QString RecentAttributeValues::value(int repeating, QStringView text)
{
    const QString *stored = kept(repeating, text);
    return stored ? *stored : text.toString();
}

// The pointer leads to one of the eight places kept for this name. Once eight further texts have
// been stored there the place holds another text, so a caller that needs the value for longer must
// copy the QString.
const QString *RecentAttributeValues::kept(int repeating, QStringView text)
{
    // The -1 of a name without repeating values ends here too, before it can index the array.
    if (repeating < 0 || repeating >= kNames || text.size() > RecentTexts::kLongest)
        return nullptr;
    RecentTexts &recent = recent_[repeating];
    int at = recent.indexOf(text);
    if (at < 0)
        at = recent.keep(text.toString());
    return &recent.at(at);
}

// An empty index_ means the map is small and is scanned; otherwise the index alone answers.
qsizetype TextMap::indexOf(QStringView key) const
{
    if (!index_.isEmpty())
        return index_.value(key.toString(), -1);
    const qsizetype n = key.size();
    for (size_t i = 0; i < items_.size(); ++i) {
        const QString &k = items_[i].first;
        // Lengths are compared first, so the tests below can read n units of both. Keys that share
        // one stored copy match by pointer alone, and the n > 0 test keeps back() off empty texts.
        if (k.size() != n)
            continue;
        // Names of one length mostly differ at their end (tvg-name, tvg-logo).
        if (k.constData() == key.data() ||
            (n > 0 && k.back() == key.back() &&
             sameUnits(reinterpret_cast<const char16_t *>(k.constData()), key.utf16(), n)) ||
            n == 0)
            return qsizetype(i);
    }
    return -1;
}

// The pointer is into items_, so adding or removing a pair can invalidate it.
const QString *TextMap::find(QStringView key) const
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &items_[size_t(i)].second;
}

QString TextMap::value(QStringView key, const QString &fallback) const
{
    const QString *v = find(key);
    return v ? *v : fallback;
}

// Callers make sure the key is absent: with an index, a second insert of the same key would move
// its position to the later pair.
void TextMap::append(QString key, QString value)
{
    items_.emplace_back(std::move(key), std::move(value));
    // `key` has been moved from by now, so the index takes the stored copy. The 33rd pair is the
    // one that first builds the index.
    if (!index_.isEmpty())
        index_.insert(items_.back().first, size() - 1);
    else if (size() > kIndexFrom)
        rebuildIndex();
}

// Positions of the keys; the first position wins for a key held twice.
void TextMap::rebuildIndex()
{
    index_.clear();
    if (size() <= kIndexFrom)
        return;
    index_.reserve(size());
    // Runs from the back because a QHash insert overwrites: the lowest position is written last
    // and stays.
    for (size_t i = items_.size(); i-- > 0;)
        index_.insert(items_[i].first, qsizetype(i));
}

bool TextMap::insertIfAbsent(QString key, QString value)
{
    if (indexOf(key) >= 0)
        return false;
    append(std::move(key), std::move(value));
    return true;
}

void TextMap::set(QString key, QString value)
{
    // The pair keeps its place, so the index needs no change.
    if (const qsizetype i = indexOf(key); i >= 0) {
        items_[size_t(i)].second = std::move(value);
        return;
    }
    append(std::move(key), std::move(value));
}

// The new pair goes to the end even when it replaces one, so the order of the map can change.
void TextMap::putCaseInsensitive(QString key, QString value)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) {
            items_.erase(it);
            // Erasing moved the later pairs down by one, which makes their indexed positions
            // stale. The break below is needed as well, since the iterator is no longer valid.
            if (!index_.isEmpty())
                rebuildIndex();
            break;
        }
    }
    append(std::move(key), std::move(value));
}

void TextMap::putAllCaseInsensitive(std::vector<Pair> pairs)
{
    // Up to 32 pairs in total, repeated scans are cheap. Beyond that, each single put could scan
    // the list and rebuild the index, which makes the work quadratic.
    if (size() + qsizetype(pairs.size()) <= kIndexFrom) {
        for (Pair &p : pairs)
            putCaseInsensitive(std::move(p.first), std::move(p.second));
        return;
    }
    // A pair survives when no later pair has its name ignoring case; the
    // survivors keep their order, the new ones after the old ones.
    QHash<QString, qsizetype> lastNew; // folded name -> position of its last pair
    lastNew.reserve(qsizetype(pairs.size()));
    // A later insert overwrites an earlier one: for "Referer", "referer" the entry ends as 1, and
    // only the second pair is kept below.
    for (size_t i = 0; i < pairs.size(); ++i)
        lastNew.insert(pairs[i].first.toCaseFolded(), qsizetype(i));
    std::vector<Pair> kept;
    kept.reserve(items_.size() + pairs.size());
    for (Pair &p : items_) {
        if (!lastNew.contains(p.first.toCaseFolded()))
            kept.push_back(std::move(p));
    }
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The name is folded before its own pair is moved from, and no later step reads that pair
        // again.
        if (lastNew.value(pairs[i].first.toCaseFolded()) == qsizetype(i))
            kept.push_back(std::move(pairs[i]));
    }
    items_ = std::move(kept);
    rebuildIndex();
}

bool DistinctTexts::append(QStringView text)
{
    // seen_ stays empty until the list passes 32 texts, so an empty set means that the list itself
    // must be searched.
    if (seen_.isEmpty()) {
        for (const QString &t : list_) {
            if (t == text)
                return false;
        }
        list_.append(text.toString());
        // The set is filled from the whole list, including texts the caller had put there before.
        // From then on only additions made through this method are known to it.
        if (list_.size() > TextMap::kIndexFrom)
            seen_ = QSet<QString>(list_.begin(), list_.end());
        return true;
    }
    QString own = text.toString();
    if (seen_.contains(own))
        return false;
    seen_.insert(own);
    list_.append(std::move(own));
    return true;
}

// Copies the address, so unlike the in-place form the result does not depend on the life of
// `line`.
PipeSplit splitPipeHeaders(QStringView line)
{
    PipeSplitView split = splitPipeHeadersInPlace(line);
    return {split.address.toString(), std::move(split.headers)};
}

PipeSplitView splitPipeHeadersInPlace(QStringView line)
{
    PipeSplitView result;
    // The last bar is the one tested, so earlier bars stay in the address. When the tail does not
    // read as headers, the whole line is the address, untrimmed.
    const qsizetype bar = lastIndexOfChar(line, u'|');
    if (bar < 0 || !isPipeHeaderTail(line.sliced(bar + 1))) {
        result.address = line;
        return result;
    }
    // Of two headers whose names differ only in case, the later one is kept.
    result.headers.putAllCaseInsensitive(pipeHeaderPairs(line.sliced(bar + 1)));
    result.address = trimmed(line.first(bar));
    return result;
}

// Makes the same test as splitPipeHeadersInPlace, so the two agree on whether a line has headers.
std::optional<QString> pipeHeaderTail(QStringView line)
{
    const qsizetype bar = lastIndexOfChar(line, u'|');
    if (bar < 0 || !isPipeHeaderTail(line.sliced(bar + 1)))
        return std::nullopt;
    return line.sliced(bar + 1).toString();
}

bool hasPlayableNetworkScheme(QStringView address)
{
    const qsizetype len = schemePrefixLength(address);
    if (len == 0)
        return false;
    const QStringView scheme = address.first(len - 3);
    // Nearly every address is http or https: no look-up in the list for them.
    return equalsLowerAscii(scheme, "http") || equalsLowerAscii(scheme, "https") || isPlayableNetworkScheme(scheme);
}

// The whole trimmed text has to match, so " TRUE " is true, while "yes!" and an empty text give
// the fallback.
bool textBool(QStringView text, bool fallback)
{
    const QStringView t = trimmed(text);
    for (const char *yes : {"1", "true", "yes", "on", "y"}) {
        if (equalsLowerAscii(t, yes))
            return true;
    }
    for (const char *no : {"0", "false", "no", "off", "n"}) {
        if (equalsLowerAscii(t, no))
            return false;
    }
    return fallback;
}

} // namespace torvel::m3u
