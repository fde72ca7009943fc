/*
 * Turns typed or pasted server addresses and playlist links into a plain base address plus, where
 * present, a login. parseXtreamBaseInput does the main work: it forgives much, takes the text
 * apart from the outside in and puts a tidy address together again. validateXtreamServer first
 * looks for the exact issue to report, and parseXtreamGetLink first insists on a complete get.php
 * link; both then let parseXtreamBaseInput build the address. Host and port are thus read in two
 * places, and a change to one has to fit the other.
 */
#include "sources/xtream_address.h"

#include "frame/text_scan.h"
#include "sources/address_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace torvel {

namespace {

QString cleanAddressText(const QString &text) { return stripInvisibleChars(stripBidiMarks(text)); }

bool isAsciiDigits(const QString &text, qsizetype minLength, qsizetype maxLength)
{
    if (text.size() < minLength || text.size() > maxLength)
        return false;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return false;
    }
    return true;
}

// A port text of 1 to 5 ASCII digits whose value lies in 1 to 65535.
std::optional<int> portValue(const QString &text)
{
    // Five digits keep toInt far from overflow (99999 at most). '00080' passes as 80, while '0',
    // '65536' and '+80' are refused.
    if (!isAsciiDigits(text, 1, 5))
        return std::nullopt;
    const int value = text.toInt();
    if (value < 1 || value > 65535)
        return std::nullopt;
    return value;
}

bool isForbiddenHostChar(QChar c)
{
    static const QString forbidden = QStringLiteral("\\/?#@[]<>\"'{}|^`%:,;=&!$()*+");
    return forbidden.contains(c);
}

bool isUsableHostName(const QString &host)
{
    if (host.isEmpty() || host.startsWith(u'.') || host.contains(u".."))
        return false;
    for (QChar c : host) {
        if (isForbiddenHostChar(c))
            return false;
    }
    return true;
}

bool isDroppedEndpoint(const QString &segment)
{
    const QString lower = segment.toLower();
    return lower == u"player_api.php" || lower == u"get.php" || lower == u"xmltv.php" || lower == u"panel_api.php" ||
           lower == u"c";
}

struct QueryItem {
    QString key;
    QString value;
};

// Splits before any decoding, so an escaped '&' or '=' inside a value cannot act as a separator.
// The first '=' ends the key: 'password=a=b' gives the value 'a=b'. An item without '=' gets an
// empty value.
QList<QueryItem> splitQuery(const QString &query)
{
    QList<QueryItem> items;
    for (const QString &item : query.split(u'&')) {
        if (item.isEmpty())
            continue;
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0)
            items.append({item, QString()});
        else
            items.append({item.left(eq), item.mid(eq + 1)});
    }
    return items;
}

// Form-decoding that keeps the "+"-to-space step when the percent escapes
// are malformed.
QString formDecodeKeepingSpaces(const QString &text)
{
    if (auto decoded = address::formDecode(text))
        return *decoded;
    // 'a+b%' comes out as 'a b%' here, while formDecodeOrAsGiven leaves it untouched.
    QString spaced = text;
    spaced.replace(u'+', u' ');
    return spaced;
}

QString formDecodeOrAsGiven(const QString &text) { return address::formDecode(text).value_or(text); }

