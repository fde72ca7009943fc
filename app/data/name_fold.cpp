/*
 * Reduces names and ids to forms that can be compared. foldName lower-cases a text, drops
 * combining marks and replaces accented Latin and variant Arabic letters. epgNameKey starts from
 * that result and strips bracketed groups, a leading code, quality words and finally everything
 * but letters and digits. Folding has to come first, because the later helpers match lower-case
 * ASCII only. normalizedXmlId stands apart: it trims and lower-cases but keeps accents and
 * punctuation.
 */
#include "data/name_fold.h"

#include "frame/text_scan.h"

namespace torvel {

namespace {

// Replacement of a lower-case Latin letter with a diacritic, or nullptr.
const char *latinFold(char16_t c)
{
    // Outer bounds of the table below; an entry above 0x021B needs this limit raised, or it is
    // never reached.
    if (c < 0x00DF || c > 0x021B)
        return nullptr;
    if (c >= 0x00E0 && c <= 0x00E5)
        return "a";
    if (c >= 0x00E8 && c <= 0x00EB)
        return "e";
    if (c >= 0x00EC && c <= 0x00EF)
        return "i";
    // The range stops before 0x00F7, the division sign, which must stay unfolded; 0x00F8 has its
    // own case.
    if (c >= 0x00F2 && c <= 0x00F6)
        return "o";
    if (c >= 0x00F9 && c <= 0x00FC)
        return "u";
    switch (c) {
    case 0x00DF: return "ss";
    case 0x00E6: return "ae";
    case 0x00E7: return "c";
    case 0x00F0: return "d";
    case 0x00F1: return "n";
    case 0x00F8: return "o";
    case 0x00FD:
    case 0x00FF:
    case 0x0177: return "y";
    case 0x00FE: return "th";
    case 0x0101:
    case 0x0103:
    case 0x0105: return "a";
    case 0x0107:
    case 0x0109:
    case 0x010B:
    case 0x010D: return "c";
    case 0x010F:
    case 0x0111: return "d";
    case 0x0113:
    case 0x0115:
    case 0x0117:
    case 0x0119:
    case 0x011B: return "e";
    case 0x011D:
    case 0x011F:
    case 0x0121:
    case 0x0123: return "g";
    case 0x0125:
    case 0x0127: return "h";
    case 0x0129:
    case 0x012B:
    case 0x012D:
    case 0x012F:
    case 0x0131: return "i";
    case 0x0133: return "ij";
    case 0x0135: return "j";
    case 0x0137: return "k";
    case 0x013A:
    case 0x013C:
    case 0x013E:
    case 0x0140:
    case 0x0142: return "l";
    case 0x0144:
    case 0x0146:
    case 0x0148:
    case 0x0149: return "n";
    case 0x014D:
    case 0x014F:
    case 0x0151: return "o";
    case 0x0153: return "oe";
    case 0x0155:
    case 0x0157:
    case 0x0159: return "r";
    case 0x015B:
    case 0x015D:
    case 0x015F:
    case 0x0161:
    case 0x0219: return "s";
    case 0x0163:
    case 0x0165:
    case 0x0167:
    case 0x021B: return "t";
    case 0x0169:
    case 0x016B:
    case 0x016D:
    case 0x016F:
    case 0x0171:
    case 0x0173: return "u";
    case 0x0175: return "w";
    case 0x017A:
    case 0x017C:
    case 0x017E: return "z";
    default: return nullptr;
    }
}

// Unifies spelling variants: alef with hamza, madda or wasla becomes bare alef, alef maksura
// becomes yeh, and teh marbuta becomes heh. foldName sends every character without a Latin
// replacement through here, so the digit mapping at the end is not limited to Arabic text.
char16_t arabicFold(char16_t c)
{
    switch (c) {
    case 0x0623:
    case 0x0625:
    case 0x0622:
    case 0x0671: return 0x0627;
    case 0x0649: return 0x064A;
    case 0x0629: return 0x0647;
    default: break;
    }
    return text::asciiDigitOf(c);
}

// Arabic marks that the search tokenizer would otherwise split words at:
// Quranic annotation marks, the extended harakat, the superscript alef and
// the small high marks. Only the non-spacing marks of these blocks go; the
// signs and small letters among them stay.
bool isExtraArabicMark(char16_t c)
{
    // The blocks alone are too wide: U+06D6 is a non-spacing mark and goes, while U+06DD, a format
    // character in the same block, stays.
    const bool inBlock =
        (c >= 0x0610 && c <= 0x061A) || (c >= 0x0653 && c <= 0x065F) || c == 0x0670 || (c >= 0x06D6 && c <= 0x06ED);
    return inBlock && QChar::category(char32_t(c)) == QChar::Mark_NonSpacing;
}

// Removes each shortest group from `open` to the next `close` on one line.
QString removeGroups(const QString &text, char16_t open, char16_t close)
{
    if (!text.contains(QChar(open)))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = text[i].unicode();
        if (c == open) {
            // The search ignores further openers, so groups do not nest: "[a[b]c" loses "[a[b]"
            // and leaves "c".
            qsizetype j = i + 1;
            while (j < n) {
                const char16_t d = text[j].unicode();
                if (d == close || d == '\n' || d == '\r' || d == 0x2028 || d == 0x2029)
                    break;
                ++j;
            }
            // An opener whose line ends before a closer is kept as ordinary text, and the scan
            // resumes right after it.
            if (j < n && text[j].unicode() == close) {
                i = j + 1;
                continue;
            }
        }
        out.append(QChar(c));
        ++i;
    }
    return out;
}

// Length of the leading code of two to four letters with its separator, or 0.
qsizetype leadingCodeLength(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] >= u'a' && s[i] <= u'z')
        ++i;
    // For "uk: bbc" i is 2 and the result is 4, leaving "bbc". A first word of one letter or of
    // five and more is never a code.
    if (i < 2 || i > 4)
        return 0;
    qsizetype j = i;
    while (j < n && text::isSpace(s[j].unicode()))
        ++j;
    if (j >= n)
        return 0;
    qsizetype end;
    // A colon or bar counts with or without spaces, but a hyphen needs space on both sides: "uk -
    // bbc" loses its code, while "sat-1" stays whole.
    if (s[j] == u':' || s[j] == u'|') {
        end = j + 1;
    } else if (s[j] == u'-' && j > i && j + 1 < n && text::isSpace(s[j + 1].unicode())) {
        end = j + 2;
    } else {
        return 0;
    }
    while (end < n && text::isSpace(s[end].unicode()))
        ++end;
    return end;
}

