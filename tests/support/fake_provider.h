#pragma once
// A fake Xtream provider on 127.0.0.1 for tests and benchmarks, built on
// TestHttpServer: "/player_api.php" (the login and its actions),
// "/get.php" (an M3U of the catalog) and "/xmltv.php" (a guide of the live
// channels, with validators, 304 answers, gzip and padding as set by
// setGuide).
//
// The catalog is generated from a seed and a few sizes: the same options give
// the same rows. List replies are made row by row while they are sent, so a
// catalog of any size costs no memory on the server side, and a slow reader
// holds the server back. Faults are switched on per action (or for every
// request to the API): error pages, statuses, slow, truncated or endless
// bodies, refused logins; `looseTypes` makes rows as loosely typed as real
// panels send them.
//
// Thread safety: requests are answered on the server's thread; every method
// here may be called from the test's thread at any time.

#include "support/test_http_server.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace torvel::test {

using FakeJson = nlohmann::ordered_json;

struct FakeCatalogOptions {
    quint64 seed = 1;
    int liveCategories = 3;
    int liveStreams = 30;
    int vodCategories = 2;
    int movies = 12;
    int seriesCategories = 2;
    int series = 6;
    int seasonsPerSeries = 2;
    int episodesPerSeason = 3;
    // Values typed as real panels send them: ids as texts ("00012"), as
    // floats (12.0) or as numbers beyond 32 bits, nulls in place of texts,
    // "info": [] in details, and an empty object now and then among the rows.
    bool looseTypes = false;
    // The last live category is one for adults ("Live XXX Adults <n>"), as
    // panels name theirs.
    bool adultLiveCategory = false;
};

// The generated catalog. Item i of a list belongs to category i % n of its
// section; ids: live streams 1.., movies 100001.., series 1.., episodes
// series * 1000 + season * 100 + episode.
class FakeCatalog {
public:
    explicit FakeCatalog(FakeCatalogOptions options = {});
    const FakeCatalogOptions &options() const { return options_; }

    // "get_live_categories", "get_vod_categories", "get_series_categories",
    // "get_live_streams", "get_vod_streams", "get_series".
    static bool isListAction(const QString &action);
    // Number of rows of a list action, with an optional category filter.
    int rowCount(const QString &action, const std::optional<QString> &categoryId = std::nullopt) const;
    // Row `index` of a list action without a filter (0-based).
    FakeJson row(const QString &action, int index) const;

    FakeJson liveCategory(int index) const;
    FakeJson liveStream(int index) const;
    FakeJson vodCategory(int index) const;
    FakeJson movie(int index) const;
    FakeJson seriesCategory(int index) const;
    FakeJson series(int index) const;
    // The reply of get_series_info / get_vod_info; null for an unknown id.
    FakeJson seriesInfo(qint64 seriesId) const;
    FakeJson vodInfo(qint64 vodId) const;

    // The category id text of category `index` of a section.
    static QString categoryId(const QString &section, int index);

private:
    quint64 hash(quint64 kind, quint64 index) const;
    FakeCatalogOptions options_;
};

// What a fault makes the server send instead of the usual reply.
enum class FakeFault {
    none,
    htmlPage,       // 200 with an HTML page titled "Service Notice"
    serverError,    // 500 with a JSON body {"message":"internal failure"}
    bandwidthLimit, // 509 with an HTML page titled "Bandwidth Limit Exceeded"
    rateLimited,    // 429 with Retry-After: 120
    nginxOverload,  // 503 with an nginx HTML page
    forbiddenEmpty, // 403 with an empty body
    emptyBody,      // 200 with only blanks
    notJson,        // 200 with the text "abc"
    slowBody,       // the usual reply in pieces of 64 bytes, 10 ms apart
    truncatedBody,  // the usual reply cut after half of it (at least 1 byte)
    cutCompressed,  // the usual reply gzip-coded (Content-Encoding), the compressed stream cut at
                    // half inside complete framing, as a proxy that drops the connection's end sends it
    endlessList,    // a list that never ends: "[" and rows forever
    neverRespond,   // the request is read and never answered
    authRejected,   // {"user_info":{"auth":0,"message":"Invalid credentials"}}
    emptyList,      // 200 with "[]"
};

