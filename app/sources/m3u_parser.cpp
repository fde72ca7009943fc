#include "sources/m3u_parser.h"

#include "frame/async/ready_step.h"
#include "sources/m3u_line_texts.h"

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

// Blanks between attributes: space, tab, vertical tab, form feed and no-break
// space. Units up to the space are looked up in a mask of their bits.
inline bool isAttributeBlank(char16_t c)
{
    constexpr quint64 kBlanks = quint64(1) << 0x20 | quint64(1) << 0x09 | quint64(1) << 0x0B | quint64(1) << 0x0C;
    return c <= 0x20 ? (kBlanks >> c) & 1 : c == 0xA0;
}

inline bool isBinaryControl(char16_t c) { return c <= 0x08 || (c >= 0x0E && c <= 0x1F); }

// C0 controls, DEL and C1 controls: never part of an address, a shown name,
// a group or an id.
inline bool isControlCharacter(QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); }

bool hasControlCharacter(QStringView text) { return std::any_of(text.begin(), text.end(), isControlCharacter); }

// The text without its control characters, trimmed again when it had any.
void dropControlCharacters(QString &text)
{
    if (!hasControlCharacter(text))
        return;
    text.removeIf(isControlCharacter);
    text = m3u::trimmed(text).toString();
}

void dropControlCharacters(std::optional<QString> &text)
{
    if (!text)
        return;
    dropControlCharacters(*text);
    if (text->isEmpty())
        text.reset();
}

QString cleanValue(QStringView v)
{
    bool dirty = false;
    for (QChar c : v)
        dirty = dirty || c == u'\r' || c == u'\n' || c == QChar(0);
    if (!dirty)
        return m3u::trimmed(v).toString();
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        if (c != u'\r' && c != u'\n' && c != QChar(0))
            out.append(c);
    }
    return m3u::trimmed(out).toString();
}

// Players write option values in quotes (http-user-agent="Dalvik/2.1.0 ..."):
// one pair of enclosing quotes is not part of the value.
QString withoutEnclosingQuotes(QString value)
{
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
        return value.sliced(1, value.size() - 2);
    return value;
}

// The trimmed attribute value, if not empty, into `out`, which is empty;
// an untrimmed value is shared, not copied.
void setTrimmedAttribute(std::optional<QString> &out, const QString *value)
{
    if (!value)
        return;
    const QStringView t = m3u::trimmed(*value);
    if (t.isEmpty())
        return;
    if (t.size() == value->size())
        out.emplace(*value);
    else
        out.emplace(t.toString());
}

QString canonicalHeaderName(const QString &name)
{
    if (m3u::equalsLowerAscii(name, "user-agent"))
        return QStringLiteral("User-Agent");
    if (m3u::equalsLowerAscii(name, "referer") || m3u::equalsLowerAscii(name, "referrer"))
        return QStringLiteral("Referer");
    if (m3u::equalsLowerAscii(name, "origin"))
        return QStringLiteral("Origin");
    if (m3u::equalsLowerAscii(name, "cookie"))
        return QStringLiteral("Cookie");
    return name;
}

void splitGroups(const QString &text, QStringList &groups)
{
    if (!text.contains(u';')) {
        const QStringView t = m3u::trimmed(text);
        if (!t.isEmpty())
            groups.append(t.size() == text.size() ? text : t.toString());
        return;
    }
    m3u::DistinctTexts distinct(groups);
    for (QStringView part : text.tokenize(u';')) {
        const QStringView t = m3u::trimmed(part);
        if (!t.isEmpty())
            distinct.append(t);
    }
}

bool hasDrmKodiProp(const M3uTextMap &props)
{
    for (const auto &[key, value] : props) {
        const qsizetype dot = m3u::lastIndexOfChar(key, u'.');
        const QStringView last = dot < 0 ? QStringView(key) : QStringView(key).sliced(dot + 1);
        if (m3u::equalsAscii(last, "license_type") || m3u::equalsAscii(last, "license_key") ||
            m3u::equalsAscii(last, "drm") || m3u::equalsAscii(last, "drm_legacy"))
            return true;
    }
    return false;
}

