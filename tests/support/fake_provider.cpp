/*
 * Plays an Xtream-style provider on an HTTP server, with a catalog that is computed on demand
 * instead of stored. A request reaches its route's handler, which builds a whole body or hands out
 * a producer that makes entries while the reply is sent. Catalog rows depend only on the options
 * and the index, so lists, details, playlist and guide agree without sharing data. What tests set
 * and what handlers record meet in one State object under a mutex. The server has to stop before
 * that state and the catalog go away.
 */
#include "support/fake_provider.h"

#include "support/gzip_writer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>
#include <atomic>

namespace torvel::test {

namespace {

// Entries are picked by hash modulo the array's size, so adding, removing or moving words changes
// the generated names.
const char *const kWords[] = {"Alpha",  "Nova", "River", "Summit", "Harbor", "Cedar",  "Orbit", "Maple",
                              "Falcon", "Echo", "Lumen", "Atlas",  "Quartz", "Meadow", "Ember", "Tidal"};
const char *const kGenres[] = {"Drama", "Comedy", "Documentary", "Action", "Family"};
// The row makers index this with a literal % 3, so it needs at least three entries.
const char *const kExtensions[] = {"mkv", "mp4", "avi"};

// One SplitMix64 step. Overflow is intended, as unsigned arithmetic wraps modulo 2^64. The same
// input gives the same output on every run, which keeps the catalog stable.
quint64 splitmix(quint64 x)
{
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Separates the kinds of rows in hash(). The values shape the generated data: renumbering them
// changes names, ratings and loose types. kEpisode is hashed with the episode id, the others with
// the row index.
enum Kind : quint64 { kLiveCat = 1, kLive, kVodCat, kMovie, kSeriesCat, kSeries, kEpisode };

std::string text(const QString &s) { return s.toStdString(); }

// The replace handler turns invalid UTF-8 into the replacement character, where the default one
// would throw in the middle of a request.
QByteArray dumpJson(const FakeJson &value)
{
    return QByteArray::fromStdString(value.dump(-1, ' ', false, FakeJson::error_handler_t::replace));
}

// A query value of the request, "+" read as a blank as in forms.
std::optional<QString> queryValue(const RecordedRequest &request, const QString &key)
{
    const QByteArray target = request.target;
    const qsizetype q = target.indexOf('?');
    if (q < 0)
        return std::nullopt;
    // Splitting comes before decoding, so an encoded & or = inside a value stays part of it.
    const QList<QByteArray> pairs = target.mid(q + 1).split('&');
    for (const QByteArray &pair : pairs) {
        const qsizetype eq = pair.indexOf('=');
        // A key without = counts as present with an empty value, unlike a missing key, which gives
        // nullopt.
        QByteArray k = eq < 0 ? pair : pair.left(eq);
        QByteArray v = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        // Plus signs are replaced before percent-decoding; the other order would turn an encoded
        // plus into a blank. "a+b%2Bc" becomes "a b+c". The first of several equal keys wins.
        k.replace('+', ' ');
        v.replace('+', ' ');
        if (QUrl::fromPercentEncoding(k) == key)
            return QUrl::fromPercentEncoding(v);
    }
    return std::nullopt;
}

// Works by prefix, so get_live_categories and get_live_streams both give live. Unmatched names
// fall to series; answerApi() therefore asks isListAction() before it builds a list.
QString sectionOfAction(const QString &action)
{
    if (action.startsWith(QLatin1String("get_live")))
        return QStringLiteral("live");
    if (action.startsWith(QLatin1String("get_vod")))
        return QStringLiteral("movie");
    return QStringLiteral("series");
}

QByteArray htmlPage(const QByteArray &title, const QByteArray &body)
{
    return "<!DOCTYPE html>\n<html><head><title>" + title + "</title></head><body><h1>" + title + "</h1><p>" + body +
           "</p></body></html>\n";
}

} // namespace

// ---------------------------------------------------------------------------
// Catalog

FakeCatalog::FakeCatalog(FakeCatalogOptions options) : options_(options) {}

// Mixes seed and kind first, adds the index to the result and mixes again. Adding all three at
// once would make kind 1 with index 2 equal to kind 2 with index 1.
quint64 FakeCatalog::hash(quint64 kind, quint64 index) const
{
    return splitmix(splitmix(options_.seed * 0x100000001B3ULL + kind) + index);
}

// Whole names are compared, so get_series_info is no list although it begins like get_series.
bool FakeCatalog::isListAction(const QString &action)
{
    static const QStringList actions = {QStringLiteral("get_live_categories"),   QStringLiteral("get_vod_categories"),
                                        QStringLiteral("get_series_categories"), QStringLiteral("get_live_streams"),
                                        QStringLiteral("get_vod_streams"),       QStringLiteral("get_series")};
    return actions.contains(action);
}

// Index 2 gives "3" for live, "103" for movie and "203" for series. The ranges stay apart only up
// to 100 categories for live and for movie.
QString FakeCatalog::categoryId(const QString &section, int index)
{
    const int base = section == u"live" ? 1 : section == u"movie" ? 101 : 201;
    return QString::number(base + index);
}

static int categoriesOf(const FakeCatalogOptions &o, const QString &section)
{
    return section == u"live" ? o.liveCategories : section == u"movie" ? o.vodCategories : o.seriesCategories;
}

static int itemsOf(const FakeCatalogOptions &o, const QString &section)
{
    return section == u"live" ? o.liveStreams : section == u"movie" ? o.movies : o.series;
}

// Counts rows without making them; the empty objects of loose mode count too. A category filter on
// a category action is ignored, and an unknown category gives 0.
int FakeCatalog::rowCount(const QString &action, const std::optional<QString> &categoryId) const
{
    const QString section = sectionOfAction(action);
    const int cats = categoriesOf(options_, section);
    if (action.endsWith(QLatin1String("_categories")))
        return cats;
    const int items = itemsOf(options_, section);
    if (!categoryId)
        return items;
    // Row i belongs to category i % cats, so category k holds the rows k, k + cats, k + 2 * cats
    // and so on. Their number is (items - k) / cats rounded up: 10 items in 3 categories give (10
    // - 1 + 2) / 3 = 3 for k = 1, the rows 1, 4 and 7.
    for (int k = 0; k < cats; ++k)
        if (FakeCatalog::categoryId(section, k) == *categoryId)
            return items > k ? (items - k + cats - 1) / cats : 0;
    return 0;
}

// The index is not checked: a row past the end is generated all the same, which an endless list
// over an empty section relies on.
FakeJson FakeCatalog::row(const QString &action, int index) const
{
    if (action == u"get_live_categories")
        return liveCategory(index);
    if (action == u"get_vod_categories")
        return vodCategory(index);
    if (action == u"get_series_categories")
        return seriesCategory(index);
    if (action == u"get_live_streams")
        return liveStream(index);
    if (action == u"get_vod_streams")
        return movie(index);
    return series(index);
}

static FakeJson category(const QString &section, int index, const char *prefix, bool loose, quint64 h)
{
    FakeJson c;
    const QString id = FakeCatalog::categoryId(section, index);
    // Loose mode sends about a third of the category ids as numbers and the rest as text, so a
    // reader has to accept both.
    if (loose && h % 3 == 0)
        c["category_id"] = id.toLongLong();
    else
        c["category_id"] = text(id);
    // The running number keeps names distinct when words repeat.
    c["category_name"] = std::string(prefix) + " " + kWords[h % std::size(kWords)] + " " + std::to_string(index + 1);
    c["parent_id"] = 0;
    return c;
}

FakeJson FakeCatalog::liveCategory(int index) const
{
    // The last category is the adult one: with 5 live categories, index 4 becomes "Live XXX Adults
    // 5". Only the name is replaced, so the id is the same with the option on or off.
    const bool adult = options_.adultLiveCategory && index == options_.liveCategories - 1;
    FakeJson c = category(QStringLiteral("live"), index, "Live", options_.looseTypes, hash(kLiveCat, index));
    if (adult)
        c["category_name"] = "Live XXX Adults " + std::to_string(index + 1);
    return c;
}

FakeJson FakeCatalog::vodCategory(int index) const
{
    return category(QStringLiteral("movie"), index, "Movies", options_.looseTypes, hash(kVodCat, index));
}

FakeJson FakeCatalog::seriesCategory(int index) const
{
    return category(QStringLiteral("series"), index, "Series", options_.looseTypes, hash(kSeriesCat, index));
}

// Loosely typed id forms: a text with leading zeros, a float, a plain number.
static FakeJson looseId(qint64 id, quint64 h)
{
    // For id 7 the four forms are "0007", 7.0, "7" and 7, which all mean the same id.
    switch (h % 4) {
    case 0: return FakeJson("000" + std::to_string(id));
    case 1: return FakeJson(double(id));
    case 2: return FakeJson(std::to_string(id));
    default: return FakeJson(id);
    }
}

// The id is index + 1. In loose mode, differently shifted parts of the hash decide field by field
// whether a value changes its type or becomes null. The hash does not depend on the mode, so a row
// keeps its name in both.
FakeJson FakeCatalog::liveStream(int index) const
{
    const quint64 h = hash(kLive, index);
    const qint64 id = index + 1;
    const bool loose = options_.looseTypes;
    // One row in 97 is an empty object, first at index 96, so id 97 is absent from a loose list.
    if (loose && index % 97 == 96)
        return FakeJson::object();
    FakeJson r;
    r["num"] = id;
    r["name"] = "Channel " + std::to_string(id) + " " + kWords[h % std::size(kWords)];
    r["stream_type"] = "live";
    r["stream_id"] = loose ? looseId(id, h >> 8) : FakeJson(id);
    r["stream_icon"] = (loose && (h >> 12) % 5 == 0)
                           ? FakeJson(nullptr)
                           : FakeJson("http://img.invalid/live/" + std::to_string(id) + ".png");
    r["epg_channel_id"] = "ch" + std::to_string(id) + ".fake";
    r["added"] = (loose && (h >> 16) % 3 == 0) ? FakeJson(qint64(10000000000LL) + index)
                                               : FakeJson(std::to_string(1700000000 + index));
    r["is_adult"] = loose ? FakeJson("0") : FakeJson(0);
    // The max avoids a modulo by zero when there are no categories; rows then carry the id of
    // index 0, which no category row lists.
    const QString cat = categoryId(QStringLiteral("live"), index % std::max(1, options_.liveCategories));
    // A null here does not take the row out of its category: filtered lists pick rows by index,
    // and category_ids still names the category.
    r["category_id"] = (loose && (h >> 20) % 7 == 0) ? FakeJson(nullptr) : FakeJson(text(cat));
    r["category_ids"] = FakeJson::array({cat.toLongLong()});
    r["custom_sid"] = "";
    // Both archive fields test the same bits, so the duration is 3 exactly when tv_archive is 1.
    r["tv_archive"] = (h >> 24) % 4 == 0 ? 1 : 0;
    r["direct_source"] = "";
    r["tv_archive_duration"] = (h >> 24) % 4 == 0 ? (loose ? FakeJson("3") : FakeJson(3)) : FakeJson(0);
    return r;
}

FakeJson FakeCatalog::movie(int index) const
{
    const quint64 h = hash(kMovie, index);
    // The offset keeps movie ids clear of live ids up to 100000 streams. vodInfo() subtracts it
    // and m3uResponse() adds it on its own, so the three have to change together.
    const qint64 id = 100001 + index;
    const bool loose = options_.looseTypes;
    if (loose && index % 89 == 88)
        return FakeJson::object();
    FakeJson r;
    r["num"] = index + 1;
    r["name"] = std::string("Movie ") + kWords[h % std::size(kWords)] + " " + std::to_string(index + 1);
    r["stream_type"] = "movie";
    r["stream_id"] = loose ? looseId(id, h >> 8) : FakeJson(id);
    r["stream_icon"] = "http://img.invalid/movie/" + std::to_string(id) + ".jpg";
    // Lies between 0.0 and 9.9 in tenths, so three characters hold the whole value: 7.3 prints as
    // "7.300000" and is cut to "7.3".
    const double rating = double((h >> 16) % 100) / 10.0;
    r["rating"] = loose && (h >> 4) % 3 == 0 ? FakeJson(rating) : FakeJson(std::to_string(rating).substr(0, 3));
    r["rating_5based"] = rating / 2;
    r["added"] = (loose && (h >> 20) % 3 == 0) ? FakeJson(qint64(10000000000LL) + index)
                                               : FakeJson(std::to_string(1700000000 + index));
    r["is_adult"] = 0;
    r["category_id"] = text(categoryId(QStringLiteral("movie"), index % std::max(1, options_.vodCategories)));
    r["container_extension"] = (loose && (h >> 28) % 5 == 0) ? FakeJson(nullptr) : FakeJson(kExtensions[(h >> 24) % 3]);
    r["custom_sid"] = "";
    r["direct_source"] = "";
    return r;
}

FakeJson FakeCatalog::series(int index) const
{
    const quint64 h = hash(kSeries, index);
    // seriesInfo() finds the row again as id - 1. Live ids start at 1 as well, so an id alone does
    // not tell the section.
    const qint64 id = index + 1;
    const bool loose = options_.looseTypes;
    if (loose && index % 83 == 82)
        return FakeJson::object();
    FakeJson r;
    r["num"] = index + 1;
    r["name"] = std::string("Series ") + kWords[h % std::size(kWords)] + " " + std::to_string(index + 1);
    r["series_id"] = loose ? looseId(id, h >> 8) : FakeJson(id);
    r["cover"] = "http://img.invalid/series/" + std::to_string(id) + ".jpg";
    r["plot"] = "The story of " + std::string(kWords[(h >> 4) % std::size(kWords)]) + ".";
    r["cast"] = loose && (h >> 6) % 2 ? FakeJson(nullptr) : FakeJson("A. Actor, B. Actor");
    r["director"] = "C. Director";
    r["genre"] = kGenres[(h >> 12) % std::size(kGenres)];
    // The remainder runs from 0 to 33, which gives the years 1990 to 2023.
    r["releaseDate"] = std::to_string(1990 + (h >> 16) % 34) + "-01-01";
    r["last_modified"] = std::to_string(1700000000 + index);
    // Both ratings use the same bits, so "7" goes with 3.5. Loose mode may null the first and
    // still send the second.
    r["rating"] = loose && (h >> 18) % 3 == 0 ? FakeJson(nullptr) : FakeJson(std::to_string((h >> 20) % 10));
    r["rating_5based"] = double((h >> 20) % 10) / 2;
    // About half of the loose rows send the address as bare text instead of an array of one.
    r["backdrop_path"] = loose && (h >> 24) % 2
                             ? FakeJson("http://img.invalid/backdrop/" + std::to_string(id) + ".jpg")
                             : FakeJson::array({"http://img.invalid/backdrop/" + std::to_string(id) + ".jpg"});
    r["youtube_trailer"] = "";
    r["episode_run_time"] = "45";
    r["category_id"] = text(categoryId(QStringLiteral("series"), index % std::max(1, options_.seriesCategories)));
    return r;
}

// An id outside 1 to the number of series gives JSON null. Episodes sit in an object keyed by the
// season number as text, beside the seasons array.
FakeJson FakeCatalog::seriesInfo(qint64 seriesId) const
{
    if (seriesId < 1 || seriesId > options_.series)
        return FakeJson(nullptr);
    const FakeJson s = series(int(seriesId - 1));
    const bool loose = options_.looseTypes;
    FakeJson out;
    FakeJson seasons = FakeJson::array();
    FakeJson episodes = FakeJson::object();
    for (int season = 1; season <= options_.seasonsPerSeries; ++season) {
        seasons.push_back({{"season_number", season},
                           {"name", "Season " + std::to_string(season)},
                           {"episode_count", options_.episodesPerSeason},
                           {"cover", "http://img.invalid/season/" + std::to_string(seriesId) + "-" +
                                         std::to_string(season) + ".jpg"}});
        FakeJson list = FakeJson::array();
        for (int e = 1; e <= options_.episodesPerSeason; ++e) {
            // Series 3, season 2, episode 5 gives 3000 + 200 + 5 = 3205. Ids stay unique only up
            // to 9 seasons and 99 episodes per season; beyond that the parts run into each other.
            const qint64 id = seriesId * 1000 + season * 100 + e;
            const quint64 h = hash(kEpisode, quint64(id));
            FakeJson ep;
            ep["id"] = std::to_string(id);
            ep["episode_num"] = loose ? FakeJson(std::to_string(e)) : FakeJson(e);
            ep["title"] = "Episode " + std::to_string(e) + " " + kWords[h % std::size(kWords)];
            ep["container_extension"] = kExtensions[(h >> 8) % 3];
            // About half of the loose episodes carry an empty array where the others have an
            // object.
            if (loose && (h >> 12) % 2)
                ep["info"] = FakeJson::array();
            else
                ep["info"] = {{"duration_secs", 2700}, {"duration", "00:45:00"}, {"plot", "Episode plot."}};
            ep["season"] = season;
            list.push_back(ep);
        }
        episodes[std::to_string(season)] = list;
    }
    out["seasons"] = seasons;
    // The row's fields are read only in strict mode, where all five are set as text. A loose row
    // may be an empty object, as at index 82.
    if (loose)
        out["info"] = FakeJson::array();
    else
        out["info"] = {{"name", s.value("name", "")},
                       {"plot", s.value("plot", "")},
                       {"genre", s.value("genre", "")},
                       {"cover", s.value("cover", "")},
                       {"releaseDate", s.value("releaseDate", "")}};
    out["episodes"] = episodes;
    return out;
}

// Undoes the id offset of movie(); ids outside the catalog give JSON null.
FakeJson FakeCatalog::vodInfo(qint64 vodId) const
{
    const qint64 index = vodId - 100001;
    if (index < 0 || index >= options_.movies)
        return FakeJson(nullptr);
    const FakeJson m = movie(int(index));
    FakeJson out;
    if (options_.looseTypes)
        out["info"] = FakeJson::array();
    else
        out["info"] = {{"name", m.value("name", "")},
                       {"plot", "A film."},
                       {"duration_secs", 5400},
                       {"duration", "01:30:00"},
                       {"rating", m.value("rating", FakeJson(""))}};
    // The extension's default is a FakeJson because a loose row may hold null there: asking for
    // text would throw, while this passes the null on. Defaults are used when the row is an empty
    // object, as for id 100089 in loose mode.
    out["movie_data"] = {{"stream_id", vodId},
                         {"name", m.value("name", "")},
                         {"container_extension", m.value("container_extension", FakeJson("mp4"))},
                         {"category_id", m.value("category_id", FakeJson(""))}};
    return out;
}

// ---------------------------------------------------------------------------
// Provider

class FakeProvider::State {
public:
    // Guards the fields below except listBytes, which is atomic. Handlers use them on the server's
    // thread while tests set and read them from theirs.
    mutable QMutex mutex;
    // Keyed by action. "*" stands for all actions, and an empty key means the login request, which
    // has no action; the same goes for responses.
    std::map<QString, FakeFault> faults;
    std::map<QString, TestResponse> responses;
    // Applies only to requests without a category_id. The action has to match exactly, as "*" has
    // no special meaning here.
    std::map<QString, FakeFault> wholeListFaults;
    std::atomic<qint64> listBytes{0};
    std::chrono::milliseconds listPace{0};
    QElapsedTimer clock;
    QList<FakeApiRequest> log;
    int inFlight = 0;
    // The highest value inFlight has reached; it does not fall when replies end.
    int maxInFlight = 0;
    FakeGuideOptions guide;