std::optional<QString> nonEmptyText(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString XtreamBaseInput::toString() const
{
    const bool credentials = username.has_value() || password.has_value();
    return QStringLiteral("XtreamBaseInput(%1, credentials: %2, schemeInferred: %3)")
        .arg(baseUrl, credentials ? QStringLiteral("true") : QStringLiteral("false"),
             schemeInferred ? QStringLiteral("true") : QStringLiteral("false"));
}

std::optional<XtreamBaseInput> parseXtreamBaseInput(const QString &text)
{
    QString t;
    // White space goes from the middle as well, so 'my host' becomes 'myhost'.
    // validateXtreamServer refuses such text before it calls this.
    for (QChar c : cleanAddressText(text)) {
        if (!isInputWhiteSpace(c))
            t.append(c);
    }
    if (t.isEmpty())
        return std::nullopt;

    // At least one slash is required, which keeps 'host:8080' from being read as a scheme; more
    // are accepted and dropped with it.
    static const QRegularExpression schemePattern(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]{0,31}):/+"));
    std::optional<QString> scheme;
    QString rest;
    const auto schemeMatch = schemePattern.match(t);
    if (schemeMatch.hasMatch()) {
        scheme = schemeMatch.captured(1).toLower();
        if (*scheme != u"http" && *scheme != u"https")
            return std::nullopt;
        rest = t.mid(schemeMatch.capturedEnd(0));
    } else {
        rest = t;
        if (rest.startsWith(u"//")) {
            qsizetype slashes = 0;
            while (slashes < rest.size() && rest[slashes] == u'/')
                ++slashes;
            rest = rest.mid(slashes);
        }
    }

    // The fragment goes first: a '?' behind '#' belongs to it and starts no query.
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest = rest.left(hash);
    QString query;
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        query = rest.mid(question + 1);
        rest = rest.left(question);
    }

    const qsizetype slash = rest.indexOf(u'/');
    const QString path = slash < 0 ? QString() : rest.mid(slash);
    QString authority = slash < 0 ? rest : rest.left(slash);

    std::optional<QString> username;
    std::optional<QString> password;
    // The last '@' ends the login and the first ':' in it ends the user name, so
    // 'user:p@ss:1@host' gives the password 'p@ss:1'. The path is already cut off, so an '@' in
    // there is not mistaken for a login.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(u':');
        const QString user = colon < 0 ? userInfo : userInfo.left(colon);
        username = address::percentDecode(user).value_or(user);
        if (colon >= 0) {
            const QString pass = userInfo.mid(colon + 1);
            password = address::percentDecode(pass).value_or(pass);
        }
        authority = authority.mid(at + 1);
    }

    QString host;
    QString portText;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // The brackets stay on because the finished address needs them: '[::1]:8080' gives '[::1]'
        // and '8080'.
        host = authority.left(close + 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return std::nullopt;
            portText = after.mid(1);
        }
        if (!address::isIpv6Literal(host.mid(1, host.size() - 2)))
            return std::nullopt;
    } else {
        // The first colon counts, so an IPv6 address without brackets fails: 'fe80::1' leaves ':1'
        // as the port, which portValue refuses.
        const qsizetype colon = authority.indexOf(u':');
        host = colon < 0 ? authority : authority.left(colon);
        portText = colon < 0 ? QString() : authority.mid(colon + 1);
        if (!isUsableHostName(host))
            return std::nullopt;
    }
    if (!portText.isEmpty() && !portValue(portText))
        return std::nullopt;
    host = host.toLower();

    const bool schemeInferred = !scheme.has_value();
    // Without a typed scheme 'host:8443' becomes https, while 'host:8080' and a bare 'host' become
    // http.
    if (schemeInferred)
        scheme = (portText == u"443" || portText == u"8443") ? QStringLiteral("https") : QStringLiteral("http");

    QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    // Only the last segment can be an endpoint: '/panel//player_api.php' shrinks to '/panel', and
    // '/c/live' stays whole.
    if (!segments.isEmpty() && isDroppedEndpoint(segments.last()))
        segments.removeLast();
    const QString cleanPath = segments.isEmpty() ? QString() : QStringLiteral("/") + segments.join(u'/');

    std::optional<QString> queryUser;
    std::optional<QString> queryPassword;
    for (const QueryItem &item : splitQuery(query)) {
        const QString key = formDecodeKeepingSpaces(item.key).toLower();
        if (key == u"username" && !queryUser)
            queryUser = formDecodeKeepingSpaces(item.value);
        else if (key == u"password" && !queryPassword)
            queryPassword = formDecodeKeepingSpaces(item.value);
    }
    // The query replaces the login before '@' only as a pair, so a user name from one place never
    // meets a password from the other. An empty pair replaces it too and ends up as none below.
    if (queryUser && queryPassword) {
        username = queryUser;
        password = queryPassword;
    }

    QString baseUrl = *scheme + QStringLiteral("://") + host;
    if (!portText.isEmpty())
        baseUrl += u':' + portText;
    baseUrl += cleanPath;
    const auto parsed = parseUri(baseUrl);
    if (!parsed || parsed->host().isEmpty())
        return std::nullopt;

    XtreamBaseInput result;
    result.baseUrl = baseUrl;
    result.username = username ? nonEmptyText(*username) : std::nullopt;
    result.password = password ? nonEmptyText(*password) : std::nullopt;
    result.schemeInferred = schemeInferred;
    return result;
}

