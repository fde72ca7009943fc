/*
 * Sorts a failed playback attempt into one failure kind by looking for known phrases and status
 * numbers in its texts. classifyPlaybackError lower-cases each text and strips its addresses, then
 * runs the tests in a fixed order; the first test that matches any text decides. The phrases are
 * written in lower case and compared case-sensitively, so the tests need texts prepared this way.
 */
#include "player/playback_error_classifier.h"

#include <QRegularExpression>

#include <array>

namespace torvel {

namespace {

const QRegularExpression &urlPattern()
{
    // A run of non-space characters is spelled out: the address ends at the
    // first blank of any kind.
    static const QRegularExpression re(QStringLiteral(R"((?<![A-Za-z0-9+.\-])[A-Za-z][A-Za-z0-9+.\-]{0,31}://\S*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &limitStatus()
{
    static const QRegularExpression re(QStringLiteral(R"(\b(403|509)\b)"));
    return re;
}

const QRegularExpression &notFoundStatus()
{
    static const QRegularExpression re(QStringLiteral(R"(\b(404|410)\b)"));
    return re;
}

const QRegularExpression &serverStatus()
{
    static const QRegularExpression re(QStringLiteral(R"(\b5[0-9][0-9]\b)"));
    return re;
}

const QRegularExpression &voWord()
{
    // The word boundaries keep "vo" from being found inside words such as "volume".
    static const QRegularExpression re(QStringLiteral(R"(\bvo\b)"));
    return re;
}

bool containsAny(const QString &text, std::initializer_list<const char *> needles)
{
    for (const char *n : needles)
        if (text.contains(QLatin1String(n)))
            return true;
    return false;
}

QString clean(const QString &text) { return stripUrls(text.toLower()); }

} // namespace

QString stripUrls(const QString &text)
{
    QString out = text;
    out.replace(urlPattern(), QStringLiteral(" "));
    return out;
}

bool isConnectionLimitText(const QString &text)
{
    return limitStatus().match(text).hasMatch() ||
           containsAny(text, {"max connections", "maximum connections", "max_connections",
                              "maximum number of connections", "too many connections", "user_already_connected",
                              "user already connected", "connection limit"});
}

bool isNotFoundText(const QString &text)
{
    return notFoundStatus().match(text).hasMatch() || text.contains(QLatin1String("not found"));
}

bool isDecoderFailureText(const QString &text)
{
    if (containsAny(text, {"could not open codec", "failed to initialize a decoder", "no video output"}))
        return true;
    if (text.contains(QLatin1String("failed to init")) && text.contains(QLatin1String("decoder")))
        return true;
    // Both halves are needed: a line that merely names hwdec or mediacodec reports no failure.
    if (containsAny(text, {"fail", "error"}) && containsAny(text, {"hwdec", "mediacodec"}))
        return true;
    // These words alone could concern some other component, so the text must also name the video
    // output, in full or as "vo".
    if (!text.contains(QLatin1String("failed to initialize")))
        return false;
    if (text.contains(QLatin1String("video output")))
        return true;
    return voWord().match(text).hasMatch();
}

bool isNetworkText(const QString &text)
{
    return serverStatus().match(text).hasMatch() ||
           containsAny(text, {"timed out", "timeout", "connection refused", "connection reset", "connection closed",
                              "network", "tls", "ssl", "i/o error", "could not connect", "failed to open",
                              "unable to open", "http error", "end of file"});
}

PlayerFailureKind classifyPlaybackError(const QString &message, const QStringList &playerLines,
                                        const QStringList &decoderLines)
{
    try {
        QStringList texts;
        if (!message.isEmpty())
            texts << clean(message);
        for (const QString &l : playerLines)
            if (!l.isEmpty())
                texts << clean(l);
        auto any = [&](const QStringList &list, bool (*test)(const QString &)) {
            for (const QString &t : list)
                if (test(t))
                    return true;
            return false;
        };
        // The order settles texts that fit several tests: "http error 403" also matches the
        // network phrases, but counts as a connection limit, and "http error 404" as not
        // available.
        if (any(texts, isConnectionLimitText))
            return PlayerFailureKind::connectionLimit;
        if (any(texts, isNotFoundText))
            return PlayerFailureKind::notAvailable;
        if (any(texts, isDecoderFailureText))
            return PlayerFailureKind::decoder;
        // Decoder lines are put to the decoder test only, so a "timeout" or "not found" in them
        // decides nothing.
        QStringList decoders;
        for (const QString &l : decoderLines)
            decoders << clean(l);
        if (any(decoders, isDecoderFailureText))
            return PlayerFailureKind::decoder;
        if (any(texts, isNetworkText))
            return PlayerFailureKind::network;
        return PlayerFailureKind::unknown;
    } catch (...) {
        return PlayerFailureKind::unknown;
    }
}

} // namespace torvel