    // Counts one list reply in flight until end() or its destruction.
    class Flight {
    public:
        explicit Flight(std::shared_ptr<State> state) : state_(std::move(state))
        {
            QMutexLocker lock(&state_->mutex);
            state_->maxInFlight = std::max(state_->maxInFlight, ++state_->inFlight);
        }
        ~Flight() { end(); }
        void end()
        {
            // Lets end() run twice with one count down: the producer calls it after the last
            // piece, and the destructor calls it again.
            if (std::exchange(ended_, true))
                return;
            QMutexLocker lock(&state_->mutex);
            --state_->inFlight;
        }

    private:
        std::shared_ptr<State> state_;
        bool ended_ = false;
    };
};

FakeProvider::FakeProvider() : FakeProvider(Options{}) {}

// catalog_ and server_ are built from options_, as the parameter has been moved from by then. The
// handlers capture this, so the server must not outlive the object.
FakeProvider::FakeProvider(Options options)
    : options_(std::move(options)), catalog_(options_.catalog), state_(std::make_shared<State>()),
      server_(std::make_unique<TestHttpServer>(TestHttpServer::Options{options_.tls}))
{
    state_->clock.start();
    server_->route(QStringLiteral("/player_api.php"), [this](const RecordedRequest &r) { return answerApi(r); });
    server_->route(QStringLiteral("/get.php"), [this](const RecordedRequest &r) {
        // A missing parameter is nullopt, which differs from any text, so it is refused even if
        // the expected credential is empty. The refusal is a 401 here, while the API answers 200
        // with auth 0.
        if (queryValue(r, QStringLiteral("username")) != options_.username ||
            queryValue(r, QStringLiteral("password")) != options_.password)
            return TestResponse::text(401, QByteArray());
        return m3uResponse();
    });
    server_->route(QStringLiteral("/xmltv.php"), [this](const RecordedRequest &r) {
        if (queryValue(r, QStringLiteral("username")) != options_.username ||
            queryValue(r, QStringLiteral("password")) != options_.password)
            return TestResponse::text(401, QByteArray());
        FakeGuideOptions guide;
        {
            // Copied in a scope of its own: guideBody() locks the same non-recursive mutex further
            // down and would deadlock if this lock were still held.
            QMutexLocker lock(&state_->mutex);
            guide = state_->guide;
        }
        TestResponse reply;
        // Used for 304 and error replies as well, so the configured headers go out whatever the
        // status.
        const auto validators = [&guide](TestResponse &out) {
            if (guide.etag)
                out.headers.append({QByteArray("ETag"), *guide.etag});
            if (guide.lastModified)
                out.headers.append({QByteArray("Last-Modified"), *guide.lastModified});
            out.headers.append(guide.extraHeaders);
        };
        const bool etagMatch = guide.etag && r.hasHeader("If-None-Match") && r.header("If-None-Match") == *guide.etag;
        // The date counts only without If-None-Match, the precedence HTTP sets. A tag that does
        // not match is therefore not rescued by a matching date.
        const bool dateMatch = !r.hasHeader("If-None-Match") && guide.lastModified &&
                               r.hasHeader("If-Modified-Since") && r.header("If-Modified-Since") == *guide.lastModified;
        // Comes before the test of guide.status, so a matching tag or date gives 304 even when an
        // error status is set.
        if (guide.notModifiedAlways || etagMatch || dateMatch) {
            reply.status = 304;
            validators(reply);
            return reply;
        }
        if (guide.status != 200) {
            reply = TestResponse::text(guide.status, QByteArray());
            validators(reply);
            return reply;
        }
        // A packed guide is marked by its content type, as a file that the client unpacks itself.
        reply = TestResponse::text(200, guideBody(), guide.gzip ? "application/gzip" : "application/xml");
        validators(reply);
        return reply;
    });
}

void FakeProvider::setGuide(FakeGuideOptions guide)
{
    QMutexLocker lock(&state_->mutex);
    state_->guide = std::move(guide);
}

namespace {

const QStringList kStreamPrefixes = {QStringLiteral("/live/"), QStringLiteral("/movie/"), QStringLiteral("/series/"),
                                     QStringLiteral("/timeshift/"), QStringLiteral("/streaming/timeshift.php")};

// The path segments of the request as sent, each percent-decoded on its own
// (so an encoded "/" stays inside its segment); none when one is not UTF-8.
std::optional<QStringList> decodedSegments(const RecordedRequest &request)
{
    QByteArray path = request.target;
    if (const qsizetype q = path.indexOf('?'); q >= 0)
        path.truncate(q);
    QStringList out;
    // Split before decoding: "/live/a%2Fb/p/1.ts" gives live, a/b, p and 1.ts. mid(1) drops the
    // empty piece before the leading slash.
    for (const QByteArray &raw : path.split('/').mid(1)) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(raw);
        // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
        // call. decode() returns a lazy object, so the conversion to QString has to happen before
        // hasError() is asked.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError())
            return std::nullopt;
        out << text;
    }
    return out;
}

} // namespace

// Registers one handler for all stream addresses, which answers with the same file for each. The
// .php form takes its credentials from the query, the others from the path. The observer also sees
// refused requests and runs inside the handler, before the reply is returned.
void FakeProvider::serveStreams(QString file, QByteArray contentType,
                                std::function<void(const RecordedRequest &, int status)> observer)
{
    const auto answer = [this, file, contentType, observer](const RecordedRequest &r) {
        const QString user = options_.username, password = options_.password;
        bool allowed = false;
        if (r.path == u"/streaming/timeshift.php") {
            allowed = queryValue(r, QStringLiteral("username")) == user &&
                      queryValue(r, QStringLiteral("password")) == password &&
                      queryValue(r, QStringLiteral("stream")).has_value();
        } else if (const std::optional<QStringList> s = decodedSegments(r)) {
            const QString kind = s->value(0);
            const qsizetype wanted = kind == u"timeshift" ? 6 : 4;
            // Most addresses hold kind, user, password and file; timeshift has two more segments
            // before the last. The size test stands first because at(1) and at(2) need those
            // segments to exist. A trailing slash leaves an empty last segment and is refused.
            allowed = s->size() == wanted && s->at(1) == user && s->at(2) == password && !s->last().isEmpty();
        }
        if (observer)
            observer(r, allowed ? 200 : 403);
        if (!allowed)
            return TestResponse::text(403, QByteArray());
        return TestResponse::file(file, contentType);
    };
    for (const QString &prefix : kStreamPrefixes) {
        if (prefix.endsWith(u'/'))
            server_->routePrefix(prefix, answer);
        else
            server_->route(prefix, answer);
    }
}

// Selects by path alone, so the status of the answer plays no part, and keeps the server's order.
// The break adds a request only once.
QList<RecordedRequest> FakeProvider::streamRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : server_->requests())
        for (const QString &prefix : kStreamPrefixes)
            if (r.path.startsWith(prefix)) {
                out << r;
                break;
            }
    return out;
}

