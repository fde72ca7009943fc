/*
 * Cleans and checks text typed into playlist fields. The cleaners filter single UTF-16 units; the
 * validate functions clean, trim and then test in a fixed order, so the first failing test decides
 * which issue is reported. validateHttpUrl also splits the address by hand to find the host before
 * parseUri gets the final say. isHttpLink is the plain yes/no test for complete links: it only
 * trims and does not supply a scheme.
 */
#include "sources/input_validation.h"

#include "frame/text_scan.h"
#include "sources/address_text.h"

#include <QRegularExpression>

namespace torvel {

namespace {

// These limits count code points, not UTF-16 units, so a character stored as a surrogate pair uses
// up one.
constexpr qsizetype kLinkMaxLength = 2048;
constexpr qsizetype kNameMaxLength = 60;
constexpr qsizetype kCredentialMaxLength = 128;

// Trimming removes Unicode white space and U+FEFF.
bool isTrimmedSpace(char16_t u) { return text::isUnicodeSpace(u); }

// The class of white space that makes an address unusable. Unlike trimming
// it leaves out U+0085.
bool isInnerSpace(char16_t u) { return u != 0x85 && isTrimmedSpace(u); }

bool isInvisible(char16_t u)
{
    return u == 0x00AD || u == 0x180E || (u >= 0x200B && u <= 0x200D) || (u >= 0x2060 && u <= 0x2064) || u == 0xFEFF;
}

bool isBidiMark(char16_t u)
{
    return u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
}

// Testing one unit at a time is enough because no predicate used here matches a surrogate, so a
// pair is never split.
template <typename Pred>
QString removeIf(const QString &text, Pred pred)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!pred(c.unicode()))
            out.append(c);
    }
    return out;
}

} // namespace

QString stripInvisibleChars(const QString &text) { return removeIf(text, isInvisible); }

QString stripBidiMarks(const QString &text) { return removeIf(text, isBidiMark); }

QString cleanNameText(const QString &text)
{
    // Control characters are removed, not replaced by a space: "A", tab, "B" becomes "AB".
    return removeIf(stripBidiMarks(text), [](char16_t u) { return u < 32 || u == 127; });
}

QString toAsciiDigits(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = QChar(text::asciiDigitOf(c.unicode()));
    return out;
}

bool isInputWhiteSpace(QChar c) { return isTrimmedSpace(c.unicode()); }

QString trimInputText(const QString &text) { return text::trimmedBy(text, text::isUnicodeSpace).toString(); }

bool hasInnerWhiteSpace(const QString &text)
{
    for (QChar c : text) {
        if (isInnerSpace(c.unicode()))
            return true;
    }
    return false;
}

qsizetype codePointLength(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A pair advances the index twice but counts once; a lone surrogate counts as one.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

std::optional<QString> detectUrlScheme(const QString &text)
{
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]{0,31}):"));
    static const QRegularExpression portPattern(QStringLiteral("^[0-9]{0,5}([/?#]|$)"));
    const auto match = schemePattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString candidate = match.captured(1);
    const QString rest = text.mid(match.capturedEnd(0));
    const qsizetype cut = text::indexOfAnyOf(rest, u"/?#");
    const QString authority = cut < 0 ? rest : rest.left(cut);
    if (authority.contains(u'@'))
        return std::nullopt;
    if (!rest.startsWith(u'/') && portPattern.match(rest).hasMatch())
        return std::nullopt;
    // A dot points to a host name, as in "tv.example:abc".
    if (candidate.contains(u'.'))
        return std::nullopt;
    return candidate.toLower();
}

