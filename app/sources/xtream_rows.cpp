/*
 * Converts decoded list rows, one at a time, into categories, channels, movies and series.
 * Channel, movie and series rows first pass through keyedRow, which settles the item's key and id,
 * and a row without a usable id gives none. Their category ids are then filtered by categoryIdsOf
 * against a set of known ids from the caller, so that set has to be complete before the rows are
 * converted. Optional fields that cannot be read are left absent or get a default without losing
 * the row.
 */
#include "sources/xtream_rows.h"

#include "sources/m3u_classify.h"
#include "sources/xtream_fields.h"
#include "sources/xtream_json_stream.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace torvel {

namespace {

constexpr qint64 kMaxArchiveDays = 3650;

// A row's map with the key of its id and the id without "x:"; none when
// the row is not a map or its id is missing or blank.
struct KeyedRow {
    JsonObject m;
    ItemKey key;
    QString id;
};

// The shared entry check of channel, movie and series rows. An id that xtreamItemKey refuses with
// invalid_argument is treated like a missing one, so the caller just skips the row.
std::optional<KeyedRow> keyedRow(const Json &row, const char *idKey)
{
    if (!row.is_object())
        return std::nullopt;
    JsonObject m = jsonMap(row);
    const Json *id = jsonMember(m, idKey);
    const std::optional<QString> text = id ? jsonIdText(*id) : std::nullopt;
    if (!text)
        return std::nullopt;
    try {
        ItemKey key = xtreamItemKey(*text);
        // Cut from the key's own text so that id and key always agree: "x:42" gives "42". It has
        // to be taken before the key is moved into the result.
        QString bare = key.text().mid(2);
        return KeyedRow{std::move(m), std::move(key), std::move(bare)};
    } catch (const std::invalid_argument &) {
        return std::nullopt;
    }
}

std::optional<QString> firstOf(const QStringList &items)
{
    if (items.isEmpty())
        return std::nullopt;
    return items.first();
}

} // namespace

QString categoriesActionOf(Section section)
{
    // There is no default label, so a compiler can warn when a new Section is not handled; the
    // empty text below is only for values outside these cases.
    switch (section) {
    case Section::live: return QStringLiteral("get_live_categories");
    case Section::movie: return QStringLiteral("get_vod_categories");
    case Section::series: return QStringLiteral("get_series_categories");
    }
    return {};
}

QString streamsActionOf(Section section)
{
    switch (section) {
    case Section::live: return QStringLiteral("get_live_streams");
    case Section::movie: return QStringLiteral("get_vod_streams");
    case Section::series: return QStringLiteral("get_series");
    }
    return {};
}