QList<RecordedRequest> FakeProvider::guideRequests() const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : server_->requests())
        if (r.path == u"/xmltv.php")
            out << r;
    return out;
}

// Channel ids have the form ch1.fake, matching epg_channel_id in liveStream(). The state is locked
// in here, so callers must not hold the mutex.
QByteArray FakeProvider::guideBody() const
{
    FakeGuideOptions guide;
    {
        QMutexLocker lock(&state_->mutex);
        guide = state_->guide;
    }
    // The hour is subtracted before the minutes are cleared, so the date moves along: 00:25 gives
    // 23:00 of the day before. At 14:25 the first programme runs from 13:00 to 14:00 and the
    // second is on air.
    QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-3600);
    start.setTime(QTime(start.time().hour(), 0));
    auto stamp = [](const QDateTime &t) { return t.toString(QStringLiteral("yyyyMMddHHmmss")).toUtf8() + " +0000"; };
    QByteArray out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv generator-info-name=\"fake\">\n";
    // Raises the unpacked size without adding entries. One repeated letter packs to very little,
    // so a small gzip can hold a large guide.
    if (guide.paddingBytes > 0)
        out += "<!--" + QByteArray(guide.paddingBytes, 'p') + "-->\n";
    for (int i = 0; i < catalog_.options().liveStreams; ++i)
        out += "<channel id=\"ch" + QByteArray::number(i + 1) + ".fake\"><display-name>Channel " +
               QByteArray::number(i + 1) + "</display-name></channel>\n";
    for (int i = 0; i < catalog_.options().liveStreams; ++i)
        for (int p = 0; p < guide.programmesPerChannel; ++p)
            out += "<programme start=\"" + stamp(start.addSecs(3600 * p)) + "\" stop=\"" +
                   stamp(start.addSecs(3600 * (p + 1))) + "\" channel=\"ch" + QByteArray::number(i + 1) +
                   ".fake\"><title>Show " + QByteArray::number(p + 1) + " on " + QByteArray::number(i + 1) +
                   "</title><desc>About show " + QByteArray::number(p + 1) + ".</desc></programme>\n";
    out += "</tv>\n";
    if (!guide.gzip)
        return out;
    GzipWriter gz;
    gz.write(out);
    return gz.finish();
}