std::optional<int> parseChannelNumber(const QString *value)
{
    if (!value)
        return std::nullopt;
    const QStringView t = m3u::trimmed(*value);
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    int n = 0;
    for (QChar c : t) {
        if (!m3u::isAsciiDigit(c.unicode()))
            return std::nullopt;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

bool isExtensionTail(QStringView s, qsizetype dot)
{
    const qsizetype len = s.size() - dot - 1;
    if (len < 1 || len > 5)
        return false;
    for (qsizetype i = dot + 1; i < s.size(); ++i) {
        if (!m3u::isAsciiAlnum(s[i].unicode()))
            return false;
    }
    return true;
}

} // namespace

// ---- text forms --------------------------------------------------------------

M3uRejected::M3uRejected(M3uRejectReason reason)
    : std::runtime_error(("M3uRejected(" + m3uRejectReasonName(reason) + ")").toStdString()), reason_(reason)
{}

QString M3uRejected::toString() const { return QString::fromUtf8(what()); }

const ItemKey &placeholderKey()
{
    // Literal text: the copy each new entry takes counts no references.
    static const ItemKey key = ItemKey::fromValidText(QStringLiteral("u:-"));
    return key;
}

QString M3uEntry::toString() const
{
    QString s = QStringLiteral("M3uEntry(#") + QString::number(index) + u' ' + storedText(kind) + u' ' + key.text() +
                QLatin1String(" \"") + name + u'"';
    if (repeat)
        s += QLatin1String(" repeat");
    if (invalid)
        s += QLatin1String(" invalid:") + m3uInvalidReasonName(*invalid);
    s += u')';
    return s;
}

// ---- attribute scanning ----------------------------------------------------------

namespace {

// The characters of an attribute name: kStop for those that end it (blanks,
// quotes, "," and "="), kUpper for the capitals.
struct NameChars {
    static constexpr unsigned char kStop = 1, kUpper = 2;
    unsigned char ascii[128] = {};
    constexpr NameChars()
    {
        for (char c : {' ', '\t', '\v', '\f', '"', '\'', ',', '='})
            ascii[int(c)] = kStop;
        for (char c = 'A'; c <= 'Z'; ++c)
            ascii[int(c)] = kUpper;
    }
};
constexpr NameChars kNameChars;

// The end of the name that starts at `i`; `lower` tells whether it is
// lower-case ASCII.
qsizetype nameEnd(const char16_t *d, qsizetype i, qsizetype n, bool &lower)
{
    lower = true;
#if defined(__SSE2__)
    // Eight units at a time: the stops, and the units that are no lower-case ASCII.
    const auto same = [](__m128i v, char16_t c) { return _mm_cmpeq_epi16(v, _mm_set1_epi16(short(c))); };
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + i));
        const __m128i stops = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(same(v, u' '), same(v, u'\t')), _mm_or_si128(same(v, u'\v'), same(v, u'\f'))),
            _mm_or_si128(_mm_or_si128(same(v, u'"'), same(v, u'\'')),
                         _mm_or_si128(_mm_or_si128(same(v, u','), same(v, u'=')), same(v, 0xA0))));
        // Units from 0x8000 compare as negative: not capitals.
        const __m128i upper =
            _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16('A' - 1)), _mm_cmplt_epi16(v, _mm_set1_epi16('Z' + 1)));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        const unsigned stop = unsigned(_mm_movemask_epi8(stops));
        const unsigned notLower = unsigned(_mm_movemask_epi8(_mm_andnot_si128(ascii, _mm_set1_epi16(-1)))) |
                                  unsigned(_mm_movemask_epi8(upper));
        if (stop) {
            const unsigned at = unsigned(__builtin_ctz(stop));
            if (notLower & ((1u << at) - 1))
                lower = false;
            return i + qsizetype(at >> 1);
        }
        if (notLower)
            lower = false;
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = d[i];
        if (c >= 128) {
            if (c == 0xA0)
                break;
            lower = false;
            continue;
        }
        const unsigned char kind = kNameChars.ascii[c];
        if (kind == NameChars::kStop)
            break;
        if (kind == NameChars::kUpper)
            lower = false;
    }
    return i;
}

// Adds an attribute unless its name is there. While the map started empty,
// the common names met so far are the bits of `commonSeen`: most names are
// common, and those need no search. `entryNamePlaces` notes where the names
// an entry reads went (M3uExtInf::entryNamePlaces). A value is shared with a
// recent one of its name, else copied into `texts` when given.
struct AttributeSink {
    M3uTextMap &map;
    int *entryNamePlaces;
    m3u::RecentAttributeValues *recent;
    m3u::LineTexts *texts;
    const bool fresh = map.isEmpty();
    quint32 commonSeen = 0;

    // An uncommon name, or any in a map that did not start empty: the map is
    // searched for it.
    [[gnu::noinline]] void addSearched(const m3u::AttributeName &name, QStringView value)
    {
        QString text = recent && name.repeating >= 0 ? recent->value(name.repeating, value)
                       : texts                       ? texts->copy(value)
                                                     : value.toString();
        map.insertIfAbsent(name.key, std::move(text));
    }

    [[gnu::always_inline]] void add(const m3u::AttributeName &name, QStringView value)
    {
        static_assert(m3u::AttributeName::kCommonNames <= 32);
        const int common = name.common;
        if (!fresh || common < 0) {
            addSearched(name, value);
            return;
        }
        const quint32 bit = quint32(1) << common;
        if (commonSeen & bit)
            return;
        commonSeen |= bit;
        if (common < m3u::commonName::kEntryRead)
            entryNamePlaces[common] = int(map.size()) + 1;
        // The value is made in its place in the map.
        if (recent && name.repeating >= 0) {
            if (const QString *kept = recent->kept(name.repeating, value))
                map.appendAbsent(name.key, *kept);
            else
                map.appendAbsent(name.key, value.toString());
        } else if (texts) {
            texts->copyInto(map.appendAbsentNull(name.key), value);
        } else {
            map.appendAbsent(name.key, value.toString());
        }
    }
};