bool xtream::isAdultCategoryName(const QString &name)
{
    // Searches anywhere in the name and ignores case, so "For Adults", "18 +" and "+18" match,
    // while a bare "18" without a plus sign does not.
    static const QRegularExpression pattern(
        QStringLiteral("(xxx|adult|18[ \\t\\n\\r\\f\\v]*\\+|\\+[ \\t\\n\\r\\f\\v]*18)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

std::optional<Category> categoryFromRow(const Json &row, qint64 playlistId, qint64 providerOrder, Section section)
{
    const JsonObject m = jsonMap(row);
    const std::optional<QString> extId = normalizeCategoryId(jsonMember(m, "category_id"));
    // The uncategorized id is reserved for the fallback of categoryIdsOf, so a provider row may
    // not claim it.
    if (!extId || *extId == kUncategorizedId)
        return std::nullopt;
    const QString name = jsonTrimmedText(jsonMember(m, "category_name")).value_or(QString());
    return Category({.playlistId = playlistId,
                     .section = section,
                     .extId = *extId,
                     .name = name,
                     .parentExtId = normalizeCategoryId(jsonMember(m, "parent_id")),
                     .providerOrder = providerOrder,
                     .isAdult = xtream::isAdultCategoryName(name)});
}

QList<Category> categoriesFromRows(const QList<Json> &rows, qint64 playlistId, Section section)
{
    QList<Category> out;
    QSet<QString> taken;
    for (const Json &row : rows) {
        // The order passed is the number of categories kept so far, so skipped rows leave no gaps:
        // rows with ids A, A, B give A order 0 and B order 1. The first row of a repeated id wins.
        std::optional<Category> c = categoryFromRow(row, playlistId, out.size(), section);
        if (!c || taken.contains((*c)->extId))
            continue;
        // The id must be recorded before the category is moved into the list.
        taken.insert((*c)->extId);
        out.append(std::move(*c));
    }
    return out;
}

// Never returns an empty list: when no id survives the filter, the uncategorized id stands alone,
// and callers that take the first entry rely on that.
QStringList categoryIdsOf(const JsonObject &row, const QSet<QString> &knownIds)
{
    // Gives a copy because jsonItems moves the items out of its argument; a missing key becomes
    // null, which jsonItems turns into an empty list.
    const auto valueOf = [&row](const char *key) {
        const Json *v = jsonMember(row, key);
        return v ? *v : Json();
    };
    std::vector<Json> ids = jsonItems(valueOf("category_ids"));
    // The single id is consulted only when the list has no items. A list whose ids are all unknown
    // does not fall back to it and ends as uncategorized.
    if (ids.empty())
        ids.push_back(valueOf("category_id"));
    QStringList out;
    for (const Json &id : ids) {
        const std::optional<QString> n = normalizeCategoryId(&id);
        // Provider order is kept without repeats: ids that normalize to 5, 5 and 9, with only 5
        // known, give just 5.
        if (!n || *n == kUncategorizedId || !knownIds.contains(*n) || out.contains(*n))
            continue;
        out.append(*n);
    }
    if (out.isEmpty())
        out.append(kUncategorizedId.toString());
    return out;
}

std::optional<Channel> channelFromRow(const Json &row, qint64 position, const LiveRowContext &context)
{
    std::optional<KeyedRow> keyed = keyedRow(row, "stream_id");
    if (!keyed)
        return std::nullopt;
    // Refers into keyed, so keyed->m must not be moved from while the fields are read.
    const JsonObject &m = keyed->m;
    QString url;
    try {
        url = context.urls.liveUrl(keyed->id, context.liveFormat);
    } catch (const XtreamFormatError &) {
        // A channel without a playable address is dropped, unlike a movie, which may be kept
        // without one.
        return std::nullopt;
    }
    const std::optional<qint64> num = jsonInt(jsonMember(m, "num"));
    // A missing or negative duration becomes 0 and 5000 becomes 3650.
    const qint64 days =
        std::clamp<qint64>(jsonInt(jsonMember(m, "tv_archive_duration")).value_or(0), 0, kMaxArchiveDays);
    // Needs both the flag and at least one day, so catchupDays is above zero exactly when the mode
    // is xc.
    const bool archive = jsonBool(jsonMember(m, "tv_archive")) && days > 0;
    const QString streamType = jsonString(jsonMember(m, "stream_type")).value_or(QString()).trimmed().toLower();
    // A num that is missing or below 1 is replaced by the one-based row position, so the row at
    // position 0 gets number 1.
    return Channel({.playlistId = context.playlistId,
                    .key = keyed->key,
                    .number = num && *num >= 1 ? *num : position + 1,
                    .name = jsonTrimmedText(jsonMember(m, "name")).value_or(QString()),
                    .logo = jsonImageUrl(jsonMember(m, "stream_icon")),
                    .epgXmlId = jsonString(jsonMember(m, "epg_channel_id")),
                    .streamId = keyed->id,
                    .url = url,
                    .headers = context.headers,
                    .categoryExtIds = categoryIdsOf(m, context.knownIds),
                    .catchupMode = archive ? CatchupMode::xc : CatchupMode::none,
                    .catchupDays = archive ? days : 0,
                    .isRadio = streamType == u"radio_streams" || streamType == u"radio",
                    .isAdult = jsonBool(jsonMember(m, "is_adult")),
                    .addedAt = jsonEpochSeconds(jsonMember(m, "added"))});
}

std::optional<Movie> movieFromRow(const Json &row, const ItemRowContext &context)
{
    std::optional<KeyedRow> keyed = keyedRow(row, "stream_id");
    if (!keyed)
        return std::nullopt;
    const JsonObject &m = keyed->m;
    std::optional<QString> ext;
    if (auto text = jsonTrimmedText(jsonMember(m, "container_extension")))
        ext = containerExtension(text);
    std::optional<QString> url;
    // The address needs the container extension; without one the movie is still returned, with no
    // url.
    if (ext)
        url = context.urls.movieUrl(keyed->id, ext);
    return Movie({.playlistId = context.playlistId,
                  .key = keyed->key,
                  .streamId = keyed->id,
                  .name = jsonTrimmedText(jsonMember(m, "name")).value_or(QString()),
                  .poster = jsonImageUrl(jsonMember(m, "stream_icon")),
                  .rating = jsonRating(m),
                  .year = jsonYear(m),
                  .addedAt = jsonEpochSeconds(jsonMember(m, "added")),
                  .ext = ext,
                  .tmdbId = jsonTmdbId(m),
                  .categoryExtId = firstOf(categoryIdsOf(m, context.knownIds)),
                  .url = url,
                  .headers = context.headers,
                  .isAdult = jsonBool(jsonMember(m, "is_adult"))});
}

std::optional<Series> seriesFromRow(const Json &row, qint64 playlistId, const QSet<QString> &knownIds)
{
    std::optional<KeyedRow> keyed = keyedRow(row, "series_id");
    if (!keyed)
        return std::nullopt;
    const JsonObject &m = keyed->m;
    const std::optional<qint64> runTime = jsonInt(jsonMember(m, "episode_run_time"));
    const std::optional<UtcTime> lastModified = jsonEpochSeconds(jsonMember(m, "last_modified"));
    const std::optional<UtcTime> added = jsonEpochSeconds(jsonMember(m, "added"));
    // A run time outside 1 to 1440 minutes, such as 0, is stored as absent rather than clamped.
    // When the row has no readable added time, the last modification time takes its place, so
    // addedAt is absent only if both are.
    return Series({.playlistId = playlistId,
                   .key = keyed->key,
                   .seriesId = keyed->id,
                   .name = jsonTrimmedText(jsonMember(m, "name")).value_or(QString()),
                   .cover = jsonImageUrl(jsonMember(m, "cover")),
                   .backdrop = firstOf(jsonBackdrops(m)),
                   .rating = jsonRating(m),
                   .year = jsonYear(m),
                   .plot = jsonTrimmedText(jsonMember(m, "plot")),
                   .genre = jsonTrimmedText(jsonMember(m, "genre")),
                   .cast = jsonTrimmedText(jsonMember(m, "cast")),
                   .director = jsonTrimmedText(jsonMember(m, "director")),
                   .releaseDate = jsonReleaseDate(m),
                   .trailer = jsonTrimmedText(jsonMember(m, "youtube_trailer")),
                   .episodeRunTimeMin = runTime && *runTime >= 1 && *runTime <= 1440 ? runTime : std::nullopt,
                   .categoryExtId = firstOf(categoryIdsOf(m, knownIds)),
                   .lastModified = lastModified,
                   .addedAt = added ? added : lastModified,
                   .isAdult = jsonBool(jsonMember(m, "is_adult"))});
}

} // namespace torvel