FakeProvider::~FakeProvider()
{
    server_.reset(); // stops the server thread before the state goes
}

QString FakeProvider::baseUrl() const { return server_->urlText(QString()); }

TestResponse FakeProvider::m3uResponse() const
{
    // Encoded so that a slash or blank in the credentials stays inside its path segment.
    const QByteArray user = QUrl::toPercentEncoding(options_.username);
    const QByteArray pass = QUrl::toPercentEncoding(options_.password);
    const QByteArray base = baseUrl().toUtf8();
    // Made entry by entry while it is sent, like the lists of the API.
    const FakeCatalog *catalog = &catalog_;
    const int live = catalog_.options().liveStreams;
    const int total = live + catalog_.options().movies;
    // Shared, because the lambda cannot change its own copies and copies of it have to go on from
    // one position. -1 means that the header line is still due.
    auto next = std::make_shared<int>(-1);
    TestResponse reply;
    reply.headers.append({QByteArray("Content-Type"), QByteArray("audio/x-mpegurl")});
    reply.bodyProducer = [=]() -> QByteArray {
        QByteArray out;
        if (*next < 0) {
            out = "#EXTM3U\n";
            *next = 0;
        }
        // A piece ends once it reaches 32 KiB, so its last entry may go over. Skipped empty rows
        // move the position too. After the last row the piece is empty, which ends the body.
        for (; *next < total && out.size() < 32 * 1024; ++*next) {
            // With 2 live streams and 3 movies, positions 0 and 1 are live rows, and 2 to 4 are
            // the movie rows 0 to 2.
            const int i = *next < live ? *next : *next - live;
            if (*next < live) {
                const FakeJson c = catalog->liveStream(i);
                if (c.empty())
                    continue;
                // Uses the same modulo as liveStream(), so the group is the name of the stream's
                // own category.
                const QByteArray group = QByteArray::fromStdString(
                    catalog->liveCategory(i % std::max(1, catalog->options().liveCategories))["category_name"]);
                out += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i + 1) +
                       ".fake\" tvg-logo=\"http://img.invalid/live/" + QByteArray::number(i + 1) +
                       ".png\" group-title=\"" + group + "\"," +
                       QByteArray::fromStdString(c["name"].get<std::string>()) + "\n" + base + "/live/" + user + "/" +
                       pass + "/" + QByteArray::number(i + 1) + ".ts\n";
            } else {
                const FakeJson m = catalog->movie(i);
                if (m.empty())
                    continue;
                // The address ends in .mp4 whatever container_extension the movie row has.
                out += "#EXTINF:-1 group-title=\"Movies\"," + QByteArray::fromStdString(m["name"].get<std::string>()) +
                       "\n" + base + "/movie/" + user + "/" + pass + "/" + QByteArray::number(100001 + i) + ".mp4\n";
            }
        }
        return out;
    };
    return reply;
}