// How "/xmltv.php" answers.
struct FakeGuideOptions {
    // Sent as ETag / Last-Modified; a request whose If-None-Match (or, without
    // it, If-Modified-Since) equals the value gets 304 with the same headers.
    std::optional<QByteArray> etag;
    std::optional<QByteArray> lastModified;
    bool notModifiedAlways = false; // 304 to every request
    int status = 200;               // another status: that status with an empty body
    bool gzip = false;              // the body gzip-compressed (the file itself, not a transfer coding)
    int programmesPerChannel = 4;   // hour-long, from the last full hour before now minus one hour
    qint64 paddingBytes = 0;        // an XML comment of about this many bytes before the channels
    HeaderList extraHeaders;        // added to every answer (Date, Age, repeated names, ...)
};

// One request to the API as it arrived.
struct FakeApiRequest {
    QString action; // "" for the login
    std::optional<QString> categoryId;
    std::chrono::milliseconds arrivedAt{0}; // since the provider was made
    std::optional<QString> streamId;        // "stream_id"
    std::optional<QString> limit;           // "limit"
};

class FakeProvider {
public:
    struct Options {
        QString username = QStringLiteral("tester");
        QString password = QStringLiteral("secret");
        FakeCatalogOptions catalog;
        bool tls = false;
        QString accountStatus = QStringLiteral("Active");
        // The account's "exp_date" (seconds since the epoch); none: 30 days
        // from the login.
        std::optional<qint64> expDate;
    };

    FakeProvider();
    explicit FakeProvider(Options options);
    ~FakeProvider();

    // "http(s)://127.0.0.1:port".
    QString baseUrl() const;
    const FakeCatalog &catalog() const { return catalog_; }
    const Options &options() const { return options_; }
    TestHttpServer &server() { return *server_; }

    // Switches a fault on for one action of the API ("" is the login, "*"
    // every request to the API); FakeFault::none switches it off.
    void setFault(const QString &action, FakeFault fault);
    // Answers one action (or "*") with exactly this response.
    void setResponse(const QString &action, TestResponse response);
    // Like setFault, only for the requests of a list action without a
    // "category_id" (the whole list); it wins over setFault for them.
    void setWholeListFault(const QString &action, FakeFault fault);
    void clearFaults();
    // List bodies are sent one row at a time with this pause before each
    // row after the first (0: as fast as the reader takes them).
    void setListPace(std::chrono::milliseconds pause);

    // Every request to the API in arrival order.
    QList<FakeApiRequest> apiLog() const;
    // List replies being sent now (from arrival to their last byte, or until
    // the client dropped them), and the most at once so far.
    int listsInFlight() const;
    int maxListsInFlight() const;

    // Requests to the API, and of them those with this action ("" the login).
    int apiRequestCount() const;
    int apiRequestCount(const QString &action) const;
    // Bytes of list bodies sent so far (rows made by the producer).
    qint64 listBytesSent() const;

    void setGuide(FakeGuideOptions guide);
    // The body "/xmltv.php" sends now with a 200 (its length does not change
    // with the time of day).
    QByteArray guideBody() const;
    // Requests to "/xmltv.php" in arrival order.
    QList<RecordedRequest> guideRequests() const;

    // Serves `file` as every stream, as a panel checks them: the paths
    // "/live|movie|series/<user>/<password>/<id>.<ext>",
    // "/timeshift/<user>/<password>/<minutes>/<start>/<id>.<ext>" (each
    // segment percent-decoded on its own) and "/streaming/timeshift.php"
    // with the query members username and password answer only for this
    // provider's login; any other login, and any other path under them
    // ("/live/<id>.ts" without a login), gets 403 with an empty body.
    // `observer`, when given, is told of each stream request and the status
    // it gets (on the server's thread).
    void serveStreams(QString file, QByteArray contentType = "video/mp2t",
                      std::function<void(const RecordedRequest &, int status)> observer = {});
    // The requests for streams (whatever their answer) in arrival order.
    QList<RecordedRequest> streamRequests() const;

    // The M3U of the catalog that "/get.php" sends: its live channels (with
    // their categories as groups) and movies, addresses on this server.
    TestResponse m3uResponse() const;

    // The reply body of a list action, all at once (for small catalogs).
    QByteArray listBody(const QString &action, const std::optional<QString> &categoryId = std::nullopt) const;

    class State;

private:
    TestResponse answerApi(const RecordedRequest &request);
    TestResponse listResponse(const QString &action, const std::optional<QString> &categoryId, bool endless);

    Options options_;
    FakeCatalog catalog_;
    std::shared_ptr<State> state_;
    std::unique_ptr<TestHttpServer> server_;
};

} // namespace torvel::test
