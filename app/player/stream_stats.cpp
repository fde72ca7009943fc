/*
 * Turns the text properties reported by the player into the typed figures of a stream: codecs,
 * size, frame rate, bitrate, channels. streamInfoProperties names the properties to fetch, and
 * parseStreamStats takes them from the collected map. Small parsers trim and check each text, and
 * what is missing or unusable becomes an absent value, for which a second property or a fallback
 * from the caller may step in.
 */
#include "player/stream_stats.h"

#include "player/track_labels.h"

#include <cmath>
#include <limits>

namespace torvel {

namespace {

std::optional<double> parseNumber(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    const double n = value->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

std::optional<int> positiveIntOf(const std::optional<QString> &value)
{
    const auto n = parsePositiveInt(value);
    return n ? std::optional<int>(int(*n)) : std::nullopt;
}

std::optional<QString> property(const StreamProperties &p, const char *name)
{
    return p.value(QString::fromLatin1(name));
}

} // namespace

const QStringList &streamInfoProperties()
{
    // parseStreamStats looks its values up by these same names, so a property used there has to be
    // listed here too.
    static const QStringList names = {
        QStringLiteral("video-codec"),
        QStringLiteral("video-format"),
        QStringLiteral("hwdec-current"),
        QStringLiteral("video-params/w"),
        QStringLiteral("video-params/h"),
        QStringLiteral("container-fps"),
        QStringLiteral("estimated-vf-fps"),
        QStringLiteral("audio-codec-name"),
        QStringLiteral("audio-params/channel-count"),
        QStringLiteral("video-bitrate"),
        QStringLiteral("audio-bitrate"),
    };
    return names;
}

std::optional<QString> textOrNull(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    QString t = value->trimmed();
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

std::optional<qint64> parsePositiveInt(const std::optional<QString> &value)
{
    // From 0.5 on a number rounds to at least 1, so 0 is never returned: "0.4" gives none, "2.5"
    // gives 3.
    const auto n = parseNumber(textOrNull(value));
    // The bound is 2^31, computed in 64 bits.
    if (!n || *n < 0.5 || *n >= 2147483648.0)
        return std::nullopt;
    return qint64(std::round(*n));
}

std::optional<double> parseFrameRate(const std::optional<QString> &value)
{
    const auto n = parseNumber(value.value_or(QString()));
    if (!n || *n <= 0 || *n > 1000)
        return std::nullopt;
    // Kept to one decimal: 23.976 becomes 24.0 and 59.94 becomes 59.9. A tiny rate such as 0.04
    // rounds to 0 and is dropped by the next test.
    const double r = std::round(*n * 10) / 10;
    if (r <= 0)
        return std::nullopt;
    return r;
}

QString formatFrameRate(double fps)
{
    // Whole rates lose the decimal: 25.0 reads "25", 59.9 stays "59.9".
    if (fps == std::floor(fps))
        return QString::number(qint64(fps));
    return QString::number(fps, 'f', 1);
}

std::optional<QString> codecLabel(const std::optional<QString> &codec)
{
    auto text = textOrNull(codec);
    if (!text)
        return std::nullopt;
    // Cuts off a description in brackets: "hevc (Main 10)" becomes "hevc" and is shown as "HEVC".
    const qsizetype cut = text->indexOf(QStringLiteral(" ("));
    if (cut > 0)
        text = text->left(cut);
    const QString key = text->trimmed().toLower();
    struct Entry {
        QStringView name, display;
    };
    static constexpr Entry kVideo[] = {
        {u"h264", u"H.264"}, {u"hevc", u"HEVC"}, {u"h265", u"HEVC"},    {u"mpeg2video", u"MPEG-2"}, {u"av1", u"AV1"},
        {u"vp9", u"VP9"},    {u"vp8", u"VP8"},   {u"mpeg4", u"MPEG-4"}, {u"vc1", u"VC-1"},
    };
    for (const Entry &e : kVideo)
        if (e.name == key)
            return e.display.toString();
    // Names outside the table go on in their own spelling, without the description; the lower-case
    // key served only the comparison.
    return trackCodecLabel(text);
}

StreamStats parseStreamStats(const StreamProperties &p, DecoderMode mode, std::optional<int> fallbackHeight,
                             std::optional<int> fallbackWidth)
{
    StreamStats s;
    s.decoderMode = mode;
    s.hwdec = textOrNull(property(p, "hwdec-current"));
    // The player reports "no" when no hardware decoder is in use, which counts the same as no
    // report.
    if (s.hwdec == u"no")
        s.hwdec.reset();
    // A missing part counts as 0, so one known bitrate is enough: 4500000 + 128000 bits give 4628
    // kbps, and with neither the field stays absent.
    const qint64 bits = parsePositiveInt(property(p, "video-bitrate")).value_or(0) +
                        parsePositiveInt(property(p, "audio-bitrate")).value_or(0);
    if (bits >= 1)
        s.bitrateKbps = qint64(std::round(double(bits) / 1000.0));
    s.videoCodec = codecLabel(property(p, "video-codec"));
    if (!s.videoCodec)
        s.videoCodec = codecLabel(property(p, "video-format"));
    s.width = positiveIntOf(property(p, "video-params/w"));
    // Width and height fall back separately, so one may come from the player and the other from
    // the caller.
    if (!s.width && fallbackWidth && *fallbackWidth > 0)
        s.width = fallbackWidth;
    s.height = positiveIntOf(property(p, "video-params/h"));
    if (!s.height && fallbackHeight && *fallbackHeight > 0)
        s.height = fallbackHeight;
    // The rate stated by the container comes first; the estimated one is used only when that is
    // absent or out of range.
    s.fps = parseFrameRate(property(p, "container-fps"));
    if (!s.fps)
        s.fps = parseFrameRate(property(p, "estimated-vf-fps"));
    s.audioCodec = codecLabel(property(p, "audio-codec-name"));
    s.audioChannels = positiveIntOf(property(p, "audio-params/channel-count"));
    return s;
}

} // namespace torvel
