/*
 * Turns raw guide text into usable values: it decodes character references, strips markup and
 * control characters, cuts text to a byte limit, picks a text by language and parses times and
 * episode numbers. Where it can, it works on views: unchanged text comes back as a view of the
 * input, and changed text is built in a TextArena, so such a result needs both the input and the
 * arena to stay alive. Decoding and cleaning are separate calls; cleanGuideText leaves references
 * as they are. Input that can't be parsed gives none or an EpisodeNumber without values.
 */
#include "guide/xmltv_text.h"

#include "frame/text_scan.h"
#include "guide/xmltv_records.h"

namespace torvel {

namespace {

// The character of a reference body (the text between "&" and ";"), or -1.
qint32 referenceValue(QStringView body)
{
    if (body == u"amp")
        return '&';
    if (body == u"lt")
        return '<';
    if (body == u"gt")
        return '>';
    if (body == u"quot")
        return '"';
    if (body == u"apos")
        return '\'';
    if (body.size() < 2 || body[0] != u'#')
        return -1;
    // XML itself allows only the lower-case "x"; the upper-case form is taken too.
    const bool hex = body[1] == u'x' || body[1] == u'X';
    const QStringView digits = body.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        return -1;
    qint64 v = 0;
    for (const QChar ch : digits) {
        const int d =
            hex ? text::hexDigitValue(ch.unicode()) : (text::isAsciiDigit(ch.unicode()) ? ch.unicode() - '0' : -1);
        if (d < 0)
            return -1;
        v = v * (hex ? 16 : 10) + d;
        // Testing after each digit keeps v small, so a long run of digits can't overflow it.
        if (v > 0x10FFFF)
            return -1;
    }
    // These numbers are written correctly but name no usable character, so the reference is
    // replaced. A result of -1 instead leaves the reference in the text as it stands.
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
        return text::kReplacementCharacter;
    return qint32(v);
}

// The longest body of a recognised reference: "#1114111", "#x0010FFFF" and
// leading zeros aside; longer bodies are searched to this bound only, since
// zeros can pad a number.
constexpr qsizetype kMaxReferenceScan = 64;

template <typename Out>
void appendCodePoint(Out &out, char32_t c)
{
    // Code points above U+FFFF need two UTF-16 units: U+1F600 becomes D83D DE00.
    if (c > 0xFFFF) {
        out.append(QChar::highSurrogate(c));
        out.append(QChar::lowSurrogate(c));
    } else {
        out.append(char16_t(c));
    }
}

// Copies s in runs: from marks the first unit not yet written and moves past the ";" of each
// decoded reference. The output isn't scanned again, so an ampersand that comes out of one
// reference can't begin another.
template <typename Out>
void appendDecoded(Out &out, QStringView s)
{
    const qsizetype n = s.size();
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] != u'&')
            continue;
        const qsizetype bound = std::min(n, i + 1 + kMaxReferenceScan);
        qsizetype semi = i + 1;
        while (semi < bound && s[semi] != u';')
            ++semi;
        // No ";" within the bound: the "&" is ordinary text and goes out with the run it stands
        // in.
        if (semi >= bound)
            continue;
        const qint32 v = referenceValue(s.sliced(i + 1, semi - i - 1));
        if (v < 0)
            continue;
        out.append(s.sliced(from, i - from));
        appendCodePoint(out, char32_t(v));
        // The loop's own increment then steps over the ";".
        i = semi;
        from = semi + 1;
    }
    out.append(s.sliced(from));
}

// Tab and LF are kept. CR isn't listed either, because normaliseBreaksAndControls turns it into LF
// before it asks.
bool isDroppedControl(char16_t c)
{
    return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F;
}

// "<br", blanks, an optional "/", ">" at i: the length of the match, or 0.
qsizetype matchBr(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    // Setting bit 0x20 folds case: 0x42 "B" and 0x62 "b" both give 0x62, and no other unit does. A
    // br tag with attributes doesn't match here; removeTags later deletes it without leaving a
    // line break.
    if (i + 3 > n || (s[i + 1].unicode() | 0x20) != 'b' || (s[i + 2].unicode() | 0x20) != 'r')
        return 0;
    qsizetype j = i + 3;
    while (j < n && text::isSpace(s[j].unicode()))
        ++j;
    if (j < n && s[j] == u'/')
        ++j;
    return (j < n && s[j] == u'>') ? j + 1 - i : 0;
}