Validated<QString> validateHttpUrl(const QString &text)
{
    using V = Validated<QString>;
    // Marks are stripped before trimming; otherwise a space behind an invisible mark at either end
    // would survive and be reported as hasSpaces.
    const QString t = trimInputText(stripInvisibleChars(stripBidiMarks(text)));
    if (t.isEmpty())
        return V::rejected(InputIssue::required);
    if (codePointLength(t) > kLinkMaxLength)
        return V::rejected(InputIssue::tooLong);
    if (hasInnerWhiteSpace(t))
        return V::rejected(InputIssue::hasSpaces);

    const auto scheme = detectUrlScheme(t);
    QString rest = t;
    if (scheme) {
        if (*scheme != u"http" && *scheme != u"https")
            return V::rejected(InputIssue::notHttp);
        // Lower-casing the scheme kept its length, so its size plus one for the colon is a valid
        // offset into the typed text.
        rest = t.mid(scheme->size() + 1);
        if (!rest.startsWith(u"//"))
            return V::rejected(InputIssue::invalid);
    }
    if (rest.startsWith(u"//"))
        rest = rest.mid(2);

    const qsizetype cut = text::indexOfAnyOf(rest, u"/?#");
    const QString authority = cut < 0 ? rest : rest.left(cut);
    // Without an "@" lastIndexOf gives -1 and the whole authority is kept. Taking the last "@"
    // allows for one inside the password.
    QString host = authority.mid(authority.lastIndexOf(u'@') + 1);
    // An IPv6 host has colons of its own, so it ends at the bracket: "[::1]:80" gives "::1". A
    // missing "]" leaves the host empty and ends as noHost.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        host = close < 0 ? QString() : host.mid(1, close - 1);
    } else {
        const qsizetype colon = host.lastIndexOf(u':');
        if (colon >= 0)
            host = host.left(colon);
    }
    if (host.isEmpty())
        return V::rejected(InputIssue::noHost);

    const QString value = scheme ? t : QStringLiteral("http://") + rest;
    const auto parsed = parseUri(value);
    if (!parsed || parsed->host().isEmpty())
        return V::rejected(InputIssue::invalid);
    return V::accepted(value);
}

Validated<QString> validateOptionalUrl(const QString &text)
{
    // A blank field yields neither value nor issue, so callers must not take a missing value for
    // an error.
    if (trimInputText(stripBidiMarks(text)).isEmpty())
        return Validated<QString>::empty();
    return validateHttpUrl(text);
}

namespace {

// Steps over whole surrogate pairs so that the cut never leaves half a character; a shorter text
// comes back whole.
QString firstCodePoints(const QString &text, qsizetype count)
{
    qsizetype seen = 0;
    qsizetype i = 0;
    while (i < text.size() && seen < count) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
        ++seen;
    }
    return text.left(i);
}

} // namespace

// A typed name over the limit is rejected, but the fallback is cut to the limit instead. If both
// are blank the result is an accepted empty name.
Validated<QString> validatePlaylistName(const QString &name, const QString &fallback)
{
    using V = Validated<QString>;
    const QString n = trimInputText(cleanNameText(name));
    if (!n.isEmpty()) {
        if (codePointLength(n) > kNameMaxLength)
            return V::rejected(InputIssue::tooLong);
        return V::accepted(n);
    }
    const QString f = trimInputText(cleanNameText(fallback));
    return V::accepted(firstCodePoints(f, kNameMaxLength));
}

Validated<QString> validateCredential(const QString &text)
{
    using V = Validated<QString>;
    const QString t = trimInputText(stripBidiMarks(text));
    if (t.isEmpty())
        return V::rejected(InputIssue::required);
    if (codePointLength(t) > kCredentialMaxLength)
        return V::rejected(InputIssue::tooLong);
    // Control characters at the ends that count as white space are already trimmed. Those inside
    // cause a rejection and are not silently removed, since that would change the credential;
    // inner spaces are allowed.
    for (QChar c : t) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return V::rejected(InputIssue::controlChars);
    }
    return V::accepted(t);
}

bool isHttpLink(const QString &text)
{
    const QString t = trimInputText(text);
    if (t.isEmpty())
        return false;
    const auto url = parseUri(t);
    if (!url)
        return false;
    const QString scheme = url->scheme().toLower();
    if (scheme != u"http" && scheme != u"https")
        return false;
    return !url->authority().isEmpty() && !url->host().isEmpty();
}

QString maskForDisplay(const QString &text)
{
    const qsizetype length = codePointLength(text);
    // Four or more characters show three ("anna" gives "ann***"), two or three show one, and a
    // single character shows none.
    const qsizetype keep = length > 3 ? 3 : (length >= 2 ? 1 : 0);
    return firstCodePoints(text, keep) + QStringLiteral("***");
}

} // namespace torvel
