/*
 * Takes a playlist's login out of stream addresses and puts it back. Both directions edit the
 * address as text, at positions found in it, so the characters around the login stay as they were.
 * Removal tries several spellings of the login; insertion writes the one from
 * encodeXtreamPathSegment, which is among them, so an inserted login can be removed again.
 * Insertion is a chain of checks on host, path prefix and shape, and a failed check returns the
 * address untouched.
 */
#include "data/stream_login.h"

#include "frame/uri.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>

namespace torvel {

namespace {

// Works on single UTF-8 bytes, so the bytes of a letter beyond ASCII fail every test and get
// encoded. "%" fails too: "50%" becomes "50%25", even if the text already looks encoded.
bool isUnreserved(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '-':
    case '_':
    case '.':
    case '!':
    case '~':
    case '*':
    case '\'':
    case '(':
    case ')': return true;
    default: return false;
    }
}

// The ways a text may stand in an address: as it is, and percent-encoded by
// the rules of this program and of the usual URI component encoding.
QStringList spellings(const QString &text)
{
    // The two encodings differ on marks such as "!": "a!b c" gives itself, "a!b%20c" and
    // "a%21b%20c". A plain "abc" collapses to one entry.
    QStringList out{text, encodeXtreamPathSegment(text), QString::fromUtf8(QUrl::toPercentEncoding(text))};
    out.removeDuplicates();
    return out;
}

bool isLoginMember(QStringView part)
{
    // Without "=", indexOf gives -1 and left(-1) returns the whole part, so a bare "username"
    // counts as a login member as well.
    const QStringView name = part.left(part.indexOf(u'='));
    return name.compare(u"username", Qt::CaseInsensitive) == 0 || name.compare(u"password", Qt::CaseInsensitive) == 0;
}

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

QString encodeXtreamPathSegment(const QString &text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    const bool dotSegment = text == u"." || text == u"..";
    QString out;
    out.reserve(utf8.size());
    for (char ch : utf8) {
        // Plain char may be signed; without the cast, c >> 4 could be negative and index before
        // the hex table. "é" is the bytes C3 A9 and becomes "%C3%A9".
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) && !dotSegment) {
            out.append(QChar(c));
        } else {
            out.append(u'%');
            out.append(QChar(hex[c >> 4]));
            out.append(QChar(hex[c & 0xF]));
        }
    }
    return out;
}

QString addressWithoutLogin(const QString &url, const StreamLogin &login)
{
    QString out = url;
    // With both parts empty the segment would be "///", which has nothing to do with a login. The
    // query step below needs no login values and runs regardless.
    if (!login.username.isEmpty() && !login.password.isEmpty()) {
        // Xtream stream paths: /live/<user>/<password>/<id>.ts, /<user>/<password>/<id>, …
        for (const QString &u : spellings(login.username))
            for (const QString &p : spellings(login.password)) {
                // The closing slash makes the password match as a whole segment: "/bob/1/" is not
                // found in "/bob/12/". Putting one slash back keeps the neighbours apart, so
                // "/live/u/p/5.ts" becomes "/live/5.ts".
                const QString segment = QLatin1Char('/') + u + QLatin1Char('/') + p + QLatin1Char('/');
                // One replace pass skips matches that share a slash: "/u/p/u/p/" first becomes
                // "/u/p/" and only then "/". Each pass shortens the text, so the loop ends.
                while (out.contains(segment))
                    out.replace(segment, QStringLiteral("/"));
            }
    }
    const int q = out.indexOf(QLatin1Char('?'));
    if (q >= 0) {
        const int hash = out.indexOf(QLatin1Char('#'), q);
        const QString query = out.mid(q + 1, hash < 0 ? -1 : hash - q - 1);
        QStringList kept;
        for (const QString &part : query.split(QLatin1Char('&')))
            if (!isLoginMember(part))
                kept << part;
        const QString tail = hash < 0 ? QString() : out.mid(hash);
        // The "?" goes when no member is left, and the fragment is put back:
        // "?username=u&password=p&id=5#x" becomes "?id=5#x". An empty query splits into one empty
        // part, which is kept, so a bare "?" survives.
        out = out.left(q) + (kept.isEmpty() ? QString() : QLatin1Char('?') + kept.join(QLatin1Char('&'))) + tail;
    }
    return out;
}

QString addressWithLogin(const QString &url, const StreamLogin &login)
{
    if (login.username.isEmpty() || login.password.isEmpty())
        return url;
    const std::optional<QUrl> server = parseUri(login.server.trimmed());
    const std::optional<QUrl> address = parseUri(url);
    if (!server || !address || server->host().isEmpty() ||
        server->host().compare(address->host(), Qt::CaseInsensitive) != 0)
        return url;
    const qsizetype schemeEnd = url.indexOf(u"://");
    const qsizetype pathStart = schemeEnd < 0 ? -1 : url.indexOf(u'/', schemeEnd + 3);
    if (pathStart < 0)
        return url;
    // The path ends at whichever of "?" and "#" comes first, or at the end of the text.
    qsizetype pathEnd = url.size();
    for (const char16_t mark : {u'?', u'#'})
        if (const qsizetype at = url.indexOf(mark, pathStart); at >= 0)
            pathEnd = std::min(pathEnd, at);
    // The part of the path after the server's own path.
    const QString prefix = withoutTrailingSlashes(server->path(QUrl::FullyEncoded));
    const QStringView path = QStringView(url).sliced(pathStart, pathEnd - pathStart);
    // The added slash stops a server path "/panel" from matching "/panel2/live/5.ts". A server
    // path of "/" was trimmed to nothing, so any path passes.
    if (!path.startsWith(prefix + u'/'))
        return url;
    const qsizetype restStart = pathStart + prefix.size() + 1;
    const QStringList segments = url.mid(restStart, pathEnd - restStart).split(u'/');
    const bool filled = std::none_of(segments.cbegin(), segments.cend(), [](const QString &s) { return s.isEmpty(); });
    const QString user = encodeXtreamPathSegment(login.username);
    const QString password = encodeXtreamPathSegment(login.password);
    const QString kind = segments.first();
    // The segment count tells whether a login is already there: "live/5.ts" has two segments,
    // "live/u/p/5.ts" has four and is left alone. For timeshift the counts are four and six.
    const bool stream = (kind == u"live" || kind == u"movie" || kind == u"series") && segments.size() == 2;
    const bool timeshift = kind == u"timeshift" && segments.size() == 4;
    if (filled && (stream || timeshift)) {
        const qsizetype at = restStart + kind.size();
        return url.left(at) + u'/' + user + u'/' + password + url.mid(at);
    }
    if (segments == QStringList{QStringLiteral("streaming"), QStringLiteral("timeshift.php")}) {
        const bool hasQuery = pathEnd < url.size() && url[pathEnd] == u'?';
        const qsizetype hash = url.indexOf(u'#', pathEnd);
        const qsizetype queryEnd = hasQuery ? (hash < 0 ? url.size() : hash) : pathEnd;
        const QStringView query =
            hasQuery ? QStringView(url).sliced(pathEnd + 1, queryEnd - pathEnd - 1) : QStringView();
        // One of the two members is enough to leave the address as it is, so a login is not
        // doubled or mixed with another.
        for (const QStringView part : query.tokenize(u'&'))
            if (isLoginMember(part))
                return url;
        const QString members = QStringLiteral("username=") + user + QStringLiteral("&password=") + password;
        return url.left(pathEnd) + u'?' + members + (query.isEmpty() ? QString() : u'&' + query.toString()) +
               url.mid(queryEnd);
    }
    return url;
}

} // namespace torvel