// The scan with the title as a view into the text.
// `texts`, when given, holds the copies of the values that are not shared
// with recent ones.
std::optional<QStringView> scanAttributes(QStringView text, qsizetype start, bool titleMode, M3uTextMap &map,
                                          m3u::RecentAttributeValues *recent = nullptr, int *entryNamePlaces = nullptr,
                                          m3u::LineTexts *texts = nullptr)
{
    std::array<int, m3u::commonName::kEntryRead> unused;
    AttributeSink sink{map, entryNamePlaces ? entryNamePlaces : unused.data(), recent, texts};
    const m3u::CommonNameStarts &commonNames = m3u::commonNameStarts();
    const char16_t *d = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = start;
    m3u::AttributeName uncommon; // the name read when it is no common one
    while (true) {
        while (i < n && isAttributeBlank(d[i]))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (d[i] == u',') {
            if (titleMode)
                return m3u::trimmed(text.sliced(i + 1));
            ++i;
            continue;
        }
        const m3u::AttributeName *common = commonNames.read(text.sliced(i));
        qsizetype w;
        if (common) {
            w = i + common->key.size();
        } else {
            bool lower = true;
            w = nameEnd(d, i, n, lower);
            if (w == i) { // a quote or "=" on its own
                ++i;
                continue;
            }
            if (w >= n || d[w] != u'=') {
                i = w;
                continue;
            }
            const QStringView rawName = text.sliced(i, w - i);
            uncommon = lower ? m3u::readLowerAttributeName(rawName) : m3u::readAttributeName(rawName);
        }
        const m3u::AttributeName &name = common ? *common : uncommon;
        const qsizetype v = w + 1;
        qsizetype from = v; // the value's units, from `from` to `to`
        qsizetype to;
        if (v >= n || (d[v] != u'"' && d[v] != u'\'')) {
            qsizetype e = v;
            while (e < n && !isAttributeBlank(d[e]) && !(titleMode && d[e] == u','))
                ++e;
            to = e;
            i = e;
        } else {
            from = v + 1;
            const qsizetype close = m3u::indexOfChar(text, d[v], v + 1);
            if (close >= 0) {
                to = close;
                i = close + 1;
            } else {
                const qsizetype lastComma = titleMode ? m3u::lastIndexOfChar(text, u',') : -1;
                if (lastComma <= v) {
                    sink.add(name, text.sliced(from));
                    return std::nullopt;
                }
                to = lastComma;
                i = lastComma;
            }
        }
        sink.add(name, text.sliced(from, to - from));
    }
}

} // namespace

std::optional<QString> scanM3uAttributes(QStringView text, qsizetype start, bool titleMode, M3uTextMap &map)
{
    if (const std::optional<QStringView> title = scanAttributes(text, start, titleMode, map))
        return title->toString();
    return std::nullopt;
}

namespace {

// Reads an #EXTINF line's attributes and title into `ext`, whose attribute
// list is empty. The values and the title are copied into `texts`, which has
// room for them.
void readExtInf(QStringView rest, m3u::RecentAttributeValues *recent, m3u::LineTexts &texts, M3uExtInf &ext)
{
    ext.attributes.reserve(8);
    qsizetype i = 0;
    while (i < rest.size() && isAttributeBlank(rest[i].unicode()))
        ++i;
    while (i < rest.size()) {
        const char16_t c = rest[i].unicode();
        if (m3u::isAsciiDigit(c) || c == u'+' || c == u'-' || c == u'.')
            ++i;
        else
            break;
    }
    if (const std::optional<QStringView> title =
            scanAttributes(rest, i, true, ext.attributes, recent, ext.entryNamePlaces.data(), &texts)) {
        // A title equal to the tvg-name shares its text.
        const int tvgNamePlace = ext.entryNamePlaces[m3u::commonName::tvgName];
        const QString *tvgName = tvgNamePlace ? &ext.attributes.items()[size_t(tvgNamePlace - 1)].second : nullptr;
        const bool same =
            tvgName && tvgName->size() == title->size() &&
            m3u::sameUnits(reinterpret_cast<const char16_t *>(tvgName->constData()), title->utf16(), title->size());
        ext.title = same ? QString(*tvgName) : texts.copy(*title);
    }
}

// Each value has an "=" and the title a "," of its own before it in the line,
// so the line's length holds them with a terminator each.
qsizetype extInfTextUnits(QStringView rest) { return rest.size() + 1; }

} // namespace

M3uExtInf parseExtInf(QStringView rest, m3u::RecentAttributeValues *recent)
{
    M3uExtInf ext;
    m3u::LineTexts texts(extInfTextUnits(rest));
    readExtInf(rest, recent, texts, ext);
    return ext;
}

std::optional<int> parseTvgShift(std::optional<QStringView> text)
{
    if (!text)
        return std::nullopt;
    QString t = m3u::trimmed(*text).toString();
    t.replace(u',', u'.');
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    if (t.isEmpty() || t.size() > 24)
        return std::nullopt;
    // A decimal number: sign, digits with an optional fraction, optional exponent.
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < t.size() && m3u::isAsciiDigit(t[i].unicode()))
        ++i, ++digits;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        while (i < t.size() && m3u::isAsciiDigit(t[i].unicode()))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        qsizetype exp = 0;
        while (i < t.size() && m3u::isAsciiDigit(t[i].unicode()))
            ++i, ++exp;
        if (exp == 0)
            return std::nullopt;
    }
    if (i != t.size())
        return std::nullopt;
    bool ok = false;
    const double hours = t.toDouble(&ok);
    if (!ok || !std::isfinite(hours) || std::fabs(hours) > 24)
        return std::nullopt;
    return int(std::round(hours * 60));
}

