/*
 * Turns decoded series and movie replies into SeriesInfo and MovieInfo values, and decodes base64
 * texts. For a series, episodeCandidates flattens the differing shapes of "episodes" into objects
 * with default numbers, parseXtreamEpisode reads each one, and readEpisodes removes repeated keys
 * and sorts. readSeasons runs after that, because the finished episode list decides which seasons
 * exist. Fields are read one by one through the lenient json helpers, so an odd value costs its
 * own field and not the whole reply. The functions keep no state between calls apart from their
 * compiled patterns.
 */
#include "sources/xtream_details.h"

#include "sources/m3u_classify.h"
#include "sources/xtream_fields.h"
#include "sources/xtream_json_stream.h"

#include <QByteArray>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>

namespace torvel {

namespace {

constexpr qint64 kMaxSeason = 9999;
constexpr qint64 kMaxEpisode = 99999;

std::optional<qint64> inRange(std::optional<qint64> v, qint64 low, qint64 high)
{
    if (v && *v >= low && *v <= high)
        return v;
    return std::nullopt;
}

// A run of ASCII digits as a number; none beyond 64 bits.
std::optional<qint64> digitsValue(const QString &digits)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Tries the three-part form first, then the two-part one. "01:30:05" gives 1 * 3600 + 30 * 60 + 5
// = 5405 and "45:30" gives 45 * 60 + 30 = 2730. The two-part form takes at most 59 minutes, so
// "90:00" gives none. Zero is returned as a value here; parseDurationSec turns it into none.
std::optional<qint64> clockDuration(const QString &text)
{
    static const QRegularExpression hms(QStringLiteral("^([0-9]+):([0-9]{1,2}):([0-9]{1,2})$"));
    static const QRegularExpression ms(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})$"));
    if (const QRegularExpressionMatch m = hms.match(text); m.hasMatch()) {
        // The hours may have any number of digits. Leading zeros go first, all but the last digit,
        // so that the length test below measures the size of the number: "0000001" counts as one
        // digit, not seven.
        QString hours = m.captured(1);
        qsizetype zeros = 0;
        while (zeros + 1 < hours.size() && hours[zeros] == u'0')
            ++zeros;
        hours = hours.mid(zeros);
        const qint64 minutes = m.captured(2).toLongLong();
        const qint64 seconds = m.captured(3).toLongLong();
        if (minutes > 59 || seconds > 59)
            return std::nullopt;
        // Seven digits or more are far beyond the cap, and very long ones would not fit 64 bits,
        // so they are never converted. Six digits give at most 999999 * 3600 plus an hour, which
        // fits easily before std::min cuts it down.
        if (hours.size() > 6)
            return kMaxDurationSec;
        return std::min(hours.toLongLong() * 3600 + minutes * 60 + seconds, kMaxDurationSec);
    }
    if (const QRegularExpressionMatch m = ms.match(text); m.hasMatch()) {
        const qint64 minutes = m.captured(1).toLongLong();
        const qint64 seconds = m.captured(2).toLongLong();
        if (minutes > 59 || seconds > 59)
            return std::nullopt;
        return minutes * 60 + seconds;
    }
    return std::nullopt;
}

// An episode object to read, with the numbers it takes when it gives none.
struct EpisodeCandidate {
    // Not owned: it points into the reply itself or into a group held by the caller's `items`, and
    // both must outlive the candidate.
    const Json *json;
    qint64 season;
    qint64 episode;
};

bool isEpisodeObject(const Json &value) { return value.is_object() && value.contains("id"); }

// The entries of an "episodes" object: keys read as integers first, in
// ascending order, then the others in the document's order.
std::vector<const JsonObject::value_type *> orderedSeasonEntries(const JsonObject &seasons)
{
    std::vector<const JsonObject::value_type *> entries;
    for (const auto &entry : seasons)
        entries.push_back(&entry);
    // A key is wrapped as a Json text so that jsonInt reads it by the same rules as a field value.
    const auto number = [](const JsonObject::value_type *e) { return jsonInt(Json(e->first)); };
    std::stable_sort(entries.begin(), entries.end(), [&](const auto *a, const auto *b) {
        const std::optional<qint64> x = number(a), y = number(b);
        if (x && y)
            return *x < *y;
        // A key with a number goes before one without. Two keys without numbers compare as equal,
        // and the stable sort then leaves them in their order. For example "extras", "10", "2"
        // becomes "2", "10", "extras".
        return x.has_value() && !y.has_value();
    });
    return entries;
}

// The episode objects of a reply with their default numbers. `items` keeps
// the normalised groups alive while the candidates point into them.
std::vector<EpisodeCandidate> episodeCandidates(const Json *episodes, std::vector<std::vector<Json>> &items)
{
    std::vector<EpisodeCandidate> out;
    const auto addGroup = [&](const Json &group, qint64 season) {
        // The candidates keep addresses of elements inside this inner vector. When the outer
        // vector grows it moves the inner ones, which keeps their elements in place, so earlier
        // pointers stay valid. Changing an inner vector after this point would break them.
        items.push_back(jsonItems(group));
        qint64 n = 0;
        for (const Json &item : items.back())
            out.push_back({&item, season, ++n});
    };
    if (!episodes)
        return out;
    if (episodes->is_object()) {
        for (const auto *entry : orderedSeasonEntries(episodes->get_ref<const JsonObject &>())) {
            // A key that is no number, or one outside the range, falls back to season 1; an
            // episode's own "season" field can still override that in parseXtreamEpisode.
            const qint64 season = inRange(jsonInt(Json(entry->first)), 0, kMaxSeason).value_or(1);
            if (isEpisodeObject(entry->second))
                out.push_back({&entry->second, season, 1});
            else
                addGroup(entry->second, season);
        }
    } else if (episodes->is_array()) {
        // In a list the position supplies the missing number. [[a, b], [c]] gives a and b as
        // season 1, episodes 1 and 2, and c as season 2, episode 1. A flat [a, b] gives season 1,
        // episodes 1 and 2. An empty group still uses up its position.
        qint64 i = 0;
        for (const Json &element : *episodes) {
            ++i;
            if (isEpisodeObject(element))
                out.push_back({&element, 1, i});
            else
                addGroup(element, i);
        }
    }
    return out;
}

QList<Episode> readEpisodes(const Json *episodes, const EpisodeParseContext &context)
{
    // Must stay alive for the whole loop, since candidates point into it.
    std::vector<std::vector<Json>> items;
    QList<Episode> out;
    QSet<QString> taken;
    for (const EpisodeCandidate &c : episodeCandidates(episodes, items)) {
        std::optional<Episode> e = parseXtreamEpisode(*c.json, c.season, c.episode, context);
        // Repeats are dropped before sorting, so the one that stays is the first in candidate
        // order, not the one with the lowest number. An episode without a usable id does not take
        // up a key.
        if (!e || taken.contains((*e)->key.text()))
            continue;
        taken.insert((*e)->key.text());
        out.push_back(std::move(*e));
    }
    // Stable, so different episodes that claim the same season and number keep their candidate
    // order.
    std::stable_sort(out.begin(), out.end(), [](const Episode &a, const Episode &b) {
        return std::pair(a->season, a->episode) < std::pair(b->season, b->episode);
    });
    return out;
}

// Prefers the explicit number and otherwise takes the first run of digits in the name: "Season 02"
// gives 2. Only that first run counts, so "Season 12345" is out of range and gives none, without
// looking further.
std::optional<qint64> seasonNumber(const JsonObject &item)
{
    if (auto n = inRange(jsonInt(jsonMember(item, "season_number")), 0, kMaxSeason))
        return n;
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch m = digits.match(jsonTrimmedText(jsonMember(item, "name")).value_or(QString()));
    if (!m.hasMatch())
        return std::nullopt;
    return inRange(digitsValue(m.captured(0)), 0, kMaxSeason);
}

// Joins two sources: the descriptions in the reply and the counts taken from the episodes. The
// counts lead. A described season without episodes is left out, and a season that has episodes but
// no description still appears, with its number and count only.
QList<Season> readSeasons(const Json *seasons, const QList<Episode> &episodes, const EpisodeParseContext &context)
{
    if (episodes.isEmpty())
        return {};
    QMap<qint64, Season::Data> described;
    for (const Json &item : jsonItems(seasons ? *seasons : Json())) {
        const JsonObject object = jsonMap(item);
        const std::optional<qint64> number = seasonNumber(object);
        // The first description of a season number wins; later ones are ignored, not merged.
        if (!number || described.contains(*number))
            continue;
        Season::Data d;
        d.name = jsonTrimmedText(jsonMember(object, "name"));
        d.cover = jsonImageUrl(jsonMember(object, "cover_big"));
        if (!d.cover)
            d.cover = jsonImageUrl(jsonMember(object, "cover"));
        d.airDate = jsonTrimmedText(jsonMember(object, "air_date"));
        d.overview = jsonTrimmedText(jsonMember(object, "overview"));
        described.insert(*number, std::move(d));
    }
    QMap<qint64, qint64> counts;
    for (const Episode &e : episodes)
        ++counts[e->season];
    QList<Season> out;
    // QMap iterates by ascending key, so the seasons come out in number order without a sort.
    // value() gives a default Season::Data for a number that has no description.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        Season::Data d = described.value(it.key());
        d.id = 0;
        d.playlistId = context.playlistId;
        d.seriesKey = context.seriesKey;
        d.number = it.key();
        d.episodeCount = it.value();
        out.push_back(Season(std::move(d)));
    }
    return out;
}

