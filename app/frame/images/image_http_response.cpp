/*
 * Reads from a picture reply's headers what is needed to keep it: a file ending, a lifetime and a
 * length. Each getter goes through header(), and malformed values lead to a default or to no
 * value, not to an error.
 */
#include "frame/images/image_http_response.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace torvel {

namespace {

constexpr std::array<std::pair<const char *, const char *>, 9> kExtensionByType{{
    {"image/jpeg", ".jpg"},
    {"image/png", ".png"},
    {"image/webp", ".webp"},
    {"image/gif", ".gif"},
    {"image/svg+xml", ".svg"},
    {"image/bmp", ".bmp"},
    {"image/x-icon", ".ico"},
    {"image/vnd.microsoft.icon", ".ico"},
    {"image/avif", ".avif"},
}};

constexpr qint64 kDefaultMaxAgeSeconds = 7 * 24 * 3600;
// The end of the representable time range, in seconds after 1970-01-01.
constexpr qint64 kTimeRangeEndSeconds = 8'640'000'000'000;

std::optional<qint64> parseInteger(const QByteArray &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

} // namespace

std::optional<QByteArray> ImageHttpResponse::header(const QByteArray &name) const
{
    const QByteArray wanted = name.toLower();
    std::optional<QByteArray> joined;
    for (const auto &[key, value] : reply.headers) {
        if (key.toLower() != wanted)
            continue;
        // Two lines "max-age=60" and "no-cache" become "max-age=60,no-cache", which validTill()
        // splits again.
        if (joined)
            joined->append(',').append(value);
        else
            joined = value;
    }
    return joined;
}

QString ImageHttpResponse::fileExtension() const
{
    // Parameters are cut off first: "image/PNG; q=1" becomes "image/png" and gives ".png".
    const QByteArray type = header("content-type").value_or(QByteArray()).split(';').first().trimmed().toLower();
    for (const auto &[known, extension] : kExtensionByType) {
        if (type == known)
            return QString::fromLatin1(extension);
    }
    static const QRegularExpression ending(QStringLiteral("\\.([a-zA-Z0-9]{1,5})$"));
    // Only the path is matched, so "/a/logo.JPEG?w=90" gives ".jpeg", while "/a/logo" falls
    // through to ".img".
    const auto match = ending.match(address.path());
    if (match.hasMatch())
        return QLatin1Char('.') + match.captured(1).toLower();
    return QStringLiteral(".img");
}

QDateTime ImageHttpResponse::validTill() const
{
    const QList<QByteArray> parts = header("cache-control").value_or(QByteArray()).toLower().split(',');
    // A pass of its own, so that no-cache wins wherever it stands. The picture is then expired on
    // arrival but can still be renewed with its validators.
    for (const auto &part : parts) {
        if (part.trimmed() == "no-cache")
            return receivedAt;
    }
    const qint64 secondsLeft = kTimeRangeEndSeconds - receivedAt.toSecsSinceEpoch();
    qint64 maxAge = kDefaultMaxAgeSeconds;
    for (const auto &part : parts) {
        const QList<QByteArray> pieces = part.split('=');
        if (pieces.size() != 2 || pieces[0].trimmed() != "max-age")
            continue;
        const auto seconds = parseInteger(pieces[1]);
        // Zero, negative, unreadable or too large values leave maxAge as it was, and the bound
        // keeps addSecs() within the time range. A reply received at 12:00 with "max-age=3600" is
        // valid till 13:00; of several usable values the last counts.
        if (seconds && *seconds > 0 && *seconds <= secondsLeft)
            maxAge = *seconds;
    }
    return receivedAt.addSecs(maxAge);
}

std::optional<qint64> ImageHttpResponse::contentLength() const
{
    const auto text = header("content-length");
    if (!text)
        return std::nullopt;
    const auto length = parseInteger(*text);
    if (!length || *length < 0)
        return std::nullopt;
    return length;
}

} // namespace torvel
