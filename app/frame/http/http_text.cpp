/*
 * Turns text that came from a server into short plain excerpts and reads dates and waits out of
 * header values. excerptText sits on cleanServerText, which cuts the input, takes out blocks and
 * tags, decodes references and then tidies the blanks; htmlTitleExcerpt finds a title's inner text
 * and hands it to excerptText. parseRetryAfter falls back to parseHttpDate when the value is not a
 * plain number. Nothing is kept between calls beyond constant patterns and tables.
 */
#include "frame/http/http_text.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include "frame/json.h"

namespace torvel {

namespace {

// Counts UTF-16 units in cleanServerText but bytes in htmlTitleExcerpt, and bounds the work done
// on a huge reply.
constexpr qsizetype kMaxScan = 65536;

// White space as the server-text rules mean it: ASCII blanks and the Unicode
// space separators, line and paragraph separators and the byte order mark.
const QString kSpace = QStringLiteral(
    "[\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

// Lowers A to Z only, so the result has exactly the length of the input. Positions found in the
// lowered copy are used to cut the original text; a full Unicode lowering can change the length
// and would shift them.
QString asciiLowered(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// Expects text that went through asciiLowered: capital letters do not count as name characters
// here.
bool isNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-';
}

QString cutUnits(const QString &text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    qsizetype n = max;
    // If the last unit kept is the first half of a surrogate pair, it is left out too. With max 4
    // and a pair at indexes 3 and 4, three units remain.
    if (n > 0 && text.at(n - 1).isHighSurrogate())
        --n;
    return text.left(n);
}

// Works in one pass over the original text, so the result of a reference is not decoded again:
// "&amp;lt;" becomes "&lt;" and stays so.
QString decodeReferences(const QString &text)
{
    static const QRegularExpression ref(QStringLiteral("&(#[0-9]{1,8}|#[xX][0-9a-fA-F]{1,7}|[a-zA-Z]{2,8});"));
    QString out;
    out.reserve(text.size());
    qsizetype last = 0;
    auto it = ref.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        last = m.capturedEnd();
        const QString body = m.captured(1);
        // The reference as written is the fallback: unknown names and refused numbers stay in the
        // text unchanged.
        QString replacement = m.captured(0);
        if (body.startsWith(u'#')) {
            bool ok = false;
            const bool hex = body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X');
            const qint64 value = hex ? body.mid(2).toLongLong(&ok, 16) : body.mid(1).toLongLong(&ok, 10);
            // Zero, surrogate halves and values past the last code point are kept from fromUcs4.
            // "&#x41;" gives 65 and thus "A"; "&#0;" stays as it is.
            if (ok && value >= 1 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF)) {
                const char32_t cp = char32_t(value);
                replacement = QString::fromUcs4(&cp, 1);
            }
        } else {
            const QString name = body.toLower();
            if (name == u"amp")
                replacement = QStringLiteral("&");
            else if (name == u"lt")
                replacement = QStringLiteral("<");
            else if (name == u"gt")
                replacement = QStringLiteral(">");
            else if (name == u"quot")
                replacement = QStringLiteral("\"");
            else if (name == u"apos")
                replacement = QStringLiteral("'");
            else if (name == u"nbsp")
                replacement = QStringLiteral(" ");
        }
        out += replacement;
    }
    out += QStringView(text).mid(last);
    return out;
}

} // namespace

QString stripHtmlBlocks(const QString &text)
{
    const QString lower = asciiLowered(text);
    QString out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype lt = lower.indexOf(u'<', pos);
        if (lt < 0) {
            out += QStringView(text).mid(pos);
            break;
        }
        out += QStringView(text).mid(pos, lt - pos);
        const QStringView rest = QStringView(lower).mid(lt);
        // The name has to end there: "<script>" and "<script src" open a block, "<scripts" does
        // not.
        auto opensBlock = [&](QStringView name) {
            if (!rest.startsWith(name))
                return false;
            const qsizetype after = lt + name.size();
            return after >= lower.size() || !isNameChar(lower.at(after));
        };
        qsizetype end = -2; // -2: not a block; -1: block without end
        if (rest.startsWith(u"<!--")) {
            // The search starts behind the opening's four characters, so its own dashes cannot
            // close it. In "a<!-- x -->b" lt is 1, close 8 and end 11, which gives "a b".
            const qsizetype close = lower.indexOf(QStringLiteral("-->"), lt + 4);
            end = close < 0 ? -1 : close + 3;
        } else {
            for (const QStringView name : {QStringView(u"<script"), QStringView(u"<style")}) {
                if (!opensBlock(name))
                    continue;
                // The closing tag is found by its name and then by the next ">", so blanks may
                // stand between them. If either is missing, everything from the opening on is
                // dropped.
                const QString closing = QStringLiteral("</") + name.mid(1).toString();
                const qsizetype close = lower.indexOf(closing, lt + 4);
                const qsizetype gt = close < 0 ? -1 : lower.indexOf(u'>', close + closing.size());
                end = gt < 0 ? -1 : gt + 1;
                break;
            }
        }
        if (end == -2) {
            out += text.at(lt);
            pos = lt + 1;
        } else if (end == -1) {
            out += u' ';
            break;
        } else {
            out += u' ';
            pos = end;
        }
    }
    return out;
}

