/*
 * Reads request headers from the text after a stream address. One function tells whether a tail
 * looks like headers at all; another splits it into pairs, decodes and cleans the values, and
 * skips a bad pair without giving up the rest. The splitting does not repeat the tail check, so
 * callers that need it make it first.
 */
#include "frame/pipe_headers.h"

#include "frame/text_scan.h"

#include <QByteArray>
#include <QStringDecoder>

namespace torvel {

namespace {

bool isHttpTokenChar(char16_t c)
{
    if (text::isAsciiAlnum(c))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
    case '-': return true;
    default: return false;
    }
}

QString cleanHeaderValue(QStringView v)
{
    QString out;
    out.reserve(v.size());
    for (QChar c : v) {
        // Dropping line breaks keeps a value from spilling into a further header line. It comes
        // before trimming, so spaces next to a removed break go too.
        if (c != u'\r' && c != u'\n' && c != QChar(0))
            out.append(c);
    }
    const QStringView t = text::trimmed(out);
    return t.size() == out.size() ? out : t.toString();
}

} // namespace

std::optional<QString> percentDecodeUtf8Text(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c != '%') {
            out.append(c);
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with size 3, while "%4" with size 2
        // fails.
        if (i + 2 >= in.size())
            return std::nullopt;
        const int hi = text::hexDigitValue(in[i + 1]);
        const int lo = text::hexDigitValue(in[i + 2]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        // Bytes are gathered first and decoded together, since one character may span several
        // escapes: "%C3%A9" is a single "é". A "+" stays a plus sign.
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(out);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

bool isPipeHeaderTail(QStringView tail)
{
    qsizetype i = 0;
    if (i < tail.size() && tail[i] == u'!')
        ++i;
    const qsizetype start = i;
    while (i < tail.size() && (text::isAsciiAlnum(tail[i].unicode()) || tail[i] == u'-'))
        ++i;
    return i > start && i < tail.size() && tail[i] == u'=';
}

PipeHeaderPairs pipeHeaderPairs(QStringView tail)
{
    PipeHeaderPairs headers;
    for (QStringView piece : tail.tokenize(u'&')) {
        const qsizetype eq = piece.indexOf(u'=');
        // Skips pieces without "=" or with nothing before it. Only the first "=" splits, so
        // "a=b=c" gives the value "b=c".
        if (eq <= 0)
            continue;
        QStringView name = text::trimmed(piece.first(eq));
        const QStringView rawValue = piece.sliced(eq + 1);
        QString value;
        // The mark is tested after trimming and is not part of the name; a lone "!" leaves an
        // empty name, dropped below.
        if (name.startsWith(u'!')) {
            name = name.sliced(1);
            value = rawValue.toString();
        } else {
            const QString raw = rawValue.toString();
            value = percentDecodeUtf8Text(raw).value_or(raw);
        }
        if (name.isEmpty())
            continue;
        bool token = true;
        for (QChar c : name)
            token = token && isHttpTokenChar(c.unicode());
        if (!token)
            continue;
        // Cleaning follows decoding, so line breaks written as %0D%0A are removed as well.
        value = cleanHeaderValue(value);
        if (!value.isEmpty())
            headers.emplace_back(name.toString(), std::move(value));
    }
    return headers;
}

} // namespace torvel