// none removes the entry instead of storing it, so a fault under "*" applies to that action again.
void FakeProvider::setFault(const QString &action, FakeFault fault)
{
    QMutexLocker lock(&state_->mutex);
    if (fault == FakeFault::none)
        state_->faults.erase(action);
    else
        state_->faults[action] = fault;
}

// A reply set here wins over setFault() but not over a whole-list fault, and stays until
// clearFaults().
void FakeProvider::setResponse(const QString &action, TestResponse response)
{
    QMutexLocker lock(&state_->mutex);
    state_->responses[action] = std::move(response);
}

// Makes the full list fail while the same action with a category_id goes on working.
void FakeProvider::setWholeListFault(const QString &action, FakeFault fault)
{
    QMutexLocker lock(&state_->mutex);
    if (fault == FakeFault::none)
        state_->wholeListFaults.erase(action);
    else
        state_->wholeListFaults[action] = fault;
}

// The list pace, the guide, the log and the counters stay as they are.
void FakeProvider::clearFaults()
{
    QMutexLocker lock(&state_->mutex);
    state_->faults.clear();
    state_->responses.clear();
    state_->wholeListFaults.clear();
}

// Read once when a list reply is built, so a reply under way keeps its old pace.
void FakeProvider::setListPace(std::chrono::milliseconds pause)
{
    QMutexLocker lock(&state_->mutex);
    state_->listPace = pause;
}