// "<", an optional "/", an ASCII letter, anything but "<" and ">", then ">"
// at i: the length of the match, or 0.
qsizetype matchTag(QStringView s, qsizetype i)
{
    const qsizetype n = s.size();
    qsizetype j = i + 1;
    if (j < n && s[j] == u'/')
        ++j;
    // Requiring a letter keeps text such as "a < b" or "<3" intact.
    if (j >= n || !text::isAsciiLetter(s[j].unicode()))
        return 0;
    for (++j; j < n; ++j) {
        if (s[j] == u'>')
            return j + 1 - i;
        // Another "<" before any ">" means that the first one was plain text; the caller copies it
        // and tries again at the second.
        if (s[j] == u'<')
            return 0;
    }
    return 0;
}

QString replaceBrTags(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype m = s[i] == u'<' ? matchBr(s, i) : 0;
        if (m > 0) {
            out += u'\n';
            i += m;
        } else {
            out += s[i++];
        }
    }
    return out;
}

QString removeTags(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype m = s[i] == u'<' ? matchTag(s, i) : 0;
        if (m > 0)
            i += m;
        else
            out += s[i++];
    }
    return out;
}

// Steps 1 and 2 of the cleaning: CR and CR LF to LF, control characters out.
QString normaliseBreaksAndControls(QStringView s, bool &sawSurrogate, bool &sawLt)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c == '\r') {
            out += u'\n';
            // CR LF is one break, so its LF is consumed together with the CR.
            if (i + 1 < n && s[i + 1] == u'\n')
                ++i;
            continue;
        }
        if (isDroppedControl(c))
            continue;
        // The two flags let cleanGuideText leave out the passes that would find nothing to do.
        sawSurrogate = sawSurrogate || QChar::isSurrogate(c);
        sawLt = sawLt || c == '<';
        out += QChar(c);
    }
    return out;
}

// Swaps one unit for one unit, so the length stays the same. A correct pair is stepped over as a
// whole; otherwise its low half would be taken for a stray.
void replaceUnpairedSurrogates(QString &s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode()))
            ++i;
        else if (QChar::isSurrogate(c))
            s[i] = QChar(char16_t(text::kReplacementCharacter));
    }
}

// Up to `max` ASCII digits at i; none unless at least one. Moves i past them.
std::optional<qint64> readDigits(QStringView s, qsizetype &i, int max)
{
    // The callers pass a max of 4 to 6, which keeps v far from overflow. Digits beyond max stay
    // unread at i, and the caller decides whether they matter.
    qint64 v = 0;
    int count = 0;
    while (i < s.size() && count < max && text::isAsciiDigit(s[i].unicode())) {
        v = v * 10 + (s[i].unicode() - '0');
        ++i;
        ++count;
    }
    return count > 0 ? std::optional<qint64>(v) : std::nullopt;
}

// Only s is folded, so word has to be given in lower case.
bool equalsAsciiNoCase(QStringView s, QLatin1StringView word)
{
    if (s.size() != word.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (text::asciiLower(s[i].unicode()) != char16_t(word[i].unicode()))
            return false;
    }
    return true;
}

// The zone of an XMLTV time in minutes east of UTC, or none.
std::optional<int> parseZone(QStringView z)
{
    // A time without a zone counts as UTC.
    if (z.isEmpty() || equalsAsciiNoCase(z, QLatin1StringView("z")) || equalsAsciiNoCase(z, QLatin1StringView("gmt")) ||
        equalsAsciiNoCase(z, QLatin1StringView("utc")))
        return 0;
    if (z[0] != u'+' && z[0] != u'-')
        return std::nullopt;
    // Sign, two digits of hours, an optional ":", two digits of minutes.
    const qsizetype colon = z.size() == 6 && z[3] == u':' ? 1 : 0;
    // Five units fit "+0130" and six fit "+01:30", where the colon shifts the minute digits by one
    // place.
    if (z.size() != 5 + colon)
        return std::nullopt;
    const QChar digits[4] = {z[1], z[2], z[3 + colon], z[4 + colon]};
    for (const QChar c : digits) {
        if (!text::isAsciiDigit(c.unicode()))
            return std::nullopt;
    }
    const int hours = (digits[0].unicode() - '0') * 10 + (digits[1].unicode() - '0');
    const int minutes = (digits[2].unicode() - '0') * 10 + (digits[3].unicode() - '0');
    // 840 minutes are 14 hours, the largest offset accepted in either direction. "+0530" gives 5 *
    // 60 + 30 = 330, and "-0530" gives -330.
    if (minutes > 59 || hours * 60 + minutes > 840)
        return std::nullopt;
    return z[0] == u'-' ? -(hours * 60 + minutes) : hours * 60 + minutes;
}

