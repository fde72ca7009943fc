/*
 * Decodes percent- and form-encoded text and decides whether a text is a bare IPv6 address.
 * isIpv6Literal cuts the text at "::" and has countGroups measure each side in 16-bit groups, with
 * isHexGroup and isIpv4Dotted judging the pieces; the totals then decide.
 */
#include "sources/address_text.h"

#include "frame/pipe_headers.h"
#include "frame/text_scan.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringList>

namespace torvel::address {

namespace {} // namespace

std::optional<QString> percentDecode(const QString &text) { return percentDecodeUtf8Text(text); }

std::optional<QString> formDecode(const QString &text)
{
    // The plus signs go first: "a+b%2Bc" becomes "a b%2Bc" and then "a b+c". Decoding first would
    // turn the escaped plus into a space too.
    QString spaced = text;
    spaced.replace(u'+', u' ');
    return percentDecode(spaced);
}

namespace {

bool isHexGroup(QStringView group)
{
    if (group.isEmpty() || group.size() > 4)
        return false;
    for (QChar c : group) {
        const char16_t u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
        if (!hex)
            return false;
    }
    return true;
}

bool isIpv4Dotted(QStringView text)
{
    const auto parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (QStringView part : parts) {
        // split keeps empty pieces, so "1..2.3" fails here. With at most three digits, value
        // cannot pass 999 and so cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        int value = 0;
        for (QChar c : part) {
            if (c.unicode() < '0' || c.unicode() > '9')
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        if (value > 255)
            return false;
    }
    return true;
}

// Counts the 16-bit groups of one side of "::"; -1 when malformed. The IPv4
// tail, allowed only as the very last piece of the address, counts as two.
int countGroups(QStringView side, bool mayEndWithIpv4)
{
    // An empty side is legal because "::" may open or close the address.
    if (side.isEmpty())
        return 0;
    const auto groups = side.split(u':');
    int count = 0;
    for (qsizetype i = 0; i < groups.size(); ++i) {
        const QStringView group = groups[i];
        if (i == groups.size() - 1 && mayEndWithIpv4 && group.contains(u'.')) {
            if (!isIpv4Dotted(group))
                return -1;
            count += 2;
        } else if (isHexGroup(group)) {
            count += 1;
        } else {
            return -1;
        }
    }
    return count;
}

} // namespace

bool isIpv6Literal(const QString &text)
{
    if (text.isEmpty())
        return false;
    const qsizetype gap = text.indexOf(u"::");
    if (gap < 0)
        return countGroups(text, true) == 8;
    // Searching from gap + 1 also catches the overlapping pair in ":::".
    if (text.indexOf(u"::", gap + 1) >= 0)
        return false;
    const QStringView head = QStringView(text).left(gap);
    const QStringView tail = QStringView(text).mid(gap + 2);
    const int before = countGroups(head, false);
    const int after = countGroups(tail, true);
    if (before < 0 || after < 0)
        return false;
    return before + after <= 7;
}

} // namespace torvel::address