QList<FakeApiRequest> FakeProvider::apiLog() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->log;
}

// Covers replies from listResponse() only; lists built whole for the slow, truncated and cut
// faults are not counted.
int FakeProvider::listsInFlight() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->inFlight;
}

int FakeProvider::maxListsInFlight() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->maxInFlight;
}

int FakeProvider::apiRequestCount() const { return server_->requestCount(QStringLiteral("/player_api.php")); }

// A request without an action counts as one with an empty action, so an empty text counts the
// logins.
int FakeProvider::apiRequestCount(const QString &action) const
{
    int n = 0;
    for (const auto &r : server_->requests())
        if (r.path == u"/player_api.php" && queryValue(r, QStringLiteral("action")).value_or(QString()) == action)
            ++n;
    return n;
}

// Bytes are added when a piece is made, so the number can run ahead of what the client has read.
// Lists from listBody() are not in it.
qint64 FakeProvider::listBytesSent() const { return state_->listBytes.load(); }

// Builds the whole list in memory, with the rows and order of listResponse(). It tests every row's
// index against the category, where the other jumps from match to match.
QByteArray FakeProvider::listBody(const QString &action, const std::optional<QString> &categoryId) const
{
    const QString section = sectionOfAction(action);
    const int cats = std::max(1, categoriesOf(catalog_.options(), section));
    const bool categories = action.endsWith(QLatin1String("_categories"));
    const int total = categories ? categoriesOf(catalog_.options(), section) : itemsOf(catalog_.options(), section);
    QByteArray out = "[";
    bool first = true;
    for (int i = 0; i < total; ++i) {
        if (categoryId && !categories && FakeCatalog::categoryId(section, i % cats) != *categoryId)
            continue;
        if (!first)
            out += ',';
        first = false;
        out += dumpJson(catalog_.row(action, i));
    }
    return out + "]";
}