int daysInMonth(qint64 year, unsigned month)
{
    // month indexes this table, so it has to be 1 to 12; parseXmltvTime tests that earlier in the
    // same condition. By the leap rule February has 28 days in 1900 and 29 in 2000.
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// Nothing is checked here: both units must exist and be ASCII digits.
int twoDigits(QStringView s, qsizetype at) { return (s[at].unicode() - '0') * 10 + (s[at + 1].unicode() - '0'); }

} // namespace

// ---- the arena ---------------------------------------------------------------

void TextArena::reset(qsizetype capacity)
{
    // Ends the life of the views handed out so far, both those into the buffer and those into
    // spilled strings.
    buffer_.clear();
    if (buffer_.capacity() < size_t(capacity))
        buffer_.reserve(size_t(capacity));
    spill_.clear();
    building_ = nullptr;
}

QStringView TextArena::add(QStringView text)
{
    begin();
    append(text);
    return finish();
}

void TextArena::begin()
{
    // from_ marks where the current text starts, so only one text can be under construction at a
    // time.
    from_ = buffer_.size();
    building_ = nullptr;
}

void TextArena::append(QStringView piece)
{
    // A text that no longer fits moves to a string of its own in spill_. With a capacity of 100,
    // 90 units in use and a piece of 20, 110 exceeds 100, so the part since from_ is copied out
    // and the buffer is cut back to from_, which leaves that room to later texts.
    if (!building_ && buffer_.size() + size_t(piece.size()) > buffer_.capacity()) {
        // Views already handed out point into the buffer: it never grows.
        spill_.emplace_front(reinterpret_cast<const QChar *>(buffer_.data() + from_),
                             qsizetype(buffer_.size() - from_));
        buffer_.resize(from_);
        building_ = &spill_.front();
    }
    if (building_)
        building_->append(piece);
    else
        buffer_.insert(buffer_.end(), piece.utf16(), piece.utf16() + piece.size());
}

QStringView TextArena::finish()
{
    // Clearing building_ lets the next text start in the buffer again; the spilled string itself
    // stays in spill_.
    if (building_)
        return *std::exchange(building_, nullptr);
    return QStringView(buffer_.data() + from_, qsizetype(buffer_.size() - from_));
}

// ---- references ------------------------------------------------------------------

void appendXmlDecoded(QString &out, QStringView s) { appendDecoded(out, s); }

// Without an "&" the arena isn't touched and the result is the input view itself, valid only while
// the input is.
QStringView decodeXmlReferences(QStringView text, TextArena &arena)
{
    if (!text.contains(u'&'))
        return text;
    arena.begin();
    appendDecoded(arena, text);
    return arena.finish();
}

QString decodeXmlReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    appendXmlDecoded(out, text);
    return out;
}

QString decodeAttributeBytes(QByteArrayView bytes)
{
    // QString::fromUtf8 substitutes invalid sequences instead of failing, so a damaged attribute
    // still gives a value.
    const QString text = QString::fromUtf8(bytes);
    return text.contains(u'&') ? decodeXmlReferences(text) : text;
}

std::optional<QString> cleanGuideText(QStringView text)
{
    TextArena arena;
    const std::optional<QStringView> v = cleanGuideText(text, arena);
    // The arena ends with this call, so the result has to be copied out first.
    return v ? std::optional<QString>(v->toString()) : std::nullopt;
}

// Text that isn't plain is worked on as a copy: breaks and controls first, then surrogates, then
// tags. The trim comes last because removing a tag can expose blanks at the ends or leave nothing
// at all.
std::optional<QStringView> cleanGuideText(QStringView text, TextArena &arena)
{
    // Most texts need nothing but the trim.
    bool plain = true;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // The test sees single units, so even a correct surrogate pair takes the longer path, as
        // does a CR.
        if (c < 0x20 ? (c != '\t' && c != '\n') : (c == '<' || c == 0x7F || QChar::isSurrogate(c))) {
            plain = false;
            break;
        }
    }
    const auto nonEmpty = [](QStringView t) { return t.isEmpty() ? std::nullopt : std::optional<QStringView>(t); };
    if (plain)
        return nonEmpty(trimGuideSpace(text));
    bool sawSurrogate = false;
    bool sawLt = false;
    QString s = normaliseBreaksAndControls(text, sawSurrogate, sawLt);
    if (sawSurrogate)
        replaceUnpairedSurrogates(s);
    // Line-break tags become LF first, since removeTags would delete them with the rest.
    if (sawLt)
        s = removeTags(replaceBrTags(s));
    const QStringView t = trimGuideSpace(s);
    return t.isEmpty() ? std::nullopt : std::optional<QStringView>(arena.add(t));
}