// The second key is read only when the first gives no text at all. A text that trims to nothing
// counts as given and stops the search; emptyAsNone is for callers that need the other rule.
std::optional<QString> firstText(const JsonObject &object, const char *key, const char *otherKey)
{
    if (auto t = jsonTrimmedText(jsonMember(object, key)))
        return t;
    return jsonTrimmedText(jsonMember(object, otherKey));
}

std::optional<QString> emptyAsNone(std::optional<QString> text)
{
    if (text && text->isEmpty())
        return std::nullopt;
    return text;
}

// Numbers, booleans and objects count as content whatever their value, so a 0 is not blank.
bool isBlankJson(const Json &value)
{
    if (value.is_null())
        return true;
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>()).trimmed().isEmpty();
    if (value.is_array())
        return value.empty();
    return false;
}

// Of the characters below U+0020 only tab, line feed and carriage return pass.
bool isForbiddenControl(char16_t c) { return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F); }

} // namespace

std::optional<qint64> parseDurationSec(const JsonObject &info)
{
    // A zero or negative count is taken as not given, so the text gets its turn: "duration_secs" 0
    // with "duration" "01:30:05" gives 5405.
    if (const std::optional<qint64> secs = jsonInt(jsonMember(info, "duration_secs")); secs && *secs > 0)
        return std::min(*secs, kMaxDurationSec);
    const std::optional<QString> text = jsonTrimmedText(jsonMember(info, "duration"));
    if (!text || text->isEmpty())
        return std::nullopt;
    const std::optional<qint64> total = clockDuration(*text);
    if (!total || *total == 0)
        return std::nullopt;
    return total;
}

