/*
 * Checks the shape of a stored PIN hash text part by part, without computing any hash.
 */
#include "frame/pin_hash_text.h"

#include "frame/text_scan.h"

#include <QList>

namespace torvel {

bool isPinHashIterationsText(QStringView text)
{
    // Seven digits are enough for the upper bound of 1000000 and keep the sum below from
    // overflowing.
    if (text.isEmpty() || text.size() > 7)
        return false;
    long long value = 0;
    for (const QChar c : text) {
        if (!text::isAsciiDigit(c.unicode()))
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value >= kPinHashMinIterations && value <= kPinHashMaxIterations;
}

bool isBase64UrlPartText(QStringView text)
{
    qsizetype end = text.size();
    int padding = 0;
    // "ab==" leaves "ab" to check; in "ab===" the third "=" stays and fails the alphabet test, and
    // "==" alone leaves nothing.
    while (end > 0 && padding < 2 && text[end - 1] == u'=') {
        --end;
        ++padding;
    }
    if (end == 0)
        return false;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (!(text::isAsciiAlnum(c) || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

bool isValidPinHashText(QStringView text)
{
    if (text.isEmpty())
        return true;
    // Empty parts are kept by the split, so a trailing "$" makes a fifth part and the text is
    // refused.
    const QList<QStringView> parts = text.split(u'$');
    return parts.size() == 4 && parts[0] == kPinHashScheme && isPinHashIterationsText(parts[1]) &&
           isBase64UrlPartText(parts[2]) && isBase64UrlPartText(parts[3]);
}

} // namespace torvel