// Returns a reply whose rows are made while it is sent, so a large catalog is not held as one
// body. The producer owns the position, the state and the flight, but only points to the catalog.
TestResponse FakeProvider::listResponse(const QString &action, const std::optional<QString> &categoryId, bool endless)
{
    const QString section = sectionOfAction(action);
    const bool categories = action.endsWith(QLatin1String("_categories"));
    const int cats = std::max(1, categoriesOf(catalog_.options(), section));
    const int total = categories ? categoriesOf(catalog_.options(), section) : itemsOf(catalog_.options(), section);
    // A category filter becomes a stride: with 3 categories and k = 1 the rows are 1, 4, 7 and so
    // on. Category actions ignore the filter.
    int start = 0, step = 1;
    if (categoryId && !categories) {
        start = total; // an unknown category has no rows
        for (int k = 0; k < cats; ++k)
            if (FakeCatalog::categoryId(section, k) == *categoryId)
                start = k;
        step = cats;
    }
    struct Cursor {
        qint64 next;
        bool opened = false;
        bool closed = false;
    };
    auto cursor = std::make_shared<Cursor>(Cursor{start});
    const FakeCatalog *catalog = &catalog_;
    std::shared_ptr<State> state = state_;
    // The reply counts as in flight from here on, before its first byte. The producer holds the
    // flight, so a reply dropped midway is counted down when its producer is destroyed.
    auto flight = std::make_shared<State::Flight>(state_);
    std::chrono::milliseconds pace{0};
    {
        QMutexLocker lock(&state_->mutex);
        pace = state_->listPace;
    }
    // With a pace, one byte fills a piece, so the brackets and each row become pieces of their
    // own: 3 rows make 5 pieces.
    const qsizetype pieceBytes = pace.count() > 0 ? 1 : 32 * 1024;
    TestResponse r;
    r.headers.append({QByteArray("Content-Type"), QByteArray("application/json")});
    if (pace.count() > 0)
        r.chunkDelay = pace;
    r.bodyProducer = [=]() -> QByteArray {
        // The call after the closing bracket ends the flight and returns the empty piece that ends
        // the body.
        if (cursor->closed) {
            flight->end();
            return {};
        }
        QByteArray piece;
        if (!cursor->opened) {
            cursor->opened = true;
            piece += '[';
        }
        while (piece.size() < pieceBytes) {
            if (!endless && cursor->next >= total) {
                piece += ']';
                cursor->closed = true;
                break;
            }
            // The first row is the one at start, which need not be 0, so it alone goes without a
            // comma.
            if (cursor->next != start)
                piece += ',';
            // An endless list repeats the catalog (at least one row of it).
            const int index = endless ? int(cursor->next % std::max(1, total)) : int(cursor->next);
            piece += dumpJson(catalog->row(action, index));
            cursor->next += step;
        }
        state->listBytes += piece.size();
        return piece;
    };
    return r;
}