QString entryNameFromUrl(QStringView address)
{
    QStringView cut = address;
    if (const qsizetype h = m3u::indexOfChar(cut, u'#'); h >= 0)
        cut = cut.first(h);
    if (const qsizetype q = m3u::indexOfChar(cut, u'?'); q >= 0)
        cut = cut.first(q);
    QStringView authority;
    QStringView path = cut;
    if (const qsizetype scheme = m3u::schemePrefixLength(cut)) {
        const QStringView rest = cut.sliced(scheme);
        const qsizetype slash = m3u::indexOfChar(rest, u'/');
        authority = slash < 0 ? rest : rest.first(slash);
        path = slash < 0 ? QStringView() : rest.sliced(slash);
        if (const qsizetype at = m3u::lastIndexOfChar(authority, u'@'); at >= 0)
            authority = authority.sliced(at + 1);
    }
    QStringView last;
    for (QStringView part : path.tokenize(u'/', Qt::SkipEmptyParts))
        last = part;
    if (!last.isEmpty()) {
        const QString decoded = m3u::percentDecodeUtf8(last).value_or(last.toString());
        QStringView stem = decoded;
        const qsizetype dot = m3u::lastIndexOfChar(stem, u'.');
        if (dot >= 0 && isExtensionTail(stem, dot))
            stem = stem.first(dot);
        stem = m3u::trimmed(stem);
        if (!stem.isEmpty())
            return stem.toString();
        const QStringView whole = m3u::trimmed(decoded);
        if (!whole.isEmpty())
            return whole.toString();
    }
    if (!authority.isEmpty())
        return authority.toString();
    return address.toString();
}

// ---- parser ---------------------------------------------------------------------

M3uParser::M3uParser(M3uParseOptions options) : options_(std::move(options)), decoder_(options_.forcedEncoding)
{
    if (options_.userAgent)
        userAgent_ = cleanValue(*options_.userAgent);
}

M3uParser::M3uParser(QCoro::AsyncGenerator<QByteArray> bytes, M3uParseOptions options) : M3uParser(std::move(options))
{
    source_.emplace(std::move(bytes));
}

M3uParser::~M3uParser() = default;

void M3uParser::endParse(bool complete)
{
    if (ended_)
        return;
    ended_ = true;
    if (!header_)
        buildHeader();
    M3uParseSummary s = counts_;
    s.complete = complete;
    summary_ = s;
}

// The lines of a piece of text are read as the entries are taken; the
// decoder's buffer stays as it is until it says otherwise.
void M3uParser::text(QStringView chunk) { splitter_.start(chunk, decoder_.lineBreaks()); }

// The lines still unread in the text about to be overwritten are read now.
void M3uParser::overwriting()
{
    QStringView line;
    while (splitter_.nextLine(line))
        handleSplitLine(line, queued_);
}

void M3uParser::handleSplitLine(QStringView line, std::vector<M3uEntry> &out)
{
    const size_t before = out.size();
    try {
        addLineInto(line, out);
    } catch (const M3uRejected &) {
        throw;
    } catch (const std::exception &) {
        out.resize(before); // this line only
    }
}

template <typename Fn>
void M3uParser::guardParse(Fn &&fn)
{
    try {
        fn();
    } catch (const UnsupportedContent &e) {
        endParse(false);
        throw M3uRejected(e.kind() == UnsupportedContentKind::zip ? M3uRejectReason::zip : M3uRejectReason::nestedGzip);
    } catch (...) {
        endParse(false);
        throw;
    }
}

void M3uParser::push(QByteArrayView bytes)
{
    if (!ended_)
        decoder_.push(bytes);
}

void M3uParser::takeAll(std::vector<M3uEntry> &out)
{
    while (M3uEntry *e = nextEntry())
        out.push_back(std::move(*e));
}

void M3uParser::feed(QByteArrayView bytes, std::vector<M3uEntry> &out)
{
    push(bytes);
    takeAll(out);
}

void M3uParser::finish(std::vector<M3uEntry> &out)
{
    if (ended_)
        return;
    close();
    takeAll(out);
}

void M3uParser::close() { closing_ = true; }

M3uEntry *M3uParser::nextEntry()
{
    if (!current_.empty()) {
        spareAttributes_ = std::move(current_.front().attributes);
        spareAttributes_.clear();
        current_.clear();
    }
    while (true) {
        if (queuedTaken_ < queued_.size()) {
            current_.push_back(std::move(queued_[queuedTaken_++]));
            if (queuedTaken_ == queued_.size()) {
                queued_.clear();
                queuedTaken_ = 0;
            }
            return &current_.front();
        }
        if (failure_)
            std::rethrow_exception(std::exchange(failure_, {}));
        if (ended_)
            return nullptr;
        try {
            bool made = false;
            bool more = true;
            guardParse([&] {
                QStringView line;
                while (!made && splitter_.nextLine(line)) {
                    handleSplitLine(line, current_);
                    made = !current_.empty();
                }
                if (made)
                    return;
                if (!closing_) {
                    more = decoder_.step(*this);
                } else if (!decoderFinished_) {
                    decoderFinished_ = true;
                    decoder_.finish(*this);
                } else {
                    if (splitter_.finishLine(line))
                        handleSplitLine(line, current_);
                    made = !current_.empty();
                    endParse(true);
                }
            });
            if (made)
                return &current_.front();
            if (!more)
                return nullptr;
        } catch (...) {
            current_.clear();
            failure_ = std::current_exception();
        }
    }
}

ReadyGenerator<M3uEntry> M3uParser::entries() { return ReadyGenerator<M3uEntry>(generateEntries()); }

