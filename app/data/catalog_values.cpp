/*
 * Brings texts from playlists and guides to one form while the catalog records are built, so that
 * comparison by value works on the normalised texts. A constructor takes its Data by value, moves
 * it into d_ and, where the record needs it, rewrites fields there before anyone can read them.
 * Changing a finished record means copying its Data out, editing the copy and constructing again,
 * which is how copyWith works. The text forms read d_ and pick a few identifying fields, leaving
 * urls and headers out.
 */
#include "data/catalog_values.h"

#include "data/name_fold.h"

namespace torvel {

namespace {

// The other names that playlists give the catchup modes.
struct CatchupAlias {
    // Has to be trimmed and lower case, because parseCatchupMode folds its input that way before
    // comparing exactly.
    std::u16string_view text;
    CatchupMode mode;
};
constexpr CatchupAlias kCatchupAliases[] = {
    {u"timeshift", CatchupMode::shift},
    {u"fs", CatchupMode::flussonic},
    {u"flussonic-hls", CatchupMode::flussonic},
    {u"flussonic-ts", CatchupMode::flussonic},
    {u"xtream", CatchupMode::xc},
    {u"xstream", CatchupMode::xc},
};

} // namespace

std::optional<CatchupMode> parseCatchupMode(const QString &text)
{
    // Folding comes first since both lookups below rely on it: " XStream " becomes "xstream", is
    // no stored text, and then matches the alias for xc.
    const QString t = text.trimmed().toLower();
    if (const auto mode = parseEnum<CatchupMode>(t))
        return mode;
    for (const CatchupAlias &alias : kCatchupAliases) {
        if (t == QStringView(alias.text.data(), qsizetype(alias.text.size())))
            return alias.mode;
    }
    return std::nullopt;
}

// ---- constructors: normalisation at construction -------------------------

Category::Category(Data d) : d_(std::move(d))
{
    // The trim comes before the test, so " 0 " also counts as no parent, while "00" is kept as a
    // real id.
    if (d_.parentExtId) {
        const QString p = d_.parentExtId->trimmed();
        if (p.isEmpty() || p == u"0")
            d_.parentExtId.reset();
        else
            d_.parentExtId = p;
    }
}

Channel::Channel(Data d) : d_(std::move(d))
{
    // isNull rather than isEmpty: an empty text that was given must stay, and only a null one is
    // derived.
    if (d_.nameNorm.isNull())
        d_.nameNorm = foldName(d_.name);
    // Normalised the same way as xmlId in EpgChannel and Programme, so the ids can be compared as
    // plain text; blank input leaves no id at all instead of an empty one.
    if (d_.epgXmlId) {
        const QString x = normalizedXmlId(*d_.epgXmlId);
        if (x.isEmpty())
            d_.epgXmlId.reset();
        else
            d_.epgXmlId = x;
    }
    // A name of only spaces counts as missing here, so the key then comes from tvgName; with that
    // absent too, it is the key of a null text.
    if (d_.epgNameKey.isNull()) {
        if (!d_.name.trimmed().isEmpty())
            d_.epgNameKey = epgNameKey(d_.name);
        else
            d_.epgNameKey = epgNameKey(d_.tvgName.value_or(QString()));
    }
}

Movie::Movie(Data d) : d_(std::move(d))
{
    if (d_.nameNorm.isNull())
        d_.nameNorm = foldName(d_.name);
}

Series::Series(Data d) : d_(std::move(d))
{
    if (d_.nameNorm.isNull())
        d_.nameNorm = foldName(d_.name);
}

Season::Season(Data d) : d_(std::move(d)) {}
Episode::Episode(Data d) : d_(std::move(d)) {}
SeriesInfo::SeriesInfo(Data d) : d_(std::move(d)) {}

// Unlike the optional id of a Channel, xmlId is a plain text, so a blank one stays in the record
// as an empty text.
EpgChannel::EpgChannel(Data d) : d_(std::move(d)) { d_.xmlId = normalizedXmlId(d_.xmlId); }

Programme::Programme(Data d) : d_(std::move(d)) { d_.xmlId = normalizedXmlId(d_.xmlId); }

CatchupBase::CatchupBase(Data d) : d_(std::move(d)) {}
PlayableMedia::PlayableMedia(Data d) : d_(std::move(d)) {}

PlayableMedia copyWith(const PlayableMedia &media, const PlayableMediaChanges &changes)
{
    PlayableMedia::Data d = media.data();
    if (changes.url)
        d.url = *changes.url;
    // The outer optional says whether to change the field, the inner one is the new value. One
    // dereference therefore copies an explicit none into d and clears the window, while an empty
    // outer optional keeps the old one.
    if (changes.catchupBase)
        d.catchupBase = *changes.catchupBase;
    if (changes.resumePosition)
        d.resumePosition = *changes.resumePosition;
    // Goes through the constructor again, so any normalisation added there also applies to copies.
    return PlayableMedia(std::move(d));
}

// ---- text forms ------------------------------------------------------------

QString Category::toString() const
{
    return QStringLiteral("Category(id: ") + value::text(d_.id) + QStringLiteral(", section: ") +
           value::text(d_.section) + QStringLiteral(", extId: ") + d_.extId + QStringLiteral(", name: ") + d_.name +
           QLatin1Char(')');
}

QString Channel::toString() const
{
    return QStringLiteral("Channel(id: ") + value::text(d_.id) + QStringLiteral(", key: ") + value::text(d_.key) +
           QStringLiteral(", name: ") + d_.name + QLatin1Char(')');
}

QString Movie::toString() const
{
    return QStringLiteral("Movie(id: ") + value::text(d_.id) + QStringLiteral(", key: ") + value::text(d_.key) +
           QStringLiteral(", name: ") + d_.name + QLatin1Char(')');
}

QString Series::toString() const
{
    return QStringLiteral("Series(id: ") + value::text(d_.id) + QStringLiteral(", key: ") + value::text(d_.key) +
           QStringLiteral(", name: ") + d_.name + QLatin1Char(')');
}

QString Season::toString() const
{
    return QStringLiteral("Season(id: ") + value::text(d_.id) + QStringLiteral(", seriesKey: ") +
           value::text(d_.seriesKey) + QStringLiteral(", number: ") + value::text(d_.number) +
           QStringLiteral(", name: ") + value::text(d_.name) + QLatin1Char(')');
}

QString Episode::toString() const
{
    return QStringLiteral("Episode(id: ") + value::text(d_.id) + QStringLiteral(", key: ") + value::text(d_.key) +
           QStringLiteral(", title: ") + d_.title + QLatin1Char(')');
}

QString SeriesInfo::toString() const
{
    // Gives the sizes of the two lists, not their contents, which keeps the text short however
    // long the series is.
    return QStringLiteral("SeriesInfo(seasons: ") + QString::number(d_.seasons.size()) +
           QStringLiteral(", episodes: ") + QString::number(d_.episodes.size()) + QStringLiteral(", rating: ") +
           value::text(d_.rating) + QLatin1Char(')');
}

QString EpgChannel::toString() const
{
    return QStringLiteral("EpgChannel(sourceId: ") + value::text(d_.sourceId) + QStringLiteral(", xmlId: ") + d_.xmlId +
           QStringLiteral(", displayNames: ") + value::text(d_.displayNames) + QLatin1Char(')');
}

QString Programme::toString() const
{
    return QStringLiteral("Programme(id: ") + value::text(d_.id) + QStringLiteral(", xmlId: ") + d_.xmlId +
           QStringLiteral(", start: ") + value::text(d_.startUtc) + QStringLiteral(", title: ") + d_.title +
           QLatin1Char(')');
}

QString CatchupBase::toString() const
{
    return QStringLiteral("CatchupBase(start: ") + value::text(d_.programmeStartUtc) + QStringLiteral(", duration: ") +
           value::text(d_.programmeDuration) + QStringLiteral(", offset: ") + value::text(d_.offset) + QLatin1Char(')');
}

QString PlayableMedia::toString() const
{
    return QStringLiteral("PlayableMedia(") + value::text(d_.kind) + QStringLiteral(", ") + value::text(d_.itemKey) +
           QStringLiteral(", ") + value::text(d_.title) + QLatin1Char(')');
}

} // namespace torvel
