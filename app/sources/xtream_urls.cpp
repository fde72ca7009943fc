/*
 * Builds the stream addresses of one login from ids and extensions that arrive in loose forms.
 * Each public address method normalises its id and, for movies and series, its extension, then
 * hands both to address(), which encodes the credentials and joins the parts. A blank id throws
 * before anything is joined.
 */
#include "sources/xtream_urls.h"

#include "frame/text_scan.h"

#include <cmath>

namespace torvel {

namespace {

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

const QString kBlankId = QStringLiteral("Blank Xtream id");

} // namespace

std::optional<QString> jsonIdText(const Json &value)
{
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    // The JSON library also counts unsigned numbers as integers, so they are excluded here and
    // read as quint64 below, which keeps values above the signed range intact.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return QString::number(value.get<qint64>());
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 42.0 gives "42" and 42.5 gives none. The zero test turns -0.0 into plain 0, and format
        // 'f' avoids an exponent for large ids.
        if (std::isfinite(d) && std::trunc(d) == d)
            return QString::number(d == 0 ? 0.0 : d, 'f', 0);
    }
    return std::nullopt;
}

QString xtreamIdSegment(const QString &id)
{
    const QString t = id.trimmed();
    if (t.isEmpty())
        throw XtreamFormatError(kBlankId);
    if (text::isAsciiDigits(t)) {
        qsizetype first = 0;
        // Stopping before the last digit keeps one zero of "000". Working on text means a long id
        // cannot overflow.
        while (first < t.size() - 1 && t[first] == u'0')
            ++first;
        return t.mid(first);
    }
    return encodeXtreamPathSegment(t);
}

// An unreadable id becomes an empty text and so throws like a blank one.
QString xtreamIdSegment(const Json &id) { return xtreamIdSegment(jsonIdText(id).value_or(QString())); }

QString containerExtension(const std::optional<QString> &text)
{
    QString t = text.value_or(QString()).trimmed();
    qsizetype dots = 0;
    while (dots < t.size() && t[dots] == u'.')
        ++dots;
    // Only leading dots go: "..MKV" gives "mkv", while "tar.gz" keeps its inner dot and falls back
    // to "mp4".
    t.remove(0, dots);
    if (t.isEmpty() || t.size() > 8)
        return QStringLiteral("mp4");
    for (QChar c : t) {
        const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
        if (!ok)
            return QStringLiteral("mp4");
    }
    return t.toLower();
}

XtreamUrls::XtreamUrls(const QString &base, QString username, QString password)
    : base_(withoutTrailingSlashes(base)), username_(std::move(username)), password_(std::move(password))
{}

// Expects idSegment to be encoded already and adds extension as it is. The result contains the
// user name and password.
QString XtreamUrls::address(const char *kind, const QString &idSegment, const QString &extension) const
{
    return base_ + u'/' + QLatin1String(kind) + u'/' + encodeXtreamPathSegment(username_) + u'/' +
           encodeXtreamPathSegment(password_) + u'/' + idSegment + u'.' + extension;
}

QString XtreamUrls::liveUrl(const Json &id, const QString &liveFormat) const
{
    return address("live", xtreamIdSegment(id), liveFormat);
}

QString XtreamUrls::liveUrl(const QString &id, const QString &liveFormat) const
{
    return address("live", xtreamIdSegment(id), liveFormat);
}

QString XtreamUrls::movieUrl(const Json &id, const std::optional<QString> &ext) const
{
    return address("movie", xtreamIdSegment(id), containerExtension(ext));
}

QString XtreamUrls::movieUrl(const QString &id, const std::optional<QString> &ext) const
{
    return address("movie", xtreamIdSegment(id), containerExtension(ext));
}

QString XtreamUrls::seriesUrl(const Json &id, const std::optional<QString> &ext) const
{
    return address("series", xtreamIdSegment(id), containerExtension(ext));
}

QString XtreamUrls::seriesUrl(const QString &id, const std::optional<QString> &ext) const
{
    return address("series", xtreamIdSegment(id), containerExtension(ext));
}

QString XtreamUrls::toString() const { return QStringLiteral("XtreamUrls(") + base_ + u')'; }

} // namespace torvel
