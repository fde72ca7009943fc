#include "frame/redact.h"

#include "frame/json.h"
#include "frame/l10n/l10n.h"
#include "frame/text_scan.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QVarLengthArray>

#include <algorithm>
#include <span>

namespace torvel {

namespace {

// White space as log texts carry it: ASCII blanks and line breaks plus the
// Unicode spaces (no-break space included), so that an address or a value
// ends at any of them.
#define TORVEL_WS                                                                   \
    "\\t\\n\\x{000B}\\f\\r \\x{00A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}" \
    "\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}"
// Characters that end an address, a pipe suffix and a path segment.
#define TORVEL_STOP TORVEL_WS "\"'<>\\x{0060}|"
// Characters of a parameter name.
#define TORVEL_KEY "A-Za-z0-9_\\-.%"

const QString kMask = QString::fromUtf16(kRedactionMask);

QRegularExpression compile(const char *pattern,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption)
{
    QRegularExpression re(QString::fromLatin1(pattern), options);
    Q_ASSERT_X(re.isValid(), "redact", qPrintable(re.errorString()));
    return re;
}

const QRegularExpression &addressFinder()
{
    static const QRegularExpression re =
        compile("(?<![A-Za-z0-9+.\\-])[A-Za-z][A-Za-z0-9+.\\-]{0,31}://[^" TORVEL_STOP "]+");
    return re;
}

// The same address with every "/" written "\/", as JSON encoders may write it.
const QRegularExpression &escapedAddressFinder()
{
    static const QRegularExpression re =
        compile("(?<![A-Za-z0-9+.\\-])[A-Za-z][A-Za-z0-9+.\\-]{0,31}:\\\\/\\\\/[^" TORVEL_STOP "]+");
    return re;
}

const QRegularExpression &schemePattern()
{
    static const QRegularExpression re = compile("^([A-Za-z][A-Za-z0-9+.\\-]{0,31})://");
    return re;
}

const QRegularExpression &endOfAuthority()
{
    static const QRegularExpression re = compile("[/?#]");
    return re;
}

// The user and password segments end at "/". When the segment after them
// starts with a digit (the stream number, or a catch-up duration) they may
// hold "?", "#" and blanks, as a password can; otherwise they end at those
// too. Servers and players also write the word in capitals ("/LIVE/").
const QRegularExpression &streamPath()
{
    static const QRegularExpression re =
        compile("/(live|movie|series|timeshift)/"
                "(?|([^/\\r\\n\"'<>\\x{0060}|]{1,128})/([^/\\r\\n\"'<>\\x{0060}|]{1,128})(?=/[0-9])"
                "|([^/?#" TORVEL_STOP "]+)/([^/?#" TORVEL_STOP "]+))",
                QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &escapedStreamPath()
{
    static const QRegularExpression re =
        compile("\\\\/(live|movie|series|timeshift)\\\\/([^/\\\\?#" TORVEL_STOP "]+)\\\\/([^/\\\\?#" TORVEL_STOP "]+)",
                QRegularExpression::CaseInsensitiveOption);
    return re;
}

// "user:password@host" written without a scheme ("login alice:pw@panel.tv
// failed"): the text before the last "@" of a run that holds a ":" and is
// followed by a host name.
const QRegularExpression &bareUserInfo()
{
    static const QRegularExpression re = compile("(^|[" TORVEL_WS "\"'(<\\[,;=])"
                                                 "([^" TORVEL_STOP ":/?#@()\\[\\]]{1,128}:[^" TORVEL_STOP "/]{1,256})@"
                                                 "(?=[A-Za-z0-9\\[])");
    return re;
}

const QRegularExpression &trailingPunctuation()
{
    static const QRegularExpression re = compile("[)\\],.;!]+$");
    return re;
}

// Two segments (user and password) and a stream number, with any extension.
const QRegularExpression &numberedPath()
{
    static const QRegularExpression re = compile("^/[^/]+/[^/]+/([0-9]+)(\\.[^/]+)?$");
    return re;
}

const QRegularExpression &keyAndValue()
{
    static const QRegularExpression re =
        compile("(^|[" TORVEL_WS "?&;#\"'(])([" TORVEL_KEY "]{1,64})=([^&#|" TORVEL_WS "\"'<>)]*)");
    return re;
}

const QRegularExpression &pipeSuffix()
{
    static const QRegularExpression re = compile("\\|([^" TORVEL_STOP "]+)");
    return re;
}

// The value runs to a comma or line break; non-cookie values also end at ";".
const QRegularExpression &headerPattern()
{
    static const QRegularExpression re =
        compile("(authorization|cookie|x-backup-password|x-torvel-sid)([" TORVEL_WS "]*:[" TORVEL_WS "]*)([^,\\r\\n]*)",
                QRegularExpression::CaseInsensitiveOption);
    return re;
}

// A key (bare or quoted) with ":" and a value (quoted or bare), as JSON,
// maps and "key: value" texts write them; or "=" and a quoted value.
const QRegularExpression &namedValue()
{
    static const QRegularExpression re = compile("(^|[^" TORVEL_KEY "])([\"']?)([" TORVEL_KEY "]{1,64})\\2"
                                                 "([" TORVEL_WS "]*:[" TORVEL_WS "]*|=)"
                                                 "(\"(?:[^\"\\\\\\r\\n]|\\\\.)*\"|'(?:[^'\\\\\\r\\n]|\\\\.)*'"
                                                 "|[^" TORVEL_WS ",;&#|\"'<>(){}\\[\\]@]+)");
    return re;
}

#undef TORVEL_KEY
#undef TORVEL_STOP
#undef TORVEL_WS

bool isSecretHeaderName(const QString &name)
{
    return name == u"authorization" || name == u"cookie" || name == u"x-backup-password" || name == u"x-torvel-sid";
}

bool isSecretName(const QString &written) { return isSecretQueryKey(safeDecodeComponent(written).toLower()); }

// Names whose bare value in running text ("password: x") is a secret. Other
// parameter names ("login", "key", "e", ...) are ordinary words there: the
// text after them stays.
bool namesSecret(const QString &name)
{
    static const QSet<QString> names = {
        QStringLiteral("password"),     QStringLiteral("passwd"),
        QStringLiteral("pwd"),          QStringLiteral("pass"),
        QStringLiteral("username"),     QStringLiteral("user"),
        QStringLiteral("token"),        QStringLiteral("auth"),
        QStringLiteral("auth_token"),   QStringLiteral("authtoken"),
        QStringLiteral("access_token"), QStringLiteral("accesstoken"),
        QStringLiteral("apikey"),       QStringLiteral("api_key"),
        QStringLiteral("secret"),       QStringLiteral("session"),
        QStringLiteral("sessionid"),    QStringLiteral("session_id"),
        QStringLiteral("sid"),          QStringLiteral("nimblesessionid"),
    };
    return names.contains(name) || isSecretHeaderName(name);
}

// The text to put in place of one match, and where the consumed text ends
// (the next search starts there).
struct Rewrite {
    QString replacement;
    qsizetype end;
};

// The pattern engine refuses text that is not valid UTF-16 (a lone surrogate
// from broken input would switch redaction off), so such characters become
// U+FFFD first.
bool hasLoneSurrogate(const QString &text)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

QString withoutLoneSurrogates(const QString &text)
{
    if (!hasLoneSurrogate(text))
        return text;
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c.isHighSurrogate() && i + 1 < n && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

// Replaces matches left to right; `fn` gives each match's rewrite. `text`
// must be valid UTF-16 (see withoutLoneSurrogates): it is checked once here
// rather than by every match call, which would make long texts quadratic.
template <typename F>
QString rewriteAll(const QString &text, const QRegularExpression &re, F &&fn)
{
    Q_ASSERT(!hasLoneSurrogate(text));
    QString out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    while (pos <= text.size()) {
        const QRegularExpressionMatch m =
            re.match(text, pos, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedStart();
        Rewrite r = fn(m);
        if (r.end <= start) {
            // Never stall: keep the first character and go on after it.
            r = Rewrite{text.mid(start, 1), start + 1};
        }
        out.append(QStringView(text).mid(copied, start - copied));
        out.append(r.replacement);
        copied = r.end;
        pos = r.end;
    }
    if (copied == 0)
        return text;
    out.append(QStringView(text).mid(copied));
    return out;
}

QString streamPathMasked(const QRegularExpressionMatch &m)
{
    return u'/' + m.captured(1) + u'/' + kMask + u'/' + kMask;
}

QString redactAddresses(const QString &text)
{
    return rewriteAll(text, addressFinder(), [](const QRegularExpressionMatch &m) {
        return Rewrite{redactUrl(m.captured(0)), m.capturedEnd()};
    });
}

// Addresses inside JSON texts whose encoder wrote "/" as "\/".
QString redactEscapedAddresses(const QString &text)
{
    if (!text.contains(u":\\/\\/"))
        return text;
    return rewriteAll(text, escapedAddressFinder(), [](const QRegularExpressionMatch &m) {
        QString plain = m.captured(0);
        plain.replace(QStringLiteral("\\/"), QStringLiteral("/"));
        QString redacted = redactUrl(plain);
        if (redacted == plain)
            return Rewrite{m.captured(0), m.capturedEnd()};
        redacted.replace(QStringLiteral("/"), QStringLiteral("\\/"));
        return Rewrite{redacted, m.capturedEnd()};
    });
}

QString redactBareUserInfo(const QString &text)
{
    if (!text.contains(u'@'))
        return text;
    return rewriteAll(text, bareUserInfo(), [](const QRegularExpressionMatch &m) {
        return Rewrite{m.captured(1) + kMask + u':' + kMask + u'@', m.capturedEnd()};
    });
}

QString redactStreamPaths(const QString &text)
{
    QString out = rewriteAll(text, streamPath(), [](const QRegularExpressionMatch &m) {
        return Rewrite{streamPathMasked(m), m.capturedEnd()};
    });
    if (!out.contains(u"\\/"))
        return out;
    return rewriteAll(out, escapedStreamPath(), [](const QRegularExpressionMatch &m) {
        return Rewrite{QStringLiteral("\\/") + m.captured(1) + QStringLiteral("\\/") + kMask + QStringLiteral("\\/") +
                           kMask,
                       m.capturedEnd()};
    });
}

// A parameter value percent-decoded until it reads as an address (at most
// three times, for values encoded more than once); empty when it never does.
QString decodedAddress(const QString &value)
{
    QString text = value;
    for (int round = 0; round < 3 && text.contains(u'%'); ++round) {
        const QString decoded = withoutLoneSurrogates(safeDecodeComponent(text));
        if (decoded == text)
            break;
        text = decoded;
        if (text.contains(u"://"))
            return text;
    }
    return {};
}

QString redactKeyValues(const QString &text)
{
    return rewriteAll(text, keyAndValue(), [](const QRegularExpressionMatch &m) {
        if (isSecretName(m.captured(2)) && m.capturedLength(3) > 0)
            return Rewrite{m.captured(1) + m.captured(2) + u'=' + kMask, m.capturedEnd()};
        // Not secret: keep it, and look for pairs inside its value too
        // ("next=/a?token=x", "a=1;token=x").
        const qsizetype afterEquals = m.capturedEnd(2) + 1;
        return Rewrite{m.captured(0).left(afterEquals - m.capturedStart()), afterEquals};
    });
}

QString redactPipeSuffixes(const QString &text)
{
    return rewriteAll(text, pipeSuffix(), [](const QRegularExpressionMatch &m) {
        QStringList pieces = m.captured(1).split(u'&');
        for (QString &piece : pieces) {
            const qsizetype eq = piece.indexOf(u'=');
            if (eq < 0)
                continue;
            const QString name = piece.left(eq);
            QString decoded = safeDecodeComponent(name).toLower();
            if (decoded.startsWith(u'!'))
                decoded.remove(0, 1);
            if ((isSecretQueryKey(decoded) || isSecretHeaderName(decoded)) && eq + 1 < piece.size())
                piece = name + u'=' + kMask;
        }
        return Rewrite{u'|' + pieces.join(u'&'), m.capturedEnd()};
    });
}

QString redactHeaders(const QString &text)
{
    return rewriteAll(text, headerPattern(), [](const QRegularExpressionMatch &m) {
        qsizetype valueLength = m.capturedLength(3);
        if (m.captured(1).toLower() != u"cookie") {
            const qsizetype semicolon = m.capturedView(3).indexOf(u';');
            if (semicolon >= 0)
                valueLength = semicolon;
        }
        return Rewrite{m.captured(1) + m.captured(2) + kMask, m.capturedStart(3) + valueLength};
    });
}

QString redactNamedValues(const QString &text)
{
    return rewriteAll(text, namedValue(), [&text](const QRegularExpressionMatch &m) {
        const QString value = m.captured(5);
        const bool quoted = value.startsWith(u'"') || value.startsWith(u'\'');
        const bool keyQuoted = m.capturedLength(2) > 0;
        const bool equals = m.capturedView(4) == u"=";
        const bool empty = quoted ? value.size() <= 2 : value == u"null";
        const QString name = safeDecodeComponent(m.captured(3)).toLower();
        const bool header = isSecretHeaderName(name);
        // Bare "name=value" pairs of parameters are the key-and-value pass's.
        const bool ours = !(equals && !quoted && !header);
        // A quoted key or value is a field of a map (JSON and the like): any
        // parameter name counts. A bare "key: value" in running text counts
        // only after a name that says it holds a secret.
        const bool secret = header || (quoted || keyQuoted ? isSecretQueryKey(name) : namesSecret(name));
        if (!ours || empty || !secret) {
            // Not ours to mask; the value may still hold a pair of its own.
            return Rewrite{m.captured(0).left(m.capturedStart(5) - m.capturedStart()), m.capturedStart(5)};
        }
        const QString head = m.captured(1) + m.captured(2) + m.captured(3) + m.captured(2) + m.captured(4);
        if (quoted)
            return Rewrite{head + value.front() + kMask + value.front(), m.capturedEnd()};
        qsizetype end = m.capturedEnd();
        if (header) {
            // A header value is words ("Bearer abc"): it runs to the end of
            // the header, not to the first blank.
            const QStringView stops = name == u"cookie" ? QStringView(u",\r\n\"'}]&|") : QStringView(u",;\r\n\"'}]&|");
            while (end < text.size() && !stops.contains(text.at(end)))
                ++end;
            while (end > m.capturedEnd() && text.at(end - 1).isSpace())
                --end;
        }
        return Rewrite{head + kMask, end};
    });
}

} // namespace

bool isSecretQueryKey(const QString &name)
{
    static const QSet<QString> keys = {
        // credentials
        QStringLiteral("username"),
        QStringLiteral("password"),
        QStringLiteral("user"),
        QStringLiteral("pass"),
        QStringLiteral("pwd"),
        QStringLiteral("passwd"),
        QStringLiteral("login"),
        QStringLiteral("uname"),
        // tokens and signatures
        QStringLiteral("token"),
        QStringLiteral("tok"),
        QStringLiteral("auth"),
        QStringLiteral("auth_token"),
        QStringLiteral("authtoken"),
        QStringLiteral("access_token"),
        QStringLiteral("accesstoken"),
        QStringLiteral("key"),
        QStringLiteral("apikey"),
        QStringLiteral("api_key"),
        QStringLiteral("sig"),
        QStringLiteral("signature"),
        QStringLiteral("hash"),
        QStringLiteral("hmac"),
        QStringLiteral("md5"),
        QStringLiteral("expires"),
        QStringLiteral("expiry"),
        QStringLiteral("expire"),
        QStringLiteral("exp"),
        QStringLiteral("e"),
        QStringLiteral("st"),
        QStringLiteral("ttl"),
        QStringLiteral("timestamp"),
        QStringLiteral("nonce"),
        QStringLiteral("session"),
        QStringLiteral("sessionid"),
        QStringLiteral("session_id"),
        QStringLiteral("sid"),
        QStringLiteral("wmsauthsign"),
        QStringLiteral("hdnts"),
        QStringLiteral("hdnea"),
        QStringLiteral("hdntl"),
        QStringLiteral("nimblesessionid"),
        QStringLiteral("policy"),
        QStringLiteral("key-pair-id"),
        QStringLiteral("cb"),
        QStringLiteral("rnd"),
        QStringLiteral("random"),
        QStringLiteral("_"),
    };
    return keys.contains(name) || name.startsWith(u"x-amz-") || name.startsWith(u"x-goog-");
}

QString redactQuery(const QString &query)
{
    const bool hasMark = query.startsWith(u'?');
    QString body = withoutLoneSurrogates(hasMark ? query.mid(1) : query);
    QString fragment;
    const qsizetype hash = body.indexOf(u'#');
    if (hash >= 0) {
        fragment = body.mid(hash);
        body.truncate(hash);
    }
    QStringList pieces = body.split(u'&');
    for (QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const qsizetype eq = piece.indexOf(u'=');
        const QString name = eq < 0 ? piece : piece.left(eq);
        if (isSecretName(name)) {
            piece = eq < 0 ? kMask : name + u'=' + kMask;
        } else if (eq >= 0 && piece.indexOf(u"://", eq) >= 0) {
            // An address carried as a parameter value has credentials of its own.
            piece = name + u'=' + redactAddresses(piece.mid(eq + 1));
        } else if (eq >= 0 && piece.indexOf(u'%', eq) >= 0) {
            // So has one carried percent-encoded; it is written decoded when
            // anything of it is masked.
            const QString address = decodedAddress(piece.mid(eq + 1));
            const QString redacted = redactStreamPaths(redactAddresses(address));
            if (redacted != address)
                piece = name + u'=' + redacted;
        }
    }
    return (hasMark ? QStringLiteral("?") : QString()) + pieces.join(u'&') + fragment;
}

QString redactPathAndQuery(const QString &rawTail, const QString &scheme)
{
    const QString tail = withoutLoneSurrogates(rawTail);
    qsizetype mark = tail.indexOf(u'?');
    QString path = mark < 0 ? tail : tail.left(mark);
    QString query = mark < 0 ? QString() : tail.mid(mark);

    // A stream path in the path may run past a "?" or "#" that its password
    // holds: the query begins after it.
    const QRegularExpressionMatch sm = streamPath().match(tail);
    if (sm.hasMatch() && (mark < 0 || sm.capturedStart() < mark)) {
        const QString after = tail.mid(sm.capturedEnd());
        mark = after.indexOf(u'?');
        path = tail.left(sm.capturedStart()) + streamPathMasked(sm) + (mark < 0 ? after : after.left(mark));
        query = mark < 0 ? QString() : after.mid(mark);
    } else if (scheme == u"http" || scheme == u"https") {
        const QRegularExpressionMatch tp = trailingPunctuation().match(path);
        const QString punctuation = tp.hasMatch() ? tp.captured(0) : QString();
        const QString rest = path.left(path.size() - punctuation.size());
        const QRegularExpressionMatch nm = numberedPath().match(rest);
        if (nm.hasMatch())
            path = u'/' + kMask + u'/' + kMask + u'/' + nm.captured(1) + nm.captured(2) + punctuation;
    }
    if (!query.isEmpty())
        query = redactQuery(query);
    return path + query;
}

namespace {

// "alice:pa/ss@host/": a password holding a raw "/", "?" or "#" ends the
// authority before its "@". When the text before that end reads "user:"
// and something other than a port, and an "@" follows, the authority runs
// to the end of the host behind the last "@" of that run; returns where it
// ends (0: the authority ends where it seemed to).
qsizetype userInfoPastPathMark(const QString &rest, qsizetype seemingEnd)
{
    const QStringView seeming = QStringView(rest).first(seemingEnd);
    const qsizetype colon = seeming.indexOf(u':');
    if (seeming.contains(u'@') || seeming.startsWith(u'[') || colon < 0 || text::isAsciiDigits(seeming.mid(colon + 1)))
        return 0;
    const qsizetype firstAt = rest.indexOf(u'@', seemingEnd);
    if (firstAt < 0)
        return 0;
    const QRegularExpressionMatch hostEnd = endOfAuthority().match(rest, firstAt);
    return hostEnd.hasMatch() ? hostEnd.capturedStart() : rest.size();
}

} // namespace

QString redactUrl(const QString &rawUrl)
{
    const QString url = withoutLoneSurrogates(rawUrl);
    const QRegularExpressionMatch m = schemePattern().match(url);
    if (!m.hasMatch())
        return url;
    const QString scheme = m.captured(1);
    const QString rest = url.mid(m.capturedEnd());
    const QRegularExpressionMatch end = endOfAuthority().match(rest);
    QString authority = end.hasMatch() ? rest.left(end.capturedStart()) : rest;
    if (const qsizetype hostEnd = userInfoPastPathMark(rest, authority.size()); hostEnd > 0)
        authority = rest.left(hostEnd);
    const QString tail = rest.mid(authority.size());
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const bool pair = authority.left(at).contains(u':');
        authority = (pair ? kMask + u':' + kMask : kMask) + authority.mid(at);
    }
    return scheme + QStringLiteral("://") + authority + redactPathAndQuery(tail, scheme.toLower());
}

QString redactForLog(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = redactAddresses(withoutLoneSurrogates(text));
    out = redactEscapedAddresses(out);
    out = redactBareUserInfo(out);
    out = redactStreamPaths(out);
    out = redactKeyValues(out);
    out = redactPipeSuffixes(out);
    out = redactHeaders(out);
    out = redactNamedValues(out);
    return out;
}

QString redactWithSecret(const QString &text, const std::optional<QString> &secret)
{
    return redactWithSecrets(text, secret ? QStringList{*secret} : QStringList());
}

QString redactWithSecrets(const QString &text, const QStringList &secrets)
{
    QString out = redactForLog(text);
    if (out.isEmpty() || secrets.isEmpty())
        return out;
    QStringList longestFirst = secrets;
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    for (const QString &secret : longestFirst)
        if (!secret.isEmpty())
            out.replace(secret, kMask);
    return out;
}

namespace {

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The code point at `at` and its length in UTF-16 units (an unpaired
// surrogate stands for itself).
std::pair<char32_t, qsizetype> codePointAt(QStringView text, qsizetype at)
{
    const char16_t u = text[at].unicode();
    if (QChar::isHighSurrogate(u) && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(u, text[at + 1].unicode()), 2};
    return {u, 1};
}

} // namespace

// The secret's characters (code points), each with the text forms it
// matches, and the machine of the search. A type stands for the characters
// that match exactly the same pieces of text; the search runs over the types
// of the secret read from its end ("the reversed secret").
struct SecretForms::Matcher {
    struct Unit {
        char32_t folded = 0;
        QByteArray utf8;        // the bytes its encoded form writes; empty when it has none
        bool encodable = false; // not an ASCII letter or digit
        bool space = false;     // also written "+"
        int type = 0;
    };
    std::vector<Unit> units;
    int types = 0;
    std::vector<int> reversed; // reversed[j]: the type of the j-th unit from the end
    // border[j]: the longest proper border of reversed[0..j); its tree (the
    // parent of j is border[j]) in entry and exit order, for ancestor tests.
    std::vector<int> border;
    std::vector<int> entry, exit;
    // After state j (so many units from the end read), the state a unit of
    // type t leads to: step[j * types + t]. Empty for a very large secret
    // with many types, which walks the borders instead.
    std::vector<int> step;
    QHash<char32_t, QVarLengthArray<int, 2>> rawTypes;     // by folded character
    QHash<QByteArray, QVarLengthArray<int, 2>> codedTypes; // by encoded bytes
    int longestCode = 0;                                   // in bytes
    int spaceType = -1;

    explicit Matcher(const QString &secret);
    int size() const { return int(units.size()); }
    int advance(int state, int type, SecretMatchStats *stats) const;
    // Whether b's border chain holds a (a is b or an ancestor of it).
    bool inChain(int a, int b) const { return entry[a] <= entry[b] && entry[b] < exit[a]; }
};

namespace {

// Room for the step table: beyond it the borders are walked.
constexpr qint64 kMostTableSteps = qint64(1) << 22;

} // namespace

SecretForms::Matcher::Matcher(const QString &secret)
{
    QHash<QString, int> typeOf;
    forEachCodePoint(secret, [&](char32_t cp) {
        Unit unit;
        unit.folded = QChar::toCaseFolded(cp);
        unit.encodable = !(cp < 0x80 && QChar(char16_t(cp)).isLetterOrNumber());
        if (unit.encodable)
            unit.utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        unit.space = unit.encodable && unit.folded == U' ';
        // Same folded character, same encoded bytes: same pieces of text.
        const QString key = QString::number(unit.folded) + u':' + QString::fromLatin1(unit.utf8.toHex());
        const auto found = typeOf.constFind(key);
        unit.type = found != typeOf.constEnd() ? *found : typeOf.size();
        if (found == typeOf.constEnd()) {
            typeOf.insert(key, unit.type);
            rawTypes[unit.folded].append(unit.type);
            if (unit.encodable) {
                codedTypes[unit.utf8].append(unit.type);
                longestCode = std::max(longestCode, int(unit.utf8.size()));
            }
            if (unit.space)
                spaceType = unit.type;
        }
        units.push_back(std::move(unit));
        return true;
    });
    types = int(typeOf.size());
    const int m = size();
    reversed.resize(size_t(m));
    for (int j = 0; j < m; ++j)
        reversed[size_t(j)] = units[size_t(m - 1 - j)].type;

    border.assign(size_t(m + 1), 0);
    for (int i = 1; i < m; ++i) {
        int k = border[size_t(i)];
        while (k > 0 && reversed[size_t(k)] != reversed[size_t(i)])
            k = border[size_t(k)];
        border[size_t(i + 1)] = reversed[size_t(k)] == reversed[size_t(i)] ? k + 1 : 0;
    }

    // The border tree in entry and exit order (children listed by parent).
    std::vector<int> firstChild(size_t(m + 1), -1), nextSibling(size_t(m + 1), -1);
    for (int j = m; j >= 1; --j) {
        nextSibling[size_t(j)] = firstChild[size_t(border[size_t(j)])];
        firstChild[size_t(border[size_t(j)])] = j;
    }
    entry.assign(size_t(m + 1), 0);
    exit.assign(size_t(m + 1), 0);
    int clock = 0;
    std::vector<int> path{0};
    std::vector<int> cursor(size_t(m + 1), -2); // -2: not entered yet
    while (!path.empty()) {
        const int v = path.back();
        if (cursor[size_t(v)] == -2) {
            entry[size_t(v)] = clock++;
            cursor[size_t(v)] = firstChild[size_t(v)];
        }
        const int child = cursor[size_t(v)];
        if (child < 0) {
            exit[size_t(v)] = clock;
            path.pop_back();
            continue;
        }
        cursor[size_t(v)] = nextSibling[size_t(child)];
        path.push_back(child);
    }

    if (qint64(m + 1) * types <= kMostTableSteps) {
        step.assign(size_t(m + 1) * size_t(types), 0);
        if (m > 0)
            step[size_t(reversed[0])] = 1;
        for (int j = 1; j <= m; ++j) {
            const auto from = step.begin() + qsizetype(border[size_t(j)]) * types;
            std::copy(from, from + types, step.begin() + qsizetype(j) * types);
            if (j < m)
                step[size_t(j) * size_t(types) + size_t(reversed[size_t(j)])] = j + 1;
        }
    }
}

int SecretForms::Matcher::advance(int state, int type, SecretMatchStats *stats) const
{
    if (stats)
        ++stats->steps;
    if (!step.empty())
        return step[size_t(state) * size_t(types) + size_t(type)];
    if (state == size())
        state = border[size_t(state)];
    while (state > 0 && reversed[size_t(state)] != type) {
        state = border[size_t(state)];
        if (stats)
            ++stats->steps;
    }
    return reversed[size_t(state)] == type ? state + 1 : 0;
}

SecretForms::SecretForms(const QString &secret)
    : matcher_(std::make_shared<const Matcher>(secret)), secretSize_(secret.size())
{}

namespace {

// The bytes of the "%XX" triples that start at `at`, at most `most` of them.
QByteArray encodedBytesAt(QStringView text, qsizetype at, int most)
{
    QByteArray bytes;
    for (qsizetype j = at; bytes.size() < most && j + 3 <= text.size() && text[j] == u'%'; j += 3) {
        const int hi = hexValue(text[j + 1]), lo = hexValue(text[j + 2]);
        if (hi < 0 || lo < 0)
            break;
        bytes.append(char(hi * 16 + lo));
    }
    return bytes;
}

} // namespace

QString SecretForms::masked(const QString &text, SecretMatchStats *stats) const
{
    const Matcher &M = *matcher_;
    const int m = M.size();
    const qsizetype n = text.size();
    if (m == 0 || n == 0)
        return text;
    const auto count = [stats](qint64 steps = 1) {
        if (stats)
            stats->steps += steps;
    };

    // From the end of the text: at each place x, the states (ends of the
    // secret, by their length in units) that some way of reading the text
    // from x spells. They are the border chains of a few heads; a head in
    // another head's chain is dropped.
    std::vector<quint32> first(size_t(n + 1), 0);
    std::vector<quint16> heads(size_t(n + 1), 0);
    std::vector<int> pool;
    QVarLengthArray<int, 8> found;
    const auto headsAt = [&](qsizetype x) {
        return std::span<const int>(pool.data() + first[size_t(x)], heads[size_t(x)]);
    };
    const auto readFrom = [&](qsizetype y, int type) {
        const int empty = M.advance(0, type, stats);
        if (empty > 0)
            found.append(empty);
        for (const int h : headsAt(y)) {
            const int next = M.advance(h, type, stats);
            if (next > 0)
                found.append(next);
        }
    };
    for (qsizetype x = n - 1; x >= 0; --x) {
        first[size_t(x)] = quint32(pool.size());
        if (x > 0 && text[x].isLowSurrogate() && text[x - 1].isHighSurrogate())
            continue; // inside a character
        count();
        found.clear();
        const auto [cp, length] = codePointAt(text, x);
        if (const auto raw = M.rawTypes.constFind(QChar::toCaseFolded(cp)); raw != M.rawTypes.constEnd()) {
            for (const int type : *raw)
                readFrom(x + length, type);
        }
        if (text[x] == u'+' && M.spaceType >= 0)
            readFrom(x + 1, M.spaceType);
        if (text[x] == u'%' && M.longestCode > 0) {
            const QByteArray bytes = encodedBytesAt(text, x, M.longestCode);
            for (qsizetype l = 1; l <= bytes.size(); ++l) {
                const auto coded = M.codedTypes.constFind(bytes.left(l));
                if (coded == M.codedTypes.constEnd())
                    continue;
                for (const int type : *coded)
                    readFrom(x + 3 * l, type);
            }
        }
        for (qsizetype i = 0; i < found.size(); ++i) {
            bool kept = true;
            for (qsizetype k = 0; k < found.size() && kept; ++k) {
                count();
                // Drop one of two equal heads, and a head in another's chain.
                kept = k == i || !(M.inChain(found[i], found[k]) && (found[i] != found[k] || k < i));
            }
            if (kept)
                pool.push_back(found[i]);
        }
        heads[size_t(x)] = quint16(pool.size() - first[size_t(x)]);
    }
    first[size_t(n)] = quint32(pool.size());

    // Whether the last `units` units of the secret can be read from y.
    const auto readable = [&](qsizetype y, int units) {
        if (units == 0)
            return true;
        for (const int h : headsAt(y)) {
            count();
            if (M.inChain(units, h))
                return true;
        }
        return false;
    };

    QString out;
    qsizetype copiedTo = 0;
    for (qsizetype at = 0; at < n;) {
        count();
        if (!readable(at, m)) {
            at += codePointAt(text, at).second;
            continue;
        }
        // The form found first: each unit raw if the rest can follow, else
        // encoded (or "+").
        qsizetype x = at;
        for (int k = 0; k < m; ++k) {
            count();
            const Matcher::Unit &u = M.units[size_t(k)];
            const int rest = m - 1 - k;
            const auto [cp, length] = codePointAt(text, x);
            if (QChar::toCaseFolded(cp) == u.folded && readable(x + length, rest)) {
                x += length;
            } else if (u.space && text[x] == u'+' && readable(x + 1, rest)) {
                x += 1;
            } else {
                Q_ASSERT(u.encodable && encodedBytesAt(text, x, int(u.utf8.size())) == u.utf8);
                x += 3 * u.utf8.size();
            }
        }
        if (out.isEmpty())
            out.reserve(text.size());
        out += QStringView(text).sliced(copiedTo, at - copiedTo);
        out += kMask;
        at = x;
        copiedTo = at;
    }
    if (copiedTo == 0)
        return text;
    out += QStringView(text).sliced(copiedTo);
    return out;
}

QString maskSecretForms(const QString &text, const QStringList &secrets)
{
    QStringList longestFirst;
    for (const QString &secret : secrets)
        if (secret.size() >= kMinMaskedSecretLength && !longestFirst.contains(secret))
            longestFirst.append(secret);
    std::stable_sort(longestFirst.begin(), longestFirst.end(),
                     [](const QString &a, const QString &b) { return a.size() > b.size(); });
    QString out = text;
    for (const QString &secret : longestFirst)
        out = SecretForms(secret).masked(out);
    return out;
}

void addUrlPrivateParts(QStringList &parts, const std::optional<QString> &value)
{
    collectAddressSecrets(parts, value);
}

} // namespace torvel