// Logs the request, picks a fault or a fixed reply, and otherwise answers by action. Faults with a
// reply of their own come before the credentials check, so wrong logins get them too. Faults that
// alter the body are applied at the end.
TestResponse FakeProvider::answerApi(const RecordedRequest &request)
{
    const QString action = queryValue(request, QStringLiteral("action")).value_or(QString());
    const std::optional<QString> categoryId = queryValue(request, QStringLiteral("category_id"));
    FakeFault fault = FakeFault::none;
    {
        QMutexLocker lock(&state_->mutex);
        // Logged before any return, so requests that end in a fault or a refusal are in the log.
        state_->log.append(FakeApiRequest{action, categoryId, std::chrono::milliseconds(state_->clock.elapsed()),
                                          queryValue(request, QStringLiteral("stream_id")),
                                          queryValue(request, QStringLiteral("limit"))});
        const auto whole = state_->wholeListFaults.find(action);
        // The order is: whole-list fault, reply for the action, reply for "*", fault for the
        // action, fault for "*". The first match decides.
        if (!categoryId && whole != state_->wholeListFaults.end()) {
            fault = whole->second;
        } else {
            if (auto it = state_->responses.find(action); it != state_->responses.end())
                return it->second;
            if (auto it = state_->responses.find(QStringLiteral("*")); it != state_->responses.end())
                return it->second;
            if (auto it = state_->faults.find(action); it != state_->faults.end())
                fault = it->second;
            else if (auto all = state_->faults.find(QStringLiteral("*")); all != state_->faults.end())
                fault = all->second;
        }
    }
    // The first group goes on to a normal answer and acts on it further down. Without a default, a
    // compiler can warn about a fault that has no case.
    switch (fault) {
    case FakeFault::none:
    case FakeFault::slowBody:
    case FakeFault::truncatedBody:
    case FakeFault::cutCompressed:
    case FakeFault::endlessList: break;
    case FakeFault::htmlPage:
        return TestResponse::html(200, htmlPage("Service Notice", "The service is under maintenance."));
    case FakeFault::serverError: return TestResponse::json(500, R"({"message":"internal failure"})");
    case FakeFault::bandwidthLimit:
        return TestResponse::html(509, htmlPage("Bandwidth Limit Exceeded", "Try again later."));
    case FakeFault::rateLimited:
        return TestResponse::html(429, htmlPage("Too Many Requests", "Slow down.")).withHeader("Retry-After", "120");
    case FakeFault::nginxOverload:
        return TestResponse::html(503, htmlPage("503 Service Temporarily Unavailable", "nginx"));
    case FakeFault::forbiddenEmpty: return TestResponse::text(403, QByteArray());
    case FakeFault::emptyBody: return TestResponse::json(200, " \r\n ");
    case FakeFault::notJson: return TestResponse::text(200, "abc");
    case FakeFault::neverRespond: return TestResponse::hang();
    case FakeFault::authRejected:
        return TestResponse::json(200, R"({"user_info":{"auth":0,"message":"Invalid credentials"}})");
    case FakeFault::emptyList: return TestResponse::json(200, "[]");
    }

    TestResponse reply;
    const bool credentialsOk = queryValue(request, QStringLiteral("username")) == options_.username &&
                               queryValue(request, QStringLiteral("password")) == options_.password;
    if (!credentialsOk) {
        reply = TestResponse::json(200, R"({"user_info":{"auth":0}})");
    } else if (action.isEmpty()) {
        // The expiry lies 30 days ahead unless expDate is set, so a default login is valid
        // whenever the tests run.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        FakeJson login;
        login["user_info"] = {{"username", text(options_.username)},
                              {"password", text(options_.password)},
                              {"message", "Welcome"},
                              {"auth", 1},
                              {"status", text(options_.accountStatus)},
                              {"exp_date", std::to_string(options_.expDate.value_or(now + 30 * 24 * 3600))},
                              {"is_trial", "0"},
                              {"active_cons", "0"},
                              {"created_at", std::to_string(now - 365 * 24 * 3600)},
                              {"max_connections", "2"},
                              {"allowed_output_formats", FakeJson::array({"m3u8", "ts"})}};
        login["server_info"] = {
            {"url", "127.0.0.1"},
            {"port", std::to_string(server_->port())},
            {"https_port", ""},
            {"server_protocol", options_.tls ? "https" : "http"},
            {"timezone", "UTC"},
            {"timestamp_now", now},
            {"time_now", text(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))}};
        reply = TestResponse::json(200, dumpJson(login));
    } else if (FakeCatalog::isListAction(action)) {
        // These three need the finished bytes in reply.body to slow down, halve or pack, while
        // listResponse() sets only a producer.
        if (fault == FakeFault::slowBody || fault == FakeFault::truncatedBody || fault == FakeFault::cutCompressed)
            reply = TestResponse::json(200, listBody(action, categoryId));
        else
            reply = listResponse(action, categoryId, fault == FakeFault::endlessList);
    } else if (action == u"get_series_info") {
        // A missing or unreadable id becomes 0, which lies outside the catalog, so the body is
        // JSON null.
        reply = TestResponse::json(
            200, dumpJson(catalog_.seriesInfo(
                     queryValue(request, QStringLiteral("series_id")).value_or(QString()).toLongLong())));
    } else if (action == u"get_vod_info") {
        reply = TestResponse::json(
            200,
            dumpJson(catalog_.vodInfo(queryValue(request, QStringLiteral("vod_id")).value_or(QString()).toLongLong())));
    } else if (action == u"get_simple_data_table" || action == u"get_short_epg") {
        // The day guide: two hours before the current one to two after; the
        // short guide: from the current hour on, at most "limit" listings.
        const bool shortGuide = action == u"get_short_epg";
        const qint64 id = queryValue(request, QStringLiteral("stream_id")).value_or(QString()).toLongLong();
        // A missing limit means 4; an unreadable one becomes 0 and gives no listings.
        const qint64 limit = queryValue(request, QStringLiteral("limit")).value_or(QStringLiteral("4")).toLongLong();
        FakeJson listings = FakeJson::array();
        const qint64 hour = QDateTime::currentSecsSinceEpoch() / 3600 * 3600;
        for (int p = shortGuide ? 0 : -2; p < (shortGuide ? limit : 2); ++p) {
            const qint64 start = hour + p * 3600;
            // In the day guide p runs from -2 to 1: stream 7 gets the ids 70 to 73 and the shows 1
            // to 4, the first two with an archive. Titles go out as Base64, the other fields as
            // they are.
            listings.push_back({{"id", std::to_string(id * 10 + p + 2)},
                                {"epg_id", "ch" + std::to_string(id) + ".fake"},
                                {"title", QByteArray("Show " + QByteArray::number(p + 3)).toBase64().toStdString()},
                                {"start_timestamp", std::to_string(start)},
                                {"stop_timestamp", std::to_string(start + 3600)},
                                {"has_archive", p < 0 ? 1 : 0}});
        }
        reply = TestResponse::json(200, dumpJson({{"epg_listings", listings}}));
    } else {
        // An unknown action gets an empty list, not an error.
        reply = TestResponse::json(200, "[]");
    }

    // A body of 6400 bytes makes 100 pieces, about a second in all.
    if (fault == FakeFault::slowBody)
        reply.inChunks(64, std::chrono::milliseconds(10));
    // At least one byte is left, so "[]" is cut to "[".
    if (fault == FakeFault::truncatedBody)
        reply.truncatedAfter(std::max<qsizetype>(1, reply.body.size() / 2));
    // Packed first and cut afterwards, so the client meets a gzip stream that stops midway.
    // Cutting first would give a complete stream holding half a list.
    if (fault == FakeFault::cutCompressed) {
        const QByteArray packed = gzip(reply.body);
        reply.body = packed.left(std::max<qsizetype>(1, packed.size() / 2));
        reply.withHeader("Content-Encoding", "gzip");
    }
    return reply;
}

} // namespace torvel::test