QCoro::AsyncGenerator<M3uEntry> M3uParser::generateEntries()
{
    // Ends the parse as cancelled when the consumer drops the stream early.
    struct CancelGuard {
        M3uParser *parser;
        ~CancelGuard() { parser->endParse(false); }
    } guard{this};

    if (!source_)
        throw std::logic_error("M3uParser has no byte source");
    QCoro::AsyncGenerator<QByteArray> &source = *source_;
    auto it = co_await readyStep(source.begin());
    while (true) {
        if (it == source.end())
            close();
        else
            push(*it);
        // One entry at a time: the next is made once the consumer is done
        // with this one, and a chunk that decompresses to a great deal of
        // text is read piece by piece.
        while (M3uEntry *entry = nextEntry())
            co_yield *entry;
        if (ended_)
            co_return;
        co_await readyStep(++it);
    }
}

std::optional<M3uEntry> M3uParser::addLine(QStringView line)
{
    std::vector<M3uEntry> one;
    if (!addLineInto(line, one))
        return std::nullopt;
    return std::move(one.front());
}

bool M3uParser::addLineInto(QStringView rawLine, std::vector<M3uEntry> &out)
{
    const QStringView line = m3u::trimmed(rawLine);
    if (line.isEmpty())
        return false;
    if (!seenNonEmpty_) {
        seenNonEmpty_ = true;
        const QChar c = line.front();
        if (c == u'<' || c == u'[' || c == u'{')
            throw M3uRejected(M3uRejectReason::notPlaylist);
    }
    if (!tagSeen_) {
        for (QChar c : line) {
            if (isBinaryControl(c.unicode()))
                throw M3uRejected(M3uRejectReason::notPlaylist);
        }
    }
    if (line.front() == u'#') {
        handleDirective(line);
        return false;
    }
    return addUrlLineInto(line, out);
}

namespace {

// "#EXTINF" in any case, then ":", " " or a tab: most directive lines.
bool startsWithExtInfTag(QStringView line)
{
    const char16_t *d = line.utf16();
    const auto low = [](char16_t c) { return char16_t(c | 0x20); }; // exact for the letters compared
    return line.size() >= 8 && d[0] == u'#' && low(d[1]) == u'e' && low(d[2]) == u'x' && low(d[3]) == u't' &&
           low(d[4]) == u'i' && low(d[5]) == u'n' && low(d[6]) == u'f' &&
           (d[7] == u':' || d[7] == u' ' || d[7] == u'\t');
}

} // namespace

void M3uParser::handleDirective(QStringView line)
{
    const auto extInf = [this](QStringView rest) {
        tagSeen_ = true;
        if (!header_)
            buildHeader();
        // One block for the line's texts and the address and key after it.
        pending_.texts.reset(extInfTextUnits(rest) + tailRoom_);
        M3uExtInf &ext = pending_.extInf.emplace();
        ext.attributes = std::move(spareAttributes_);
        spareAttributes_.clear();
        readExtInf(rest, &recentValues_, pending_.texts, ext);
    };
    if (startsWithExtInfTag(line)) {
        extInf(line.sliced(8));
        return;
    }
    qsizetype sep = 1;
    while (sep < line.size() && line[sep] != u'\t' && line[sep] != u' ' && line[sep] != u':')
        ++sep;
    const QStringView tag = line.first(sep);
    const QStringView rest = sep < line.size() ? line.sliced(sep + 1) : QStringView();

    if (m3u::equalsLowerAscii(tag, "#extinf")) {
        extInf(rest);
        return;
    }
    if (m3u::equalsLowerAscii(tag, "#extm3u")) {
        tagSeen_ = true;
        if (!header_)
            scanAttributes(rest, 0, false, headerAttributes_);
        return;
    }
    if (m3u::equalsLowerAscii(tag, "#extgrp")) {
        QString g = m3u::trimmed(rest).toString();
        dropControlCharacters(g);
        group_ = g.isEmpty() ? std::nullopt : std::optional<QString>(std::move(g));
        return;
    }
    if (m3u::equalsLowerAscii(tag, "#extvlcopt")) {
        const qsizetype eq = m3u::indexOfChar(rest, u'=');
        if (eq <= 0)
            return;
        const QStringView option = m3u::trimmed(rest.first(eq));
        QString header;
        if (m3u::equalsLowerAscii(option, "http-user-agent"))
            header = QStringLiteral("User-Agent");
        else if (m3u::equalsLowerAscii(option, "http-referrer") || m3u::equalsLowerAscii(option, "http-referer"))
            header = QStringLiteral("Referer");
        else if (m3u::equalsLowerAscii(option, "http-origin"))
            header = QStringLiteral("Origin");
        else if (m3u::equalsLowerAscii(option, "http-cookie"))
            header = QStringLiteral("Cookie");
        else
            return;
        QString value = withoutEnclosingQuotes(cleanValue(rest.sliced(eq + 1)));
        if (!value.isEmpty())
            pending_.vlcHeaders.putCaseInsensitive(std::move(header), std::move(value));
        return;
    }
    if (m3u::equalsLowerAscii(tag, "#kodiprop")) {
        const qsizetype eq = m3u::indexOfChar(rest, u'=');
        if (eq <= 0)
            return;
        const QStringView key = m3u::trimmed(rest.first(eq));
        if (key.isEmpty())
            return;
        pending_.kodiProps.set(key.toString(), m3u::trimmed(rest.sliced(eq + 1)).toString());
        return;
    }
    if (m3u::equalsLowerAscii(tag, "#ext-x-playlist-type")) {
        if (m3u::equalsLowerAscii(m3u::trimmed(rest), "vod")) {
            if (!header_)
                headerVod_ = true;
            else
                pending_.isVod = true;
        }
        return;
    }
    if (!header_ && m3u::startsWithLowerAscii(tag, "#ext-x-"))
        throw M3uRejected(M3uRejectReason::hlsMediaPlaylist);
}