std::optional<Episode> parseXtreamEpisode(const Json &json, qint64 defaultSeason, qint64 defaultEpisode,
                                          const EpisodeParseContext &context)
{
    const JsonObject m = jsonMap(json);
    const Json *idValue = jsonMember(m, "id");
    const std::optional<QString> id = idValue ? jsonIdText(*idValue) : std::nullopt;
    if (!id)
        return std::nullopt;
    Episode::Data d;
    try {
        d.key = xtreamItemKey(*id);
    } catch (const std::invalid_argument &) { // a blank id
        return std::nullopt;
    }
    // Takes the id back out of the key by cutting its first two characters, so that extId and key
    // rest on the same form of the id. This depends on the length of the prefix in xtreamItemKey.
    const QString extId = d.key.text().mid(2);
    d.playlistId = context.playlistId;
    d.seriesKey = context.seriesKey;
    d.extId = extId;
    // The object's own numbers come before the position it was found at; only a missing or
    // out-of-range value takes the default. Season 0 and episode 0 are valid and are kept.
    d.season = inRange(jsonInt(jsonMember(m, "season")), 0, kMaxSeason).value_or(defaultSeason);
    d.episode = inRange(jsonInt(jsonMember(m, "episode_num")), 0, kMaxEpisode).value_or(defaultEpisode);
    d.ext = containerExtension(jsonTrimmedText(jsonMember(m, "container_extension")));
    d.title = jsonTrimmedText(jsonMember(m, "title")).value_or(QString());
    const JsonObject info = jsonMap(jsonMember(m, "info"));
    d.plot = jsonTrimmedText(jsonMember(info, "plot"));
    d.image = jsonImageUrl(jsonMember(info, "movie_image"));
    if (!d.image)
        d.image = jsonImageUrl(jsonMember(info, "cover_big"));
    d.rating = jsonRating(info);
    d.releaseDate = jsonReleaseDate(info);
    if (!d.releaseDate)
        d.releaseDate = jsonTrimmedText(jsonMember(info, "air_date"));
    d.durationSec = parseDurationSec(info);
    d.addedAt = jsonEpochSeconds(jsonMember(m, "added"));
    d.url = context.urls.seriesUrl(extId, d.ext);
    d.headers = context.headers;
    return Episode(std::move(d));
}