QString limitUtf8Bytes(const QString &text)
{
    const QStringView cut = limitUtf8Bytes(QStringView(text));
    // Equal sizes mean that nothing was cut, so the string is returned without building a new one.
    return cut.size() == text.size() ? text : cut.toString();
}

QStringView limitUtf8Bytes(QStringView text)
{
    // A single unit takes at most 3 bytes in UTF-8, and a pair takes 4 for its two units, so a
    // text this short can't exceed the limit.
    if (text.size() <= kGuideTextBytes / 3)
        return text;
    qsizetype bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t c = text[i].unicode();
        const bool pair = QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode());
        // An unpaired surrogate counts as 3 bytes, the size of U+FFFD in UTF-8.
        const int size = pair ? 4 : c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
        // The cut falls before the character that would go over, so a pair is not split. Blanks
        // left at the cut are trimmed, which can make the result shorter than the limit allows.
        if (bytes + size > kGuideTextBytes)
            return trimGuideSpaceEnd(text.first(i));
        bytes += size;
        i += pair ? 2 : 1;
    }
    return text;
}

namespace {

// The text up to the first "-" or "_", trimmed.
QStringView primaryLanguagePart(QStringView lang)
{
    // "en-GB" and "en_US" both give "en".
    for (qsizetype i = 0; i < lang.size(); ++i) {
        if (lang[i] == u'-' || lang[i] == u'_')
            return trimGuideSpace(lang.first(i));
    }
    return trimGuideSpace(lang);
}

bool isAscii(QStringView s)
{
    for (const QChar c : s) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// wantPart has to be cut to its primary part already; only a is cut here. ASCII parts are compared
// without building strings.
bool samePrimaryLanguage(QStringView a, QStringView wantPart)
{
    const QStringView part = primaryLanguagePart(a);
    if (isAscii(part) && isAscii(wantPart)) {
        if (part.size() != wantPart.size())
            return false;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (text::asciiLower(part[i].unicode()) != text::asciiLower(wantPart[i].unicode()))
                return false;
        }
        return true;
    }
    // ASCII folding would miss other letters, so these parts are lowered by Qt first.
    return part.toString().toLower() == wantPart.toString().toLower();
}

} // namespace

// The first text in the wanted language wins, otherwise the first text of all. With "en-GB"
// preferred and texts in "de" and "en", the second is taken; with "fr" preferred it is the first.
// Pairs without a text are passed over, and if none has one the result is none.
std::optional<QStringView> pickViewByLanguage(std::span<const LangTextView> pairs, QStringView preferred)
{
    const QStringView want = primaryLanguagePart(preferred);
    std::optional<QStringView> first;
    for (const LangTextView &pair : pairs) {
        if (!pair.text)
            continue;
        if (!first)
            first = pair.text;
        if (pair.lang && samePrimaryLanguage(*pair.lang, want))
            return pair.text;
    }
    return first;
}

std::optional<QString> pickByLanguage(const QList<LangText> &pairs, QStringView preferred)
{
    // The views borrow from pairs, so only the picked text is copied.
    std::vector<LangTextView> views;
    views.reserve(size_t(pairs.size()));
    for (const LangText &pair : pairs)
        views.push_back({pair.first ? std::optional<QStringView>(*pair.first) : std::nullopt,
                         pair.second ? std::optional<QStringView>(*pair.second) : std::nullopt});
    const std::optional<QStringView> picked = pickViewByLanguage(views, preferred);
    return picked ? std::optional<QString>(picked->toString()) : std::nullopt;
}

QString primaryLanguage(QStringView lang) { return primaryLanguagePart(lang).toString().toLower(); }