void M3uParser::buildHeader()
{
    M3uHeader h;
    m3u::DistinctTexts epgUrls(h.epgUrls);
    for (const char *name : {"x-tvg-url", "url-tvg", "tvg-url"}) {
        const QString *value = headerAttributes_.find(QString::fromLatin1(name));
        if (!value)
            continue;
        for (QStringView part : QStringView(*value).tokenize(u',')) {
            // A link holding a control character is left out, as an
            // entry's address would be invalid.
            const QStringView t = m3u::trimmed(part);
            if (!t.isEmpty() && !hasControlCharacter(t))
                epgUrls.append(t);
        }
    }
    if (const QString *shift = headerAttributes_.find(u"tvg-shift"))
        h.tvgShiftMinutes = parseTvgShift(QStringView(*shift));
    h.attributes = headerAttributes_;
    h.isVod = headerVod_;
    header_ = std::move(h);
}

const std::optional<QUrl> &M3uParser::baseUri()
{
    if (!baseComputed_) {
        baseComputed_ = true;
        if (options_.baseUrl) {
            const QStringView t = m3u::trimmed(*options_.baseUrl);
            if (m3u::schemePrefixLength(t) > 0) {
                QUrl url(t.toString(), QUrl::TolerantMode);
                if (url.isValid())
                    base_ = url;
            }
        }
    }
    return base_;
}

std::optional<QString> M3uParser::resolveEntryUrl(QStringView reference)
{
    const std::optional<QUrl> &base = baseUri();
    if (!base)
        return std::nullopt;
    const QUrl ref(reference.toString(), QUrl::TolerantMode);
    if (!ref.isValid())
        return std::nullopt;
    const QUrl resolved = base->resolved(ref);
    if (!resolved.isValid())
        return std::nullopt;
    QString text = resolved.toString(QUrl::FullyEncoded);
    if (m3u::schemePrefixLength(text) == 0)
        return std::nullopt;
    return text;
}

// ---- entry rules -------------------------------------------------------------------

namespace {

// The slot of an attribute an entry reads: names of one length are told
// apart by one character, then compared whole.
const QString **entryAttributeSlot(M3uEntryAttributes &a, QStringView key)
{
    switch (key.size()) {
    case 5: return m3u::equalsAscii(key, "radio") ? &a.radio : nullptr;
    case 6: return m3u::equalsAscii(key, "tvg-id") ? &a.tvgId : nullptr;
    case 8:
        switch (key[4].unicode()) {
        case u'n': return m3u::equalsAscii(key, "tvg-name") ? &a.tvgName : nullptr;
        case u'l': return m3u::equalsAscii(key, "tvg-logo") ? &a.logo : nullptr;
        case u'c': return m3u::equalsAscii(key, "tvg-chno") ? &a.chno : nullptr;
        case u't': return m3u::equalsAscii(key, "realtime") ? &a.realtime : nullptr;
        default: return nullptr;
        }
    case 9: return m3u::equalsAscii(key, "tvg-shift") ? &a.shift : nullptr;
    case 11: return m3u::equalsAscii(key, "group-title") ? &a.group : nullptr;
    default: return nullptr;
    }
}

} // namespace

M3uEntryAttributes findEntryAttributes(const M3uTextMap &attributes)
{
    M3uEntryAttributes a;
    for (const auto &[key, value] : attributes) {
        if (const QString **slot = entryAttributeSlot(a, key))
            *slot = &value;
    }
    return a;
}

std::optional<M3uInvalidReason> checkEntryScheme(QStringView address, bool isLocalFile)
{
    if (!isLocalFile && !m3u::hasPlayableNetworkScheme(address))
        return M3uInvalidReason::unsupportedScheme;
    return std::nullopt;
}

M3uEntryClass classifyEntry(QStringView address, QStringView name, bool radio, bool vodHint)
{
    return classifyEntry(address, readPlainAddress(address), name, radio, vodHint);
}

M3uEntryClass classifyEntry(QStringView address, const std::optional<M3uPlainAddress> &plain, QStringView name,
                            bool radio, bool vodHint)
{
    const M3uUrlClass cls = classifyEntryUrl(address, plain, radio, vodHint);
    M3uEntryClass out{cls.kind, std::nullopt};
    if (cls.kind == MediaKind::movie && !cls.strong) {
        // A movie only by its file type: a name with episode numbers makes it an episode.
        out.episodeName = parseEpisodeName(name);
        if (out.episodeName)
            out.kind = MediaKind::episode;
    } else if (cls.kind == MediaKind::episode) {
        out.episodeName = parseEpisodeName(name);
    }
    return out;
}

M3uEpisodeInfo episodeInfoFor(const std::optional<M3uEpisodeName> &parsed, const std::optional<QString> &tvgName,
                              const QString &name, QStringView groupText, M3uNameKeyCache *keys)
{
    QString seriesName;
    if (parsed && !parsed->seriesName.isEmpty())
        seriesName = parsed->seriesName;
    else if (tvgName)
        seriesName = *tvgName;
    else
        seriesName = name;
    M3uEpisodeInfo info{keys ? keys->seriesKey(seriesName, groupText) : seriesItemKey(seriesName, groupText),
                        seriesName, std::nullopt, std::nullopt};
    if (parsed) {
        info.season = parsed->season;
        info.episode = parsed->episode;
    }
    return info;
}