// The order of steps matters. Blocks go before tags, or a script's code would stay as text; break
// tags go before the other tags, whose pattern would match them too; references are decoded once
// the tags are gone, so an escaped "&lt;b&gt;" comes out as the literal "<b>".
QString cleanServerText(const QString &input)
{
    static const QRegularExpression breaks(
        QStringLiteral("<%1{0,8}(br|/p|/div|/li|/h[1-6]|/tr)\\b[^<>]{0,1024}>").arg(kSpace),
        QRegularExpression::CaseInsensitiveOption);
    // A letter has to follow "<", "</", "<!" or "<?", so "a < b" and "<3" survive.
    static const QRegularExpression tags(QStringLiteral("<[/!?]?[A-Za-z][^<>]{0,1024}>"));
    static const QRegularExpression lineBlanks(QStringLiteral("[ \\t\\f\\x{000B}\\x{00A0}]+"));
    static const QRegularExpression blankLines(QStringLiteral("\\n%1*\\n+").arg(kSpace));

    QString text = cutUnits(input, kMaxScan);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text = stripHtmlBlocks(text);
    text.replace(breaks, QStringLiteral("\n"));
    text.remove(tags);
    text = decodeReferences(text);
    // Tidying comes after decoding because references can bring in blanks and line ends of their
    // own, such as "&#160;" and "&#10;".
    QStringList lines = text.split(u'\n');
    for (QString &line : lines) {
        line.replace(lineBlanks, QStringLiteral(" "));
        line = line.trimmed();
    }
    text = lines.join(u'\n');
    text.replace(blankLines, QStringLiteral("\n"));
    return text.trimmed();
}

std::optional<QString> excerptText(const std::optional<QString> &text, int maxLength)
{
    if (!text)
        return std::nullopt;
    const QString clean = cleanServerText(*text);
    if (clean.isEmpty())
        return std::nullopt;
    qsizetype points = 0;
    const qsizetype limit = std::max(0, maxLength);
    // Counts code points while walking UTF-16 units, so a surrogate pair counts once. With limit
    // 3, "abcd" is cut at i = 3, while "abc" ends the loop first and comes back whole. A limit of
    // 0 gives just the ellipsis.
    for (qsizetype i = 0; i < clean.size(); ++i) {
        if (points == limit)
            return clean.left(i) + QChar(0x2026);
        if (clean.at(i).isHighSurrogate() && i + 1 < clean.size() && clean.at(i + 1).isLowSurrogate())
            ++i;
        ++points;
    }
    return clean;
}

std::optional<QString> htmlTitleExcerpt(const QByteArray &body)
{
    const QString decoded = QString::fromUtf8(body.left(kMaxScan));
    const QString lower = asciiLowered(decoded);
    qsizetype from = 0;
    qsizetype open = -1;
    while (true) {
        open = lower.indexOf(QStringLiteral("<title"), from);
        if (open < 0)
            return std::nullopt;
        const qsizetype after = open + 6;
        if (after < lower.size()) {
            const char16_t c = lower.at(after).unicode();
            if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '/' || c == '>')
                break;
        }
        // Passes over longer names that merely begin the same way, such as "<titlebar".
        from = after;
    }
    const qsizetype gt = lower.indexOf(u'>', open + 6);
    if (gt < 0)
        return std::nullopt;
    const qsizetype close = lower.indexOf(QStringLiteral("</title"), gt + 1);
    if (close < 0)
        return std::nullopt;
    // For "<title>Hi</title>" gt is 6 and close is 9, so mid(7, 2) takes "Hi" from the text in its
    // original case.
    return excerptText(decoded.mid(gt + 1, close - gt - 1), 400);
}

qsizetype firstContentIndex(const QByteArray &body)
{
    qsizetype i = 0;
    // The casts matter: where char is signed, the byte 0xEF reads as a negative number and would
    // not compare equal.
    if (body.size() > 2 && uchar(body[0]) == 0xEF && uchar(body[1]) == 0xBB && uchar(body[2]) == 0xBF)
        i = 3;
    for (; i < body.size(); ++i) {
        const char c = body[i];
        if (c != 9 && c != 10 && c != 13 && c != 32)
            return i;
    }
    return -1;
}