// parseXtreamBaseInput answers with a result or none, so the reason for a refusal is worked out
// here beforehand. The first check that fails decides the issue, which makes their order part of
// the behaviour.
Validated<XtreamServer> validateXtreamServer(const QString &text)
{
    using V = Validated<XtreamServer>;
    // Digits of other scripts are converted first, so that a port typed with them passes
    // portValue, which knows ASCII digits only.
    const QString t = trimInputText(cleanAddressText(toAsciiDigits(text)));
    if (t.isEmpty())
        return V::rejected(InputIssue::required);
    if (codePointLength(t) > 255)
        return V::rejected(InputIssue::tooLong);
    if (hasInnerWhiteSpace(t))
        return V::rejected(InputIssue::hasSpaces);

    QString rest = t;
    if (const auto scheme = detectUrlScheme(t)) {
        const QString afterColon = t.mid(scheme->size() + 1);
        if (*scheme == u"http" || *scheme == u"https") {
            rest = afterColon;
        } else if (afterColon.startsWith(u'/')) {
            return V::rejected(InputIssue::notHttp);
        }
        // Otherwise "name:xyz" is a host with a mistyped port ('host:8o'),
        // which the port check below reports.
    }
    if (rest.startsWith(u"//"))
        rest = rest.mid(2);
    const qsizetype cut = text::indexOfAnyOf(rest, u"/?#");
    const QString authority = cut < 0 ? rest : rest.left(cut);
    if (authority.contains(u'@'))
        return V::rejected(InputIssue::userInfo);

    QString host;
    std::optional<QString> portText;
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        if (close < 0)
            return V::rejected(InputIssue::invalid);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(u':'))
                return V::rejected(InputIssue::invalid);
            portText = after.mid(1);
        }
        host = authority.mid(1, close - 1);
        if (!address::isIpv6Literal(host))
            return V::rejected(InputIssue::invalid);
    } else {
        // The last colon counts here, unlike in parseXtreamBaseInput: 'a:b:80' passes the port
        // check and is then refused as invalid by the parse below.
        const qsizetype colon = authority.lastIndexOf(u':');
        host = colon < 0 ? authority : authority.left(colon);
        if (colon >= 0)
            portText = authority.mid(colon + 1);
    }
    std::optional<int> port;
    if (portText) {
        // A colon with nothing behind it is a badPort here, although parseXtreamBaseInput reads
        // 'host:' as having no port.
        port = portValue(*portText);
        if (!port)
            return V::rejected(InputIssue::badPort);
    }
    if (host.isEmpty())
        return V::rejected(InputIssue::noHost);

    // Refuses hosts with forbidden signs, which the checks above let through. A login found in the
    // query is not taken over.
    const auto base = parseXtreamBaseInput(t);
    if (!base)
        return V::rejected(InputIssue::invalid);

    XtreamServer server;
    server.baseUrl = base->baseUrl;
    server.port = port ? *port : (server.baseUrl.startsWith(u"https://") ? 443 : 80);
    // Only a guessed http gets an https alternative: 'host:8080' gets one with the same port, a
    // typed http scheme gets none. The 7 is the length of the http prefix.
    if (base->schemeInferred && server.baseUrl.startsWith(u"http://"))
        server.httpsBaseUrl = QStringLiteral("https://") + server.baseUrl.mid(7);
    server.host = host.toLower();
    return V::accepted(server);
}

std::optional<XtreamLinkLogin> parseXtreamGetLink(const QString &text)
{
    const QString t = trimInputText(cleanAddressText(text));
    if (t.isEmpty())
        return std::nullopt;
    QString rest = t;
    if (const auto scheme = detectUrlScheme(t)) {
        if (*scheme != u"http" && *scheme != u"https")
            return std::nullopt;
        rest = t.mid(scheme->size() + 1);
    }
    if (rest.startsWith(u"//"))
        rest = rest.mid(2);
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0)
        rest = rest.left(hash);
    const qsizetype question = rest.indexOf(u'?');
    if (question < 0)
        return std::nullopt;
    const QString path = rest.left(question);
    const QString query = rest.mid(question + 1);

    const QStringList segments = path.split(u'/', Qt::SkipEmptyParts);
    if (segments.isEmpty() || segments.last().toLower() != u"get.php")
        return std::nullopt;

    std::optional<QString> username;
    std::optional<QString> password;
    for (const QueryItem &item : splitQuery(query)) {
        const QString key = formDecodeOrAsGiven(item.key).toLower();
        // The first of several equal keys wins even when it is empty, so 'username=&username=u' is
        // refused below.
        if (key == u"username" && !username)
            username = formDecodeOrAsGiven(item.value);
        else if (key == u"password" && !password)
            password = formDecodeOrAsGiven(item.value);
    }
    // Blank text counts as missing, but the trimming serves this test alone; the returned values
    // keep their spaces.
    if (!username || !password || trimInputText(*username).isEmpty() || trimInputText(*password).isEmpty())
        return std::nullopt;

    // Only the address is taken from this result: parseXtreamBaseInput removes all white space and
    // treats malformed escapes differently, so its login can differ from the one read above.
    const auto base = parseXtreamBaseInput(t);
    if (!base)
        return std::nullopt;
    return XtreamLinkLogin{base->baseUrl, *username, *password};
}

} // namespace torvel
