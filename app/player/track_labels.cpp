/*
 * Turns a track's raw codec, language, title and channel count into a short label. Each field has
 * its own function that trims and lower-cases the text, tries a table and then falls back to
 * simpler rules, giving none when nothing useful is left. trackLabelParts gathers the results in
 * display order, and trackLabel joins them behind the number. The two tables are built on first
 * use and shared by later calls.
 */
#include "player/track_labels.h"

#include "player/track_texts.h"

#include "frame/l10n/l10n.h"

#include <QHash>

namespace torvel {

namespace {

// A missing key gives none, not an empty string, so that callers can go on to their next rule.
std::optional<QString> lookup(const QHash<QString, QString> &table, const QString &key)
{
    const auto it = table.constFind(key);
    return it == table.constEnd() ? std::nullopt : std::optional(*it);
}

const QHash<QString, QString> &languageTable()
{
    // The keys are lower case, as languageName lowers the code before it looks here. Both
    // two-letter and three-letter codes lead to the same name, including pairs such as "fre" and
    // "fra".
    static const QHash<QString, QString> table = [] {
        struct Row {
            std::initializer_list<const char *> codes;
            const char16_t *name;
        };
        const Row rows[] = {
            {{"en", "eng"}, u"English"},
            {{"ar", "ara"}, u"العربية"},
            {{"fr", "fre", "fra"}, u"Français"},
            {{"es", "spa"}, u"Español"},
            {{"de", "ger", "deu"}, u"Deutsch"},
            {{"it", "ita"}, u"Italiano"},
            {{"pt", "por"}, u"Português"},
            {{"tr", "tur"}, u"Türkçe"},
            {{"ru", "rus"}, u"Русский"},
            {{"hi", "hin"}, u"हिन्दी"},
            {{"ur", "urd"}, u"اردو"},
            {{"fa", "per", "fas"}, u"فارسی"},
            {{"nl", "dut", "nld"}, u"Nederlands"},
            {{"el", "gre", "ell"}, u"Ελληνικά"},
            {{"sv", "swe"}, u"Svenska"},
        };
        QHash<QString, QString> t;
        for (const Row &row : rows)
            for (const char *code : row.codes)
                t.insert(QString::fromLatin1(code), QString::fromUtf16(row.name));
        return t;
    }();
    return table;
}

const QHash<QString, QString> &codecTable()
{
    // Several codec names may share one label, as "dts" and "dca" do. A new key must be lower
    // case, or trackCodecLabel will not find it.
    static const QHash<QString, QString> table{
        {QStringLiteral("ac3"), QStringLiteral("AC3")},
        {QStringLiteral("eac3"), QStringLiteral("E-AC3")},
        {QStringLiteral("aac"), QStringLiteral("AAC")},
        {QStringLiteral("aac_latm"), QStringLiteral("AAC")},
        {QStringLiteral("mp3"), QStringLiteral("MP3")},
        {QStringLiteral("mp2"), QStringLiteral("MP2")},
        {QStringLiteral("mp3float"), QStringLiteral("MP3")},
        {QStringLiteral("mp2float"), QStringLiteral("MP2")},
        {QStringLiteral("opus"), QStringLiteral("Opus")},
        {QStringLiteral("vorbis"), QStringLiteral("Vorbis")},
        {QStringLiteral("flac"), QStringLiteral("FLAC")},
        {QStringLiteral("dts"), QStringLiteral("DTS")},
        {QStringLiteral("dca"), QStringLiteral("DTS")},
        {QStringLiteral("truehd"), QStringLiteral("TrueHD")},
        {QStringLiteral("alac"), QStringLiteral("ALAC")},
        {QStringLiteral("subrip"), QStringLiteral("SRT")},
        {QStringLiteral("srt"), QStringLiteral("SRT")},
        {QStringLiteral("ass"), QStringLiteral("ASS")},
        {QStringLiteral("ssa"), QStringLiteral("ASS")},
        {QStringLiteral("webvtt"), QStringLiteral("WebVTT")},
        {QStringLiteral("mov_text"), QStringLiteral("TX3G")},
        {QStringLiteral("text"), QStringLiteral("Text")},
        {QStringLiteral("dvb_subtitle"), QStringLiteral("DVB")},
        {QStringLiteral("hdmv_pgs_subtitle"), QStringLiteral("PGS")},
        {QStringLiteral("dvd_subtitle"), QStringLiteral("VobSub")},
        {QStringLiteral("xsub"), QStringLiteral("XSUB")},
        {QStringLiteral("eia_608"), QStringLiteral("CC")},
        {QStringLiteral("eia_708"), QStringLiteral("CC")},
        {QStringLiteral("cc_dec"), QStringLiteral("CC")},
        {QStringLiteral("dvb_teletext"), QStringLiteral("Teletext")},
    };
    return table;
}

// Capitals fail the test, so the text must be lowered first. An empty text passes, which is why
// the caller checks the length as well.
bool isAsciiLetters(QStringView text)
{
    for (const QChar c : text)
        if (c < u'a' || c > u'z')
            return false;
    return true;
}

} // namespace

// Either sign is enough: the codec must match a whole name, while the title only has to contain
// the phrase, in whatever case.
bool isClosedCaptionTrack(const std::optional<QString> &codec, const std::optional<QString> &title)
{
    if (codec) {
        const QString c = codec->trimmed().toLower();
        if (c == u"eia_608" || c == u"eia_708" || c == u"cc_dec")
            return true;
    }
    return title && title->toLower().contains(u"closed caption");
}

std::optional<QString> languageName(const std::optional<QString> &code)
{
    if (!code)
        return std::nullopt;
    const QString c = code->trimmed().toLower();
    // These codes stand for undetermined, uncoded, no linguistic content and multiple languages.
    // They have to be caught here, since the three-letter rule below would show them as "UND" and
    // the like.
    if (c.isEmpty() || c == u"und" || c == u"mis" || c == u"zxx" || c == u"mul")
        return std::nullopt;
    if (auto name = lookup(languageTable(), c))
        return name;
    // Cuts the code at its first "-" or "_", so "pt_br" becomes "pt" and gives "Português".
    // Without a separator the piece is the whole code and the second lookup misses again.
    qsizetype cut = 0;
    while (cut < c.size() && c[cut] != u'-' && c[cut] != u'_')
        ++cut;
    const QString piece = c.left(cut);
    if (auto name = lookup(languageTable(), piece))
        return name;
    // The length is that of the piece, not of the whole code: "pl-PL" gives "PL", while "x-foo" is
    // cut to "x" and gives none.
    if ((piece.size() == 2 || piece.size() == 3) && isAsciiLetters(piece))
        return piece.toUpper();
    return std::nullopt;
}

std::optional<QString> trackCodecLabel(const std::optional<QString> &codec)
{
    if (!codec)
        return std::nullopt;
    const QString c = codec->trimmed().toLower();
    if (c.isEmpty())
        return std::nullopt;
    if (auto name = lookup(codecTable(), c))
        return name;
    // Covers the whole family of raw sample formats by prefix, so they need no table rows.
    if (c.startsWith(u"pcm_"))
        return QStringLiteral("PCM");
    QString rest;
    // Keeps only plain letters, digits and three marks, and at most 16 characters of them further
    // down. "h264 (High)" is lowered, loses its space and brackets and comes out as "H264HIGH".
    for (const QChar ch : c)
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9') || ch == u'.' || ch == u'_' || ch == u'-')
            rest += ch;
    if (rest.isEmpty())
        return std::nullopt;
    return rest.left(16).toUpper();
}

std::optional<QString> channelLayoutLabel(int channels, const AppLocalizations &l)
{
    // Other counts, such as 4 or 5, give none, and the label then shows the codec without a
    // layout.
    switch (channels) {
    case 1: return trackText(l, TrackText::mono);
    case 2: return trackText(l, TrackText::stereo);
    case 3: return QStringLiteral("2.1");
    case 6: return QStringLiteral("5.1");
    case 7: return QStringLiteral("6.1");
    case 8: return QStringLiteral("7.1");
    default: return std::nullopt;
    }
}

QStringList trackLabelParts(const PlayerTrack &track, const AppLocalizations &l)
{
    // Returns before the language and codec are looked at, so a caption track has exactly one
    // part.
    if (isClosedCaptionTrack(track.codec, track.title))
        return {trackText(l, TrackText::closedCaptions)};
    QStringList parts;
    // The title is only a substitute: a track with a known language never shows it.
    if (auto language = languageName(track.language))
        parts << *language;
    else if (track.title && !track.title->trimmed().isEmpty())
        parts << track.title->trimmed();
    const std::optional<QString> codec = trackCodecLabel(track.codec);
    if (codec)
        parts << *codec;
    if (track.type == PlayerTrackType::audio && track.channels) {
        if (auto layout = channelLayoutLabel(*track.channels, l)) {
            // The codec was the last part added, so replacing the last part merges both into one,
            // such as "AAC 5.1", with no separator between them.
            if (codec)
                parts.last() = *codec + u' ' + *layout;
            else
                parts << *layout;
        }
    }
    return parts;
}

// Track 2, audio with language "fr", codec "eac3" and 6 channels, has the parts "Français" and
// "E-AC3 5.1" and reads "2 · Français · E-AC3 5.1", apart from the isolation around the number and
// the last part.
QString trackLabel(int number, const PlayerTrack &track, const AppLocalizations &l)
{
    const QString n = isolateLtr(QString::number(number));
    const QStringList parts = trackLabelParts(track, l);
    if (parts.isEmpty())
        return trackText(l, TrackText::numberedTrack, n);
    // Repeats the conditions under which trackLabelParts starts with captions, a language or a
    // title. Otherwise the first part is a codec or a layout and is isolated like the later ones.
    // A change to the order of the parts must be made here too.
    const bool firstBare = isClosedCaptionTrack(track.codec, track.title) || languageName(track.language) ||
                           (track.title && !track.title->trimmed().isEmpty());
    QString text = n + QStringLiteral(" · ") + (firstBare ? parts.first() : isolateLtr(parts.first()));
    for (qsizetype i = 1; i < parts.size(); ++i)
        text += QStringLiteral(" · ") + isolateLtr(parts[i]);
    return text;
}

QString trackLabelInList(const PlayerTrack &track, const QList<PlayerTrack> &list, const AppLocalizations &l)
{
    // The place is found by equality, so equal tracks share the number of the first one, and a
    // track that is not in the list is numbered 0.
    return trackLabel(int(list.indexOf(track)) + 1, track, l);
}

} // namespace torvel