// ---- address lines ---------------------------------------------------------------

bool M3uParser::addUrlLineInto(QStringView line, std::vector<M3uEntry> &out)
{
    // Nearly every address is a plain http or https one, read as it stands:
    // it holds no "|", so no request headers, and it needs neither resolving
    // nor a scheme check. Any other line is split and resolved first.
    std::optional<M3uPlainAddress> plain = readPlainAddress(line);
    m3u::PipeSplitView split;
    if (plain) {
        split.address = line;
    } else {
        split = m3u::splitPipeHeadersInPlace(line);
        if (split.address.isEmpty())
            return false;
    }
    if (!header_)
        buildHeader();
    // The tags before the address are its own: they are read in place and
    // gone after it, however its rules end.
    struct ConsumedTags {
        PendingTags &tags;
        ~ConsumedTags() { tags.clear(); }
    } consumed{pending_};
    PendingTags &tags = pending_;
    M3uExtInf &ext = tags.extInf ? *tags.extInf : tags.extInf.emplace();

    M3uEntry &e = out.emplace_back();
    e.url = tags.texts.copy(split.address);
    if (plain) {
        plain->text = e.url; // the same units, in the entry's copy
    } else {
        const QChar *copied = e.url.constData();
        // A plain address holds visible ASCII only.
        e.invalid =
            hasControlCharacter(e.url) ? std::optional(M3uInvalidReason::controlCharacter) : resolveAddress(e.url);
        // Read again only as another text: cut at its "|", or resolved.
        if (split.address.size() != line.size() || e.url.constData() != copied)
            plain = readPlainAddress(e.url);
        if (!e.invalid && !plain) // a plain address is an http or https one
            e.invalid = checkEntryScheme(e.url, options_.isLocalFile);
    }

    // The key's slot is fetched while the rules before the key run: in the
    // table of the section the address names, else in that of every section,
    // as the section is known only once the entry is classified, and the
    // fetch takes longer than those rules.
    const M3uStreamAddress streamAddress = e.invalid ? M3uStreamAddress{} : readStreamAddress(e.url, plain);
    if (!e.invalid) {
        if (streamAddress.kind) {
            registries_[int(*streamAddress.kind)].prefetch(streamAddress);
        } else {
            for (M3uKeyRegistry &registry : registries_)
                registry.prefetch(streamAddress);
        }
    }
    const M3uEntryAttributes a = entryAttributesOf(ext);
    dropControlCharacters(ext.title);
    const bool titled = !ext.title.isEmpty(); // the name is the title, handed over
    setNames(e, std::move(ext.title), a);
    const M3uEntryClass cls = classify(e, plain, streamAddress.kind, a, tags.isVod);
    QString trimmedGroupTitle;
    const QStringView groupText = setGroups(e, a.group, trimmedGroupTitle);
    setHeaders(e, tags.vlcHeaders, split.headers);
    if (e.kind == MediaKind::episode)
        e.episode = episodeInfoFor(cls.episodeName, e.tvgName, e.name, groupText, &nameKeys_);
    assignKey(e, titled ? e.name : ext.title, e.invalid ? nullptr : &streamAddress, tags.texts);
    count(e);
    setDetails(e, a, std::move(tags.kodiProps));
    e.attributes = std::move(ext.attributes);
    // Room for an address and a key as long as these, within reason.
    constexpr qsizetype kSlack = 16, kMostRoom = 2048;
    tailRoom_ = std::min(kMostRoom, split.address.size() + e.key.text().size() + 2 + kSlack);
    return true;
}

// A relative address resolves against the playlist's link; none when the
// address is usable as it stands.
std::optional<M3uInvalidReason> M3uParser::resolveAddress(QString &address)
{
    if (m3u::schemePrefixLength(address) > 0)
        return std::nullopt;
    if (options_.isLocalFile)
        return M3uInvalidReason::relativeUrlInLocalFile;
    if (!baseUri())
        return M3uInvalidReason::relativeUrlWithoutBase;
    std::optional<QString> resolved = resolveEntryUrl(address);
    if (!resolved)
        return M3uInvalidReason::unresolvableUrl;
    address = std::move(*resolved);
    return std::nullopt;
}

// Ids, and the name: the title, else the tvg-name, else from the address. A
// title that names the entry is moved into it.
void M3uParser::setNames(M3uEntry &e, QString &&title, const M3uEntryAttributes &a)
{
    setTrimmedAttribute(e.tvgId, a.tvgId);
    setTrimmedAttribute(e.tvgName, a.tvgName);
    dropControlCharacters(e.tvgId);
    dropControlCharacters(e.tvgName);
    if (!title.isEmpty()) {
        e.name = std::move(title);
    } else if (e.tvgName) {
        e.name = *e.tvgName;
    } else {
        e.name = entryNameFromUrl(e.url); // decoded: "%00" is a control character too
        dropControlCharacters(e.name);
    }
}