// Length of a quality word starting at i, including the boundary after it, or 0.
qsizetype qualityWordAt(QStringView s, qsizetype i)
{
    static const char *const words[] = {"uhd",  "fhd",   "hd",   "sd",    "4k",    "8k",     "hevc", "h.265",
                                        "h265", "h.264", "h264", "50fps", "60fps", "backup", "raw",  "multi"};
    const qsizetype n = s.size();
    for (const char *w : words) {
        qsizetype k = 0;
        while (w[k] && i + k < n && s[i + k].unicode() == char16_t(w[k]))
            ++k;
        if (w[k])
            continue;
        // The word must end here: in "hdr" the "hd" matches but "r" follows, so the search goes on
        // and ends at 0. The character after the word is only looked at; the returned length
        // covers the word itself.
        if (i + k == n || !text::isAsciiWordChar(s[i + k].unicode()))
            return k;
    }
    return 0;
}

} // namespace

QString foldName(QStringView in)
{
    bool ascii = true;
    for (QChar c : in) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    // ASCII text holds no marks or accented letters, so it maps one to one and the result has the
    // input's length.
    if (ascii) {
        QString out(in.size(), Qt::Uninitialized);
        char16_t *o = reinterpret_cast<char16_t *>(out.data());
        for (qsizetype i = 0; i < in.size(); ++i)
            o[i] = text::asciiLower(in[i].unicode());
        return out;
    }
    // Lower-casing precedes the table, which knows only lower-case letters: "É" becomes "é", then
    // "e".
    const QString lower = in.toString().toLower();
    QString out;
    out.reserve(lower.size());
    for (QChar qc : lower) {
        const char16_t c = qc.unicode();
        // Dropping combining marks makes "e" followed by U+0301 fold to the same "e" as the single
        // character "é".
        if ((c >= 0x0300 && c <= 0x036F) || c == 0x0640 || (c >= 0x064B && c <= 0x0652) || isExtraArabicMark(c))
            continue;
        if (const char *rep = latinFold(c)) {
            out.append(QLatin1String(rep));
            continue;
        }
        out.append(QChar(arabicFold(c)));
    }
    return out;
}

// "UK: BBC One [FHD] HD" folds to lower case, loses "[fhd]", then "uk: ", then "hd", and ends as
// "bbcone". The key can be empty for a non-empty name, as for "HD" alone.
QString epgNameKey(QStringView in)
{
    if (in.isEmpty())
        return {};
    QString s = foldName(in);
    // Groups go before trimming and the code check, so in "[x] uk: bbc" the code comes to stand at
    // the start and is found.
    s = removeGroups(s, u'[', u']');
    s = removeGroups(s, u'(', u')');
    // v is a view into s, so s must not change from here on.
    QStringView v = text::trimmedBy(s, text::isUnicodeSpace);
    v = v.sliced(leadingCodeLength(v));

    QString out;
    out.reserve(v.size());
    const qsizetype n = v.size();
    qsizetype i = 0;
    while (i < n) {
        const char16_t c = v[i].unicode();
        // Quality words are tried only at the start of a word, so the "hd" in "xhd" stays. This
        // must precede the character filter, which would drop the dot of "h.265".
        if (text::isAsciiWordChar(c) && (i == 0 || !text::isAsciiWordChar(v[i - 1].unicode()))) {
            if (const qsizetype len = qualityWordAt(v, i)) {
                i += len;
                continue;
            }
        }
        // A surrogate pair is judged as one code point and kept or dropped whole; a lone half is
        // no letter and is dropped below.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(v[i + 1].unicode())) {
            const char32_t cp = QChar::surrogateToUcs4(c, v[i + 1].unicode());
            if (QChar::isLetterOrNumber(cp)) {
                out.append(v[i]);
                out.append(v[i + 1]);
            }
            i += 2;
            continue;
        }
        if (c < 0x80 ? text::isAsciiAlnum(c) : QChar::isLetterOrNumber(char32_t(c)))
            out.append(QChar(c));
        ++i;
    }
    return out;
}

// " BBC1.uk " becomes "bbc1.uk". Ids with non-ASCII characters take the general lower-casing at
// the end, where "É" becomes "é" and not "e".
QString normalizedXmlId(const QString &xmlId)
{
    const QStringView t = text::trimmedBy(xmlId, text::isUnicodeSpace);
    // Most ids are plain ASCII: lower-case those without the general mapping.
    bool ascii = true;
    bool upper = false;
    for (const QChar c : t) {
        ascii = ascii && c.unicode() < 0x80;
        upper = upper || (c >= u'A' && c <= u'Z');
    }
    if (ascii && !upper)
        return t.size() == xmlId.size() ? xmlId : t.toString(); // nothing to change: shared, not copied
    if (ascii) {
        QString out(t.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < t.size(); ++i)
            out[i] = QChar(text::asciiLower(t[i].unicode()));
        return out;
    }
    return t.toString().toLower();
}

} // namespace torvel
