/*
 * Builds the option texts with which libmpv opens a media, and reads its picture options back into
 * a mode. The functions keep no state: each works from its arguments and returns a new value or
 * edits the list it is given. mediaAsPlayed() settles address and headers, and
 * buildNetworkOptions() takes user agent and referrer from the headers of the media passed to it,
 * so inline headers count only if it gets the settled media. buildOpenOptions() adds tracks, speed
 * and picture, using the same mode table that pictureModeOf() reverses.
 */
#include "player/open_options.h"

#include "frame/pipe_headers.h"
#include "frame/text_scan.h"

#include <QUrl>

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace torvel {

// An absent name and a name with an empty value give the same result, so callers can't tell them
// apart.
QString optionValue(const OptionList &options, const QString &name)
{
    QString v;
    for (const auto &[k, value] : options)
        if (k == name)
            v = value;
    return v;
}

// Changes the value in place, so the option keeps its position in the order of application; a new
// name goes to the end.
void setOption(OptionList &options, const QString &name, const QString &value)
{
    for (auto &[k, v] : options) {
        if (k == name) {
            v = value;
            return;
        }
    }
    options.append({name, value});
}

void checkStreamHeaders(const StreamHeaders &headers)
{
    // CR or LF would end the header line and let the rest of the text pass as another header.
    auto bad = [](const QString &s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
    };
    for (const auto &[name, value] : headers) {
        // A colon in the name is refused too, as it would move the point where the name ends.
        // Trimming serves only the emptiness test: a name of blanks is refused. The exception
        // carries the name, not the value.
        if (name.trimmed().isEmpty() || bad(name) || bad(value) || name.contains(QLatin1Char(':')))
            throw InvalidStreamHeader(name);
    }
}

bool isLocalFileAddress(const QString &url)
{
    if (url.startsWith(QLatin1Char('/')))
        return true;
    const QUrl u(url);
    // An address without a scheme, such as "a.mp4", is not local, nor is an empty one, which
    // therefore gets the restrictive options.
    return u.isValid() && u.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

QStringList protocolsForAddress(const QStringList &protocols, const QString &url)
{
    // Works on a copy and keeps the order: file, http, https becomes http, https for a remote
    // address.
    QStringList out = protocols;
    if (!isLocalFileAddress(url))
        out.removeAll(QStringLiteral("file"));
    return out;
}

QString demuxerLavfOptions(const QStringList &protocols, bool allowAllExtensions)
{
    QStringList parts{QStringLiteral("seg_max_retry=5"), QStringLiteral("strict=experimental")};
    if (allowAllExtensions)
        parts << QStringLiteral("allowed_extensions=ALL");
    // The brackets keep the commas of the protocol list from being read as separators between
    // options. For http and https without the extension option the result is
    // "seg_max_retry=5,strict=experimental,protocol_whitelist=[http,https]".
    parts << QStringLiteral("protocol_whitelist=[") + protocols.join(QLatin1Char(',')) + QLatin1Char(']');
    return parts.join(QLatin1Char(','));
}

QString protocolRestrictionFor(const QStringList &protocols, const QString &url)
{
    return demuxerLavfOptions(protocolsForAddress(protocols, url), isLocalFileAddress(url));
}

namespace {
// The wanted names must be lower case, since only the header's name is lowered. The order of the
// headers decides, not that of the names: if both "referrer" and "referer" are present, the one
// standing first wins.
QString firstHeader(const StreamHeaders &headers, std::initializer_list<const char *> names)
{
    for (const auto &[k, v] : headers) {
        const QString n = k.trimmed().toLower();
        for (const char *want : names)
            if (n == QLatin1String(want))
                return v;
    }
    return {};
}
} // namespace

PlayableMedia mediaAsPlayed(const PlayableMedia &media, const std::optional<StreamLogin> &login)
{
    PlayableMedia::Data d = media.data();
    // Only the text after the last bar can be a header tail. If it doesn't read as headers, the
    // bar belongs to the address and nothing is cut.
    const qsizetype bar = d.url.lastIndexOf(u'|');
    if (bar >= 0 && isPipeHeaderTail(QStringView(d.url).sliced(bar + 1))) {
        for (auto &[name, value] : pipeHeaderPairs(QStringView(d.url).sliced(bar + 1))) {
            // Keys differing only in case would stand side by side in the map, so every such key
            // is erased before the insert. A name repeated in the tail thus ends with its later
            // value.
            for (auto it = d.headers.begin(); it != d.headers.end();) {
                if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                    it = d.headers.erase(it);
                else
                    ++it;
            }
            d.headers.insert(name, value);
        }
        // Shortened only after the loop, because the tail is a view into this string.
        d.url = text::trimmed(QStringView(d.url).first(bar)).toString();
    }
    // Follows the cut, so the login is put into the bare address without the header tail.
    if (login)
        d.url = addressWithLogin(d.url, *login);
    return PlayableMedia(std::move(d));
}

OptionList buildNetworkOptions(const PlayableMedia &media, bool lowRam, std::optional<int> maxConnections)
{
    const bool live = isLiveWithoutCatchup(media);
    OptionList o;
    QString ua = firstHeader(streamHeadersOf(media->headers), {"user-agent"});
    // A user-agent header with an empty value gets the default as well.
    if (ua.isEmpty())
        ua = QStringLiteral("Torvel Player/1.0");
    o.append({QStringLiteral("user-agent"), ua});
    o.append({QStringLiteral("referrer"), firstHeader(streamHeadersOf(media->headers), {"referer", "referrer"})});
    o.append({QStringLiteral("cache"), QStringLiteral("yes")});
    // Live streams without catch-up get shorter limits: 20 s of cache and 10 s of readahead,
    // against 60 s and 30 s.
    o.append({QStringLiteral("cache-secs"), live ? QStringLiteral("20") : QStringLiteral("60")});
    o.append({QStringLiteral("demuxer-readahead-secs"), live ? QStringLiteral("10") : QStringLiteral("30")});
    // 32 MiB for live and 64 MiB otherwise; low memory cuts each to a quarter, 8 and 16 MiB.
    qint64 back = live ? 33554432 : 67108864;
    if (lowRam)
        back = live ? 8388608 : 16777216;
    o.append({QStringLiteral("demuxer-max-back-bytes"), QString::number(back)});
    o.append({QStringLiteral("network-timeout"), QStringLiteral("15")});
    // Only a limit of exactly one connection turns reconnect_streamed off; an unknown limit
    // compares unequal to 1 and leaves it on.
    o.append({QStringLiteral("stream-lavf-o"), QStringLiteral("reconnect=1,reconnect_streamed=") +
                                                   (maxConnections == 1 ? u'0' : u'1') +
                                                   QStringLiteral(",reconnect_delay_max=5")});
    o.append({QStringLiteral("hls-bitrate"), QStringLiteral("max")});
    return o;
}

QString formatSpeed(double speed)
{
    // Whole speeds lose their decimals: 2.0 gives "2", while 1.25 gives "1.25". The finite test
    // comes first because infinity equals its own floor and must not reach the integer cast.
    if (std::isfinite(speed) && speed == std::floor(speed))
        return QString::number(static_cast<qint64>(speed));
    return QString::number(speed, 'g', QLocale::FloatingPointShortest);
}

QString videoAspectOverride(AspectMode mode, std::optional<QSize> firstDisplay)
{
    // -1 sets no ratio, so libmpv keeps the video's own aspect.
    if (mode != AspectMode::stretch)
        return QStringLiteral("-1");
    double ratio = 16.0 / 9.0;
    if (firstDisplay && firstDisplay->width() > 0 && firstDisplay->height() > 0)
        ratio = double(firstDisplay->width()) / double(firstDisplay->height());
    if (!std::isfinite(ratio) || ratio <= 0)
        ratio = 1.7777777777777777;
    // A 1920x1080 display gives "1.7778"; 4000x100 would be 40 and is held at "10.0000". A missing
    // or non-positive size has already become 16:9.
    ratio = std::clamp(ratio, 0.1, 10.0);
    return QString::number(ratio, 'f', 4);
}

OptionList pictureFitOptions(AspectMode mode)
{
    const bool stretch = mode == AspectMode::stretch;
    // All three options are written for every mode, so applying one mode also undoes what another
    // had set.
    return {{QStringLiteral("keepaspect"), stretch ? QStringLiteral("no") : QStringLiteral("yes")},
            {QStringLiteral("panscan"), mode == AspectMode::fill ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("video-unscaled"),
             mode == AspectMode::original ? QStringLiteral("downscale-big") : QStringLiteral("no")}};
}

std::optional<AspectMode> pictureModeOf(const PictureFitValues &values)
{
    // The aspect override may be missing; the other three values are required.
    if (!values.keepAspect || !values.panscan || !values.unscaled)
        return std::nullopt;
    const QString keep = values.keepAspect->trimmed().toLower();
    const QString unscaled = values.unscaled->trimmed().toLower();
    bool numeric = false;
    const double panscan = values.panscan->trimmed().toDouble(&numeric);
    if ((keep != u"yes" && keep != u"no") || !numeric || !std::isfinite(panscan) ||
        (unscaled != u"no" && unscaled != u"yes" && unscaled != u"downscale-big"))
        return std::nullopt;
    bool overridden = false;
    const double ratio = values.aspectOverride ? values.aspectOverride->trimmed().toDouble(&overridden) : -1;
    // The order of these tests settles mixed values: stretch comes before fill, and fill before
    // original. With keepaspect "yes", panscan "1" and "downscale-big" the answer is fill. A
    // non-numeric override leaves overridden false and is ignored.
    if (keep == u"no" || (overridden && ratio > 0))
        return AspectMode::stretch;
    // Panscan is a range, so it is split in the middle: 0.4 does not count as fill.
    if (panscan >= 0.5)
        return AspectMode::fill;
    if (unscaled == u"downscale-big")
        return AspectMode::original;
    return AspectMode::fit;
}

bool isBitmapSubtitleCodec(const std::optional<QString> &codec)
{
    if (!codec)
        return false;
    const QString c = codec->trimmed().toLower();
    // The names are FFmpeg's codec names. Any other codec, or none, counts as text.
    return c == QLatin1String("dvb_subtitle") || c == QLatin1String("hdmv_pgs_subtitle") ||
           c == QLatin1String("dvd_subtitle") || c == QLatin1String("xsub");
}

OptionList buildOpenOptions(const PlayableMedia &media, const OpenOptionInputs &in)
{
    OptionList o;
    o.append({QStringLiteral("alang"), in.audioLang});
    o.append({QStringLiteral("slang"), in.subLang});
    // Track choices are carried over only within the same item, since another item's tracks have
    // ids of their own.
    const bool carryAudio = in.sameItem && in.audioOverride.has_value();
    const bool carrySub = in.sameItem && in.subtitleOverride.has_value();
    o.append({QStringLiteral("aid"), carryAudio ? *in.audioOverride : QStringLiteral("auto")});
    o.append({QStringLiteral("sid"),
              carrySub ? *in.subtitleOverride : (in.subsDefaultOn ? QStringLiteral("auto") : QStringLiteral("no"))});
    // Text subtitles are drawn by the video view, so libmpv shows its own only for a picture
    // track. Only a carried-over id is looked up; in the other cases, or when the id is not in the
    // list, this stays false.
    bool bitmap = false;
    if (carrySub) {
        for (const PlayerTrack &t : in.currentSubtitles)
            if (t.id == *in.subtitleOverride) {
                bitmap = isBitmapSubtitleCodec(t.codec);
                break;
            }
    }
    o.append({QStringLiteral("sub-visibility"), bitmap ? QStringLiteral("yes") : QStringLiteral("no")});
    o.append({QStringLiteral("audio-channels"),
              in.audioOutput == AudioOutput::stereo ? QStringLiteral("stereo") : QStringLiteral("auto-safe")});
    const bool live = isLiveWithoutCatchup(media);
    // Live without catch-up runs at speed 1 whatever was chosen, and a different item starts at 1
    // again.
    o.append({QStringLiteral("speed"), live ? QStringLiteral("1") : formatSpeed(in.sameItem ? in.speed : 1.0)});
    // Unlike the fit options below, the override follows the mode only within the same item. For a
    // new item in stretch mode this gives "-1", and keepaspect "no" does the stretching.
    o.append({QStringLiteral("video-aspect-override"),
              videoAspectOverride(in.sameItem ? in.aspect : AspectMode::fit, in.firstDisplay)});
    // The picture is laid into the view as the item's mode says, whichever
    // item it is.
    o.append(pictureFitOptions(in.aspect));
    return o;
}

} // namespace torvel
