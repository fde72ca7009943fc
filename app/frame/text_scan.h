#pragma once
// Character tests of hand-written text scanners (names, playlist lines),
// faster than the general library calls on short texts. White space is the
// set that ECMAScript's \s and trim count: ASCII tab to carriage return,
// space, the no-break spaces, the Unicode space separators, the line and
// paragraph separators and U+FEFF.

#include <QStringView>

namespace torvel::text {

inline bool isSpace(char16_t c)
{
    if (c < 0x80)
        return c == ' ' || (c >= 0x09 && c <= 0x0D);
    return c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

// Unicode White_Space and U+FEFF: isSpace and the next-line character U+0085.
inline bool isUnicodeSpace(char16_t c) { return isSpace(c) || c == 0x0085; }

// The text without the characters at both ends for which isTrimmed holds.
template <typename Pred>
QStringView trimmedBy(QStringView s, Pred isTrimmed)
{
    qsizetype b = 0, e = s.size();
    const char16_t *d = s.utf16();
    while (b < e && isTrimmed(d[b]))
        ++b;
    while (e > b && isTrimmed(d[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Trimming as the playlist and input rules count white space: Unicode
// White_Space (U+0085 included) and U+FEFF.
inline QStringView trimmed(QStringView s) { return trimmedBy(s, isUnicodeSpace); }

// The white space of XML and JSON: space, tab, line feed, carriage return.
inline bool isXmlJsonSpace(char16_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// U+FFFD, which stands for what could not be decoded.
inline constexpr char16_t kReplacementCharacter = 0xFFFD;

inline bool isAsciiDigit(char16_t c) { return c >= '0' && c <= '9'; }
inline bool isAsciiLetter(char16_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
inline bool isAsciiAlnum(char16_t c) { return isAsciiDigit(c) || isAsciiLetter(c); }
// A letter or digit of ASCII or "_", as identifiers and file extensions have.
inline bool isAsciiWordChar(char16_t c) { return isAsciiAlnum(c) || c == '_'; }

// The value of a hexadecimal digit (either case), or -1.
inline int hexDigitValue(char16_t c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    const char16_t l = char16_t(c | 0x20);
    if (l >= 'a' && l <= 'f')
        return l - 'a' + 10;
    return -1;
}

// Where the first character of text that is one of chars stands, or -1.
inline qsizetype indexOfAnyOf(QStringView text, QStringView chars)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (chars.contains(text[i]))
            return i;
    }
    return -1;
}
inline char16_t asciiLower(char16_t c) { return (c >= 'A' && c <= 'Z') ? char16_t(c + 32) : c; }

// True for a text of one or more ASCII digits and nothing else.
inline bool isAsciiDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (!isAsciiDigit(c.unicode()))
            return false;
    return true;
}

// Arabic-Indic (U+0660 to U+0669) and Extended Arabic-Indic (U+06F0 to
// U+06F9) digits as the ASCII digit of the same value; any other character
// unchanged.
inline char16_t asciiDigitOf(char16_t c)
{
    if (c >= 0x0660 && c <= 0x0669)
        return char16_t(u'0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9)
        return char16_t(u'0' + (c - 0x06F0));
    return c;
}

} // namespace torvel::text