// Reads year, month and day, then optional hours, minutes and seconds, which count as 0 when
// absent, then an optional zone.
std::optional<UtcMicros> parseXmltvTime(QStringView input)
{
    const QStringView s = trimGuideSpace(input);
    qsizetype digits = 0;
    while (digits < s.size() && digits < 14 && text::isAsciiDigit(s[digits].unicode()))
        ++digits;
    // Eight digits are the date alone, and an odd count would split a field. Digits after the
    // fourteenth remain in the rest, where parseZone turns them down.
    if (digits < 8 || digits % 2 != 0)
        return std::nullopt;
    qsizetype z = digits;
    while (z < s.size() && text::isSpace(s[z].unicode()))
        ++z;
    const std::optional<int> offset = parseZone(s.sliced(z));
    if (!offset)
        return std::nullopt;
    const qint64 year = twoDigits(s, 0) * 100 + twoDigits(s, 2);
    const int month = twoDigits(s, 4);
    const int day = twoDigits(s, 6);
    const int hour = digits >= 10 ? twoDigits(s, 8) : 0;
    const int minute = digits >= 12 ? twoDigits(s, 10) : 0;
    const int second = digits >= 14 ? twoDigits(s, 12) : 0;
    // The order matters: daysInMonth may run only after the month has passed its range test. A
    // leap second written as 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, unsigned(month)) || hour > 23 || minute > 59 ||
        second > 59)
        return std::nullopt;
    // Local time east of UTC is ahead, so the offset is subtracted: 03:04 at "+0100" is 02:04 UTC.
    // A result on the day before or after needs no special case, because the days are already part
    // of the sum.
    const qint64 seconds = daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 +
                           second - qint64(*offset) * 60;
    return UtcMicros(std::chrono::seconds(seconds));
}

// The numbers in this notation start at 0, so 1 is added. What follows a "/" is ignored: "2/13"
// gives 3.
std::optional<qint64> parseXmltvNsPart(QStringView part)
{
    const qsizetype slash = part.indexOf(u'/');
    const QStringView t = trimGuideSpace(slash < 0 ? part : part.first(slash));
    if (t.isEmpty() || t.size() > 6)
        return std::nullopt;
    qsizetype i = 0;
    const std::optional<qint64> v = readDigits(t, i, 6);
    // Digits must fill the whole part, so "3a" gives none and not 4.
    if (!v || i != t.size())
        return std::nullopt;
    return *v + 1;
}

// "1.4.0/2" gives season 2 and episode 5; the third field isn't read. A field that is blank or
// unusable becomes none without affecting the other, but a text without a dot gives neither.
EpisodeNumber parseXmltvNs(QStringView text)
{
    const qsizetype dot = text.indexOf(u'.');
    if (dot < 0)
        return {};
    const qsizetype next = text.indexOf(u'.', dot + 1);
    const QStringView second = text.sliced(dot + 1, (next < 0 ? text.size() : next) - dot - 1);
    return {parseXmltvNsPart(text.first(dot)), parseXmltvNsPart(second)};
}

// Tries each "s" that doesn't follow a letter until one fits. In "Series 2, S02 E05" the first "S"
// has no digits after it and the final "s" of the word follows a letter, so the match is season 2,
// episode 5.
EpisodeNumber parseOnscreen(QStringView s)
{
    const qsizetype n = s.size();
    for (qsizetype p = 0; p < n; ++p) {
        if ((s[p].unicode() | 0x20) != 's' || (p > 0 && text::isAsciiLetter(s[p - 1].unicode())))
            continue;
        qsizetype i = p + 1;
        while (i < n && text::isSpace(s[i].unicode()))
            ++i;
        const std::optional<qint64> season = readDigits(s, i, 4);
        if (!season)
            continue;
        while (i < n && text::isSpace(s[i].unicode()))
            ++i;
        // One separator may stand between the numbers, with blanks around it: "S1.E2" and "S1 -
        // E2" match, "S1--E2" doesn't.
        if (i < n && (s[i] == u'-' || s[i] == u'.' || s[i] == u'_' || s[i] == u' '))
            ++i;
        while (i < n && text::isSpace(s[i].unicode()))
            ++i;
        if (i >= n || (s[i].unicode() | 0x20) != 'e')
            continue;
        ++i;
        while (i < n && text::isSpace(s[i].unicode()))
            ++i;
        // Without digits after the "e" the search goes on from p, not from i, so a later match is
        // still found.
        if (const std::optional<qint64> episode = readDigits(s, i, 5))
            return {season, episode};
    }
    return {};
}

} // namespace torvel