SeriesInfo seriesInfoFromXtream(const Json &reply, const EpisodeParseContext &context)
{
    const JsonObject root = jsonMap(reply);
    const JsonObject info = jsonMap(jsonMember(root, "info"));
    SeriesInfo::Data d;
    d.plot = jsonTrimmedText(jsonMember(info, "plot"));
    d.cast = jsonTrimmedText(jsonMember(info, "cast"));
    d.director = jsonTrimmedText(jsonMember(info, "director"));
    d.genre = jsonTrimmedText(jsonMember(info, "genre"));
    d.releaseDate = jsonReleaseDate(info);
    d.rating = jsonRating(info);
    d.cover = jsonImageUrl(jsonMember(info, "cover"));
    d.backdrops = jsonBackdrops(info);
    d.trailer = jsonTrimmedText(jsonMember(info, "youtube_trailer"));
    // Minutes, at most one day; a 0 gives none.
    d.episodeRunTimeMin = inRange(jsonInt(jsonMember(info, "episode_run_time")), 1, 1440);
    d.episodes = readEpisodes(jsonMember(root, "episodes"), context);
    // Needs d.episodes to be complete, so it has to follow the line above.
    d.seasons = readSeasons(jsonMember(root, "seasons"), d.episodes, context);
    return SeriesInfo(std::move(d));
}

MovieInfo movieInfoFromXtream(const Json &reply)
{
    const JsonObject root = jsonMap(reply);
    const JsonObject info = jsonMap(jsonMember(root, "info"));
    const JsonObject movieData = jsonMap(jsonMember(root, "movie_data"));
    MovieInfo out;
    out.plot = firstText(info, "plot", "description");
    out.cast = firstText(info, "cast", "actors");
    out.director = jsonTrimmedText(jsonMember(info, "director"));
    out.genre = jsonTrimmedText(jsonMember(info, "genre"));
    out.releaseDate = jsonReleaseDate(info);
    out.durationSec = parseDurationSec(info);
    out.backdrops = jsonBackdrops(info);
    out.trailer = jsonTrimmedText(jsonMember(info, "youtube_trailer"));
    out.tmdbId = jsonTmdbId(info);
    out.rating = jsonRating(info);
    // An empty extension counts as missing here, so that "info" is asked next. When neither has
    // one, out.ext keeps its initial value instead of receiving the result of containerExtension
    // for nothing.
    std::optional<QString> ext = emptyAsNone(jsonTrimmedText(jsonMember(movieData, "container_extension")));
    if (!ext)
        ext = emptyAsNone(jsonTrimmedText(jsonMember(info, "container_extension")));
    if (ext)
        out.ext = containerExtension(ext);
    out.poster = jsonImageUrl(jsonMember(info, "movie_image"));
    if (!out.poster)
        out.poster = jsonImageUrl(jsonMember(info, "cover_big"));
    out.country = jsonTrimmedText(jsonMember(info, "country"));
    return out;
}

// Works on the JSON form, so each field that toJson writes takes part without being named here. A
// reading that writes no fields at all also counts as empty.
bool isEmptyReading(const MovieInfo &info)
{
    const nlohmann::ordered_json json = info.toJson();
    return std::all_of(json.begin(), json.end(), [](const Json &v) { return isBlankJson(v); });
}

// Plain text and base64 arrive through the same field, so each step that fails hands back the
// original text. "SGk" is padded to "SGk=" and gives "Hi". "News" is valid base64 too, but decodes
// to the bytes 35 EC 2C, which are not UTF-8, so it stays "News".
QString decodeBase64Text(const QString &text)
{
    QString s;
    s.reserve(text.size());
    for (const QChar c : text) {
        if (!c.isSpace())
            s += c;
    }
    if (s.isEmpty())
        return text;
    s.replace(u'-', u'+').replace(u'_', u'/');
    while (s.size() % 4 != 0)
        s += u'=';
    // toLatin1 turns characters it cannot hold into a question mark, which is outside the base64
    // alphabet, so such texts fail here. Without the abort flag, bad characters would be skipped
    // and ordinary prose could decode to noise.
    const auto decoded = QByteArray::fromBase64Encoding(s.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return text;
    // Stateless makes a sequence cut off at the end an error instead of being held for a next
    // call. ConvertInitialBom keeps a leading byte order mark as a character in the result.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The conversion to QString is what runs the decoder, so hasError() means something only after
    // this line.
    const QString out = utf8.decode(*decoded);
    if (utf8.hasError())
        return text;
    for (const QChar c : out) {
        if (isForbiddenControl(c.unicode()))
            return text;
    }
    return out;
}

} // namespace torvel
