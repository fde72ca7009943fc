#include "frame/redact.h"

#include "frame/json.h"
#include "frame/l10n/l10n.h"
#include "frame/text_scan.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>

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

SecretForms::SecretForms(const QString &secret) : secretSize_(secret.size())
{
    forEachCodePoint(secret, [this](char32_t cp) {
        Unit unit;
        unit.folded = QChar::toCaseFolded(cp);
        unit.encodable = !(cp < 0x80 && QChar(char16_t(cp)).isLetterOrNumber());
        if (unit.encodable)
            unit.utf8 = QString::fromUcs4(&cp, 1).toUtf8();
        units_.push_back(std::move(unit));
        return true;
    });
}

qsizetype SecretForms::matchAt(QStringView text, qsizetype at) const
{
    if (units_.empty())
        return 0;
    const qsizetype n = text.size();
    // How far each form of a unit reaches from `j`; 0 where it does not match.
    const auto rawEnd = [&](const Unit &u, qsizetype j) -> qsizetype {
        if (j >= n)
            return 0;
        const auto [cp, length] = codePointAt(text, j);
        return QChar::toCaseFolded(cp) == u.folded ? j + length : 0;
    };
    const auto encodedEnd = [&](const Unit &u, qsizetype j) -> qsizetype {
        if (!u.encodable)
            return 0;
        if (u.folded == U' ' && j < n && text[j] == u'+')
            return j + 1;
        for (const char byte : u.utf8) {
            if (j + 3 > n || text[j] != u'%')
                return 0;
            const int hi = hexValue(text[j + 1]), lo = hexValue(text[j + 2]);
            if (hi < 0 || lo < 0 || hi * 16 + lo != int(uchar(byte)))
                return 0;
            j += 3;
        }
        return j;
    };
    // Depth first, the raw form before the encoded one. Both can match only
    // where the unit is "%" and the text holds "%25"; such places are the
    // only ones gone back to. The first success ends the search, so a place
    // met again failed before and is not tried again.
    struct Branch {
        size_t unit;
        qsizetype encodedEnd;
    };
    std::vector<Branch> branches;
    QSet<quint64> tried;
    size_t k = 0;
    qsizetype j = at;
    while (true) {
        if (k == units_.size())
            return j - at;
        const Unit &u = units_[k];
        qsizetype raw = rawEnd(u, j);
        qsizetype encoded = encodedEnd(u, j);
        if (raw > 0 && encoded > 0) {
            const quint64 place = quint64(k) << 32 | quint64(j - at);
            if (tried.contains(place)) {
                raw = 0;
                encoded = 0;
            } else {
                tried.insert(place);
                branches.push_back({k, encoded});
            }
        }
        if (raw > 0 || encoded > 0) {
            j = raw > 0 ? raw : encoded;
            ++k;
            continue;
        }
        if (branches.empty())
            return 0;
        k = branches.back().unit + 1;
        j = branches.back().encodedEnd;
        branches.pop_back();
    }
}

QString SecretForms::masked(const QString &text) const
{
    QString out;
    qsizetype copiedTo = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype length = matchAt(text, at);
        if (length == 0) {
            at += codePointAt(text, at).second;
            continue;
        }
        if (out.isEmpty())
            out.reserve(text.size());
        out += QStringView(text).sliced(copiedTo, at - copiedTo);
        out += kMask;
        at += length;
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