// The groups from group-title, else from the last #EXTGRP (a group-title ends
// it), without control characters; returns the group text that series keys
// are split by: a view into the attribute, the #EXTGRP text or
// `trimmedStore`, which holds a trimmed and cleaned copy.
QStringView M3uParser::setGroups(M3uEntry &e, const QString *groupTitleAttribute, QString &trimmedStore)
{
    if (groupTitleAttribute) {
        const QString *text = groupTitleAttribute;
        const QStringView t = m3u::trimmed(*groupTitleAttribute);
        if (t.size() != groupTitleAttribute->size() || hasControlCharacter(t)) {
            trimmedStore = t.toString();
            dropControlCharacters(trimmedStore);
            text = &trimmedStore;
        }
        if (!text->isEmpty()) {
            groupsOf(*text, e.groups);
            group_.reset();
            return *text;
        }
    }
    if (group_) {
        groupsOf(*group_, e.groups);
        return *group_;
    }
    return {};
}

// Entries near one another mostly have the same few groups: an entry shares
// the list of a recent one with the same text.
void M3uParser::groupsOf(const QString &text, QStringList &groups)
{
    if (const int kept = recentGroupTexts_.indexOf(text); kept >= 0) {
        groups = recentGroups_[kept];
        return;
    }
    splitGroups(text, groups);
    if (text.size() <= m3u::RecentTexts::kLongest)
        recentGroups_[recentGroupTexts_.keep(text)] = groups;
}

// Request headers: the playlist's user agent, then #EXTVLCOPT, then the
// address's "|" part; later ones replace earlier ones.
void M3uParser::setHeaders(M3uEntry &e, const M3uTextMap &vlcHeaders, const M3uTextMap &pipeHeaders) const
{
    // Most entries have no headers of any kind.
    if (userAgent_.isEmpty() && vlcHeaders.isEmpty() && pipeHeaders.isEmpty())
        return;
    std::vector<M3uTextMap::Pair> headers;
    if (!userAgent_.isEmpty())
        headers.emplace_back(QStringLiteral("User-Agent"), userAgent_);
    for (const M3uTextMap *map : {&vlcHeaders, &pipeHeaders}) {
        for (const auto &[name, value] : *map) {
            if (!value.isEmpty())
                headers.emplace_back(canonicalHeaderName(name), value);
        }
    }
    if (!headers.empty())
        e.headers.putAllCaseInsensitive(std::move(headers));
}

// Radio mark and kind; the episode names for the episode facts.
M3uEntryClass M3uParser::classify(M3uEntry &e, const std::optional<M3uPlainAddress> &plain,
                                  std::optional<MediaKind> addressKind, const M3uEntryAttributes &a, bool tagVod) const
{
    e.radio = a.radio && m3u::textBool(*a.radio, false);
    if (addressKind) { // the address's form gives the kind, whatever the rest
        e.kind = *addressKind;
        M3uEntryClass cls{e.kind, std::nullopt};
        if (e.kind == MediaKind::episode)
            cls.episodeName = parseEpisodeName(e.name);
        return cls;
    }
    bool vodHint = false;
    if (a.realtime)
        vodHint = !m3u::textBool(*a.realtime, true);
    vodHint = vodHint || header_->isVod || tagVod;

    M3uEntryClass cls = classifyEntry(e.url, plain, e.name, e.radio, vodHint);
    e.kind = cls.kind;
    return cls;
}

// The item key, and the repeat mark of a valid entry within its section.
void M3uParser::assignKey(M3uEntry &e, const QString &title, const M3uStreamAddress *streamAddress,
                          m3u::LineTexts &texts)
{
    if (!streamAddress) {
        e.key = invalidEntryItemKey(title, e.tvgId, e.tvgName, e.url);
        return;
    }
    M3uKeyRegistry &registry = registries_[int(e.kind)];
    e.key = registry.entryItemKey(title, e.tvgId, e.tvgName, e.url, *streamAddress, &texts);
    // An "x:" key of an address with a numeric id holds that id.
    const bool numericKey = streamAddress->numericId && e.key.text().front() == u'x';
    e.repeat = registry.markSeen(e.key, numericKey ? streamAddress->numericId : std::nullopt);
}

// The entry's index; valid first occurrences count by kind.
void M3uParser::count(M3uEntry &e)
{
    e.index = counts_.entries++;
    if (e.invalid || e.repeat)
        return;
    switch (e.kind) {
    case MediaKind::live: ++counts_.live; break;
    case MediaKind::movie: ++counts_.movies; break;
    case MediaKind::episode: ++counts_.episodes; break;
    }
}

// Logo, channel number, DRM mark, Kodi properties and time shift.
void M3uParser::setDetails(M3uEntry &e, const M3uEntryAttributes &a, M3uTextMap &&kodiProps)
{
    // A logo with a scheme or of data stays as written; another resolves
    // against the playlist's link, where there is one. One that holds a
    // control character is left out, as an address would be invalid.
    setTrimmedAttribute(e.logo, a.logo);
    if (e.logo && hasControlCharacter(*e.logo))
        e.logo.reset();
    if (e.logo && m3u::schemePrefixLength(*e.logo) == 0 && !m3u::startsWithLowerAscii(*e.logo, "data:")) {
        if (!options_.isLocalFile && baseUri())
            e.logo = resolveEntryUrl(*e.logo);
        else
            e.logo.reset();
    }
    e.number = parseChannelNumber(a.chno);
    if (!kodiProps.isEmpty()) { // most entries have none: nothing to hand over
        e.drm = hasDrmKodiProp(kodiProps);
        e.kodiProps = std::move(kodiProps);
    }
    if (a.shift)
        e.tvgShiftMinutes = parseTvgShift(QStringView(*a.shift));
    if (!e.tvgShiftMinutes)
        e.tvgShiftMinutes = header_->tvgShiftMinutes;
}

} // namespace torvel