std::optional<QDateTime> parseHttpDate(const QString &input)
{
    static const QStringList months = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                                       QStringLiteral("apr"), QStringLiteral("may"), QStringLiteral("jun"),
                                       QStringLiteral("jul"), QStringLiteral("aug"), QStringLiteral("sep"),
                                       QStringLiteral("oct"), QStringLiteral("nov"), QStringLiteral("dec")};
    static const QString day = QStringLiteral("(?:Mon|Tue|Wed|Thu|Fri|Sat|Sun)");
    static const QString longDay = QStringLiteral("(?:Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday)");
    static const QString mon = QStringLiteral("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)");
    static const QString time = QStringLiteral("([0-9]{2}):([0-9]{2}):([0-9]{2})");
    // Sun, 06 Nov 1994 08:49:37 GMT
    static const QRegularExpression imf(QStringLiteral("^%1, ([0-9]{2}) %2 ([0-9]{4}) %3 GMT$").arg(day, mon, time),
                                        QRegularExpression::CaseInsensitiveOption);
    // Sunday, 06-Nov-94 08:49:37 GMT
    static const QRegularExpression rfc850(
        QStringLiteral("^%1, ([0-9]{2})-%2-([0-9]{2}) %3 GMT$").arg(longDay, mon, time),
        QRegularExpression::CaseInsensitiveOption);
    // Sun Nov  6 08:49:37 1994
    static const QRegularExpression asctime(
        QStringLiteral("^%1 %2 ( [0-9]|[0-9]{2}) %3 ([0-9]{4})$").arg(day, mon, time),
        QRegularExpression::CaseInsensitiveOption);

    const QString text = input.trimmed();
    int d = 0, m = 0, y = 0, hh = 0, mm = 0, ss = 0;
    if (const auto r = imf.match(text); r.hasMatch()) {
        d = r.captured(1).toInt();
        // The pattern admits only the twelve names, so indexOf cannot give -1; the table counts
        // from 0, months from 1.
        m = int(months.indexOf(r.captured(2).toLower())) + 1;
        y = r.captured(3).toInt();
        hh = r.captured(4).toInt(), mm = r.captured(5).toInt(), ss = r.captured(6).toInt();
    } else if (const auto r = rfc850.match(text); r.hasMatch()) {
        d = r.captured(1).toInt();
        m = int(months.indexOf(r.captured(2).toLower())) + 1;
        const int yy = r.captured(3).toInt();
        // Two-digit years below 70 belong to the 2000s: 25 is 2025, 94 is 1994.
        y = yy < 70 ? 2000 + yy : 1900 + yy;
        hh = r.captured(4).toInt(), mm = r.captured(5).toInt(), ss = r.captured(6).toInt();
    } else if (const auto r = asctime.match(text); r.hasMatch()) {
        // This form puts the month before the day and the year last, and pads a one-digit day with
        // a blank, hence the trim.
        m = int(months.indexOf(r.captured(1).toLower())) + 1;
        d = r.captured(2).trimmed().toInt();
        hh = r.captured(3).toInt(), mm = r.captured(4).toInt(), ss = r.captured(5).toInt();
        y = r.captured(6).toInt();
    } else {
        return std::nullopt;
    }
    const QDate date(y, m, d);
    // 60 seconds is a leap second; it reads as the next minute's start.
    const QTime clock(hh, mm, ss == 60 ? 59 : ss);
    // The patterns check digits, not ranges: 31 February, hour 24 or second 61 end here.
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;
    QDateTime out(date, clock, Qt::UTC);
    // 23:59:60 was read as 23:59:59, and the added second carries into the next day's 00:00:00.
    if (ss == 60)
        out = out.addSecs(1);
    return out;
}

namespace http_detail {

std::optional<std::chrono::milliseconds> parseRetryAfter(const std::optional<QString> &value,
                                                         const std::optional<QDateTime> &now)
{
    using namespace std::chrono;
    constexpr milliseconds cap = hours(24);
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    // Twelve digits of seconds still fit in 64-bit milliseconds, so nothing overflows before the
    // cap applies: "120" gives 120,000 ms, "172800" the cap of 86,400,000 ms.
    if (digits.match(text).hasMatch())
        return std::min<milliseconds>(seconds(text.toLongLong()), cap);
    const auto date = parseHttpDate(text);
    if (!date)
        return std::nullopt;
    const QDateTime reference = now ? now->toUTC() : QDateTime::currentDateTimeUtc();
    const qint64 wait = reference.msecsTo(*date);
    // A date in the past means a wait of zero, which differs from the empty optional of an
    // unreadable value.
    if (wait <= 0)
        return milliseconds(0);
    return std::min<milliseconds>(milliseconds(wait), cap);
}

std::optional<QString> xtreamErrorMessage(const QString &text)
{
    const auto doc = tryJsonDecode(text);
    if (!doc || !doc->is_object())
        return std::nullopt;
    if (auto s = jsonString(jsonMember(*doc, "message")))
        return s;
    if (auto s = jsonString(jsonMember(jsonMember(*doc, "user_info"), "message")))
        return s;
    return jsonString(jsonMember(*doc, "error"));
}

} // namespace http_detail

} // namespace torvel
