#include "sources/xtream_client.h"

#include "frame/log.h"
#include "support/fake_provider.h"
#include "support/run_task.h"

#include <gtest/gtest.h>

#include <pthread.h>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono;

namespace {

// What a request ended with.
struct Outcome {
    std::vector<Json> rows;
    std::optional<Json> value;
    bool failed = false;
    std::string kind;
    std::string detail;
    std::string hint;
    std::string message;
    std::optional<milliseconds> retryAfter;
    int statusCode = 0;
};

void record(Outcome &out, const XtreamError &e)
{
    out.failed = true;
    out.kind = xtreamErrorKindName(e.kind()).toStdString();
    out.detail = e.detail().value_or(QString()).toStdString();
    out.hint = e.hint() ? xtreamHintName(*e.hint()).toStdString() : "";
    out.message = e.message().value_or(QString()).toStdString();
    if (auto *r = dynamic_cast<const XtreamRateLimitedError *>(&e)) {
        out.retryAfter = r->retryAfter();
        out.statusCode = r->statusCode();
    }
}

QCoro::Task<Outcome> readRows(XtreamClient &client, QString action, int maxRows = -1,
                              std::optional<CancelToken> cancel = std::nullopt, QueryParameters extra = {})
{
    Outcome out;
    auto rows = client.streamRows(std::move(action), std::move(cancel), std::move(extra));
    try {
        QCORO_FOREACH(const Json &row, rows)
        {
            out.rows.push_back(row);
            if (maxRows >= 0 && int(out.rows.size()) >= maxRows)
                break;
        }
    } catch (const XtreamError &e) {
        record(out, e);
    }
    co_return out;
}

QCoro::Task<Outcome> readJson(XtreamClient &client, std::optional<QString> action,
                              std::optional<CancelToken> cancel = std::nullopt)
{
    Outcome out;
    try {
        out.value = co_await client.getJson(std::move(action), {}, std::move(cancel));
    } catch (const XtreamError &e) {
        record(out, e);
    }
    co_return out;
}

std::unique_ptr<XtreamClient> clientFor(const FakeProvider &provider, std::optional<QString> userAgent = std::nullopt)
{
    XtreamClient::Options o;
    o.baseUrl = provider.baseUrl() + QStringLiteral("/");
    o.username = provider.options().username;
    o.password = provider.options().password;
    o.userAgent = std::move(userAgent);
    return std::make_unique<XtreamClient>(std::move(o));
}

const QString kLive = QStringLiteral("get_live_streams");

// Runs `f` to its end on a thread whose stack is 1 MiB.
void onSmallStack(std::function<void()> f)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1024 * 1024);
    pthread_t thread;
    auto run = [](void *arg) -> void * {
        (*static_cast<std::function<void()> *>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &f), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

QByteArray nestedObject(int levels, const QByteArray &inner = "1")
{
    QByteArray text;
    text.reserve(levels * 7 + inner.size());
    for (int i = 0; i < levels; ++i)
        text += "{\"a\":";
    return text + inner + QByteArray(levels, '}');
}

} // namespace

TEST(XtreamClient, ConstructionNormalisesAndChecksTheBase)
{
    XtreamClient::Options o;
    o.baseUrl = QStringLiteral("  http://host.example:8080/panel/// ");
    o.httpsBaseUrl = QStringLiteral(" https://host.example/panel// ");
    o.username = QStringLiteral("u");
    o.password = QStringLiteral("p");
    o.userAgent = QStringLiteral("   ");
    const XtreamClient client(o);
    EXPECT_EQ(client.baseUrl(), QStringLiteral("http://host.example:8080/panel"));
    EXPECT_EQ(client.httpsBaseUrl(), QStringLiteral("https://host.example/panel"));
    ASSERT_EQ(client.headers().size(), 1);
    EXPECT_EQ(client.headers()[0].first, "User-Agent");
    EXPECT_EQ(client.headers()[0].second, "Torvel Player/1.0");
    EXPECT_EQ(client.urls().base(), QStringLiteral("http://host.example:8080/panel"));

    for (const char *bad : {"HTTP://host.example", "host.example:8080", "ftp://host.example", "", "http//x",
                            "Https://bob:hunter2@host.example"}) {
        XtreamClient::Options b = o;
        b.baseUrl = QString::fromLatin1(bad);
        try {
            XtreamClient c(b);
            ADD_FAILURE() << "accepted " << bad;
        } catch (const XtreamArgumentError &e) {
            EXPECT_EQ(e.name(), QStringLiteral("baseUrl"));
            EXPECT_EQ(e.message(), QStringLiteral("not an http(s) base"));
            EXPECT_FALSE(e.invalidValue().contains(QStringLiteral("hunter2")));
        }
    }
}

TEST(XtreamClient, ApiAddressesCarryTheLoginAsAFormQuery)
{
    XtreamClient::Options o;
    o.baseUrl = QStringLiteral("http://h.example/sub/");
    o.username = QStringLiteral("john doe");
    o.password = QStringLiteral("p+q/&=?");
    const XtreamClient client(o);
    EXPECT_EQ(client.apiUri(client.baseUrl(), std::nullopt).toString(QUrl::FullyEncoded).toStdString(),
              ("http://h.example/sub/player_api.php?username=john+doe&password=p%2Bq%2F%26%3D%3F"));
    EXPECT_EQ(client
                  .apiUri(client.baseUrl(), QStringLiteral("get_series"),
                          {{QStringLiteral("category_id"), QStringLiteral("7 8")}})
                  .toString(QUrl::FullyEncoded)
                  .toStdString(),
              ("http://h.example/sub/player_api.php?username=john+doe&password=p%2Bq%2F%26%3D%3F"
               "&action=get_series&category_id=7+8"));
}

TEST(XtreamClient, LoginWithAwkwardCredentialsReachesTheProvider)
{
    FakeProvider::Options po;
    po.username = QStringLiteral("john doe+1");
    po.password = QStringLiteral("p/ss w&rd=?%");
    FakeProvider provider(po);
    auto client = clientFor(provider, QStringLiteral(" My Agent "));
    const Outcome out = runTask(readJson(*client, std::nullopt));
    ASSERT_FALSE(out.failed) << out.kind << " " << out.message;
    EXPECT_EQ(out.value->at("user_info").at("auth"), Json(1));
    const auto request = provider.server().lastRequest();
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->rawHeaderLines.contains("User-Agent:  My Agent "))
        << request->rawHeaderLines.join('|').toStdString();
    EXPECT_FALSE(request->query.hasQueryItem(QStringLiteral("action")));
}

TEST(XtreamClient, ServerBehavioursGiveTypedErrors)
{
    struct Case {
        FakeFault fault;
        const char *kind;
        const char *detail;
        const char *hint;
        const char *message;
    };
    const Case cases[] = {
        {FakeFault::htmlPage, "htmlPage", "", "", "Service Notice"},
        {FakeFault::serverError, "httpStatus", "500", "", "internal failure"},
        {FakeFault::bandwidthLimit, "httpStatus", "509", "", "Bandwidth Limit Exceeded"},
        {FakeFault::rateLimited, "rateLimited", "", "", "Too Many Requests"},
        {FakeFault::nginxOverload, "rateLimited", "", "", "503 Service Temporarily Unavailable"},
        {FakeFault::forbiddenEmpty, "httpStatus", "403", "uaBlocked", ""},
        {FakeFault::emptyBody, "emptyResponse", "", "", ""},
    };
    FakeProvider provider;
    auto client = clientFor(provider);
    for (const auto &c : cases) {
        provider.setFault(QStringLiteral("*"), c.fault);
        for (bool list : {false, true}) {
            const Outcome out = list ? runTask(readRows(*client, kLive)) : runTask(readJson(*client, std::nullopt));
            const std::string where = std::string(c.kind) + (list ? " (list)" : " (document)");
            EXPECT_TRUE(out.failed) << where;
            EXPECT_TRUE(out.rows.empty()) << where;
            EXPECT_EQ(out.kind, c.kind) << where;
            EXPECT_EQ(out.detail, c.detail) << where;
            EXPECT_EQ(out.hint, c.hint) << where;
            EXPECT_EQ(out.message, c.message) << where;
            if (c.fault == FakeFault::rateLimited) {
                EXPECT_EQ(out.retryAfter, seconds(120));
                EXPECT_EQ(out.statusCode, 429);
            }
            if (c.fault == FakeFault::nginxOverload) {
                EXPECT_EQ(out.retryAfter, std::nullopt);
                EXPECT_EQ(out.statusCode, 503);
            }
        }
    }
}

TEST(XtreamClient, DocumentBodiesThatAreNotJson)
{
    struct Case {
        QByteArray body;
        const char *kind;
        const char *detail;
        const char *message;
    };
    const Case cases[] = {
        {"abc", "unexpectedResponse", "not JSON", ""},
        {"{\"a\":", "unexpectedResponse", "malformed JSON", ""},
        {"[1,", "unexpectedResponse", "malformed JSON", ""},
        {"\xEF\xBB\xBF\r\n\n", "emptyResponse", "", ""},
        {"  \n<html><head><title>Blocked &amp; gone</title></head></html>", "htmlPage", "", "Blocked & gone"},
        {"1e999", "unexpectedResponse", "undecodable JSON", ""},
    };
    FakeProvider provider;
    auto client = clientFor(provider);
    for (const auto &c : cases) {
        provider.setResponse(QString(), TestResponse::json(200, c.body));
        const Outcome out = runTask(readJson(*client, std::nullopt));
        EXPECT_EQ(out.kind, c.kind) << c.body.toStdString();
        EXPECT_EQ(out.detail, c.detail) << c.body.toStdString();
        EXPECT_EQ(out.message, c.message) << c.body.toStdString();
    }
    provider.setResponse(QString(), TestResponse::json(200, "null"));
    const Outcome null = runTask(readJson(*client, std::nullopt));
    ASSERT_FALSE(null.failed);
    EXPECT_TRUE(null.value->is_null());
}

TEST(XtreamClient, DocumentLimitIsSixteenMebibytes)
{
    FakeProvider provider;
    auto client = clientFor(provider);
    const QByteArray atLimit = "\"" + QByteArray(kMaxJsonDocumentBytes - 2, 'd') + "\"";
    provider.setResponse(QString(), TestResponse::json(200, atLimit).inChunks(256 * 1024));
    const Outcome ok = runTask(readJson(*client, std::nullopt));
    ASSERT_FALSE(ok.failed) << ok.kind << " " << ok.detail;
    EXPECT_EQ(ok.value->get_ref<const std::string &>().size(), size_t(kMaxJsonDocumentBytes - 2));

    provider.setResponse(QString(), TestResponse::json(200, atLimit + " "));
    const Outcome over = runTask(readJson(*client, std::nullopt));
    EXPECT_EQ(over.kind, "unexpectedResponse");
    EXPECT_EQ(over.detail, "body too large");
}

TEST(XtreamClient, ListsStreamTheCatalog)
{
    FakeCatalogOptions catalog;
    catalog.liveStreams = 500;
    catalog.liveCategories = 4;
    FakeProvider::Options po;
    po.catalog = catalog;
    FakeProvider provider(po);
    auto client = clientFor(provider);

    const Outcome all = runTask(readRows(*client, kLive));
    ASSERT_FALSE(all.failed) << all.kind << " " << all.detail;
    ASSERT_EQ(all.rows.size(), 500u);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(all.rows[size_t(i)], provider.catalog().liveStream(i)) << i;

    const QString cat = FakeCatalog::categoryId(QStringLiteral("live"), 2);
    const Outcome some = runTask(readRows(*client, kLive, -1, std::nullopt, {{QStringLiteral("category_id"), cat}}));
    EXPECT_EQ(int(some.rows.size()), provider.catalog().rowCount(kLive, cat));
    for (const auto &row : some.rows)
        EXPECT_EQ(row.at("category_id"), Json(cat.toStdString()));

    const Outcome categories = runTask(readRows(*client, QStringLiteral("get_live_categories")));
    EXPECT_EQ(categories.rows.size(), 4u);

    provider.setFault(kLive, FakeFault::slowBody);
    catalog.liveStreams = 20;
    FakeProvider small(FakeProvider::Options{po.username, po.password, catalog});
    small.setFault(kLive, FakeFault::slowBody);
    auto smallClient = clientFor(small);
    const Outcome slow = runTask(readRows(*smallClient, kLive));
    EXPECT_FALSE(slow.failed);
    EXPECT_EQ(slow.rows.size(), 20u);
}

TEST(XtreamClient, LooselyTypedRowsStillGiveCanonicalAddresses)
{
    FakeCatalogOptions catalog;
    catalog.liveStreams = 200;
    catalog.looseTypes = true;
    FakeProvider provider(FakeProvider::Options{QStringLiteral("u"), QStringLiteral("p"), catalog});
    auto client = clientFor(provider);
    const Outcome out = runTask(readRows(*client, kLive));
    ASSERT_FALSE(out.failed);
    ASSERT_EQ(out.rows.size(), 200u);
    int strings = 0, floats = 0, empty = 0;
    for (size_t i = 0; i < out.rows.size(); ++i) {
        const Json &row = out.rows[i];
        if (row.empty()) {
            ++empty;
            continue;
        }
        const Json &id = row.at("stream_id");
        strings += id.is_string();
        floats += id.is_number_float();
        EXPECT_EQ(client->urls().liveUrl(id, QStringLiteral("ts")),
                  provider.baseUrl() + QStringLiteral("/live/u/p/%1.ts").arg(i + 1));
    }
    EXPECT_GT(strings, 0);
    EXPECT_GT(floats, 0);
    EXPECT_GT(empty, 0);
}

TEST(XtreamClient, ListBodiesThatAreNotArrays)
{
    struct Case {
        TestResponse response;
        const char *rows;
        const char *kind;
        const char *detail;
        const char *message;
    };
    const Case cases[] = {
        {TestResponse::json(200, R"({"2":{"n":2},"10":{"n":10},"1":{"n":1}})"), R"({"n":1} {"n":2} {"n":10})", "", "",
         ""},
        {TestResponse::json(200, R"({"b":{"n":2},"a":{"n":1},"c":3,"d":[4]})"), R"({"n":2} {"n":1})", "", "", ""},
        {TestResponse::json(200, "null"), "", "", "", ""},
        {TestResponse::json(200, "[]"), "", "", "", ""},
        {TestResponse::json(200, R"("text")"), "", "unexpectedResponse", "list: not an array", ""},
        {TestResponse::json(200, "42"), "", "unexpectedResponse", "list: not an array", ""},
        {TestResponse::json(200, "{broken"), "", "unexpectedResponse", "list: malformed JSON", ""},
        {TestResponse::json(200, "\xEF"
                                 "a"),
         "", "unexpectedResponse", "list: malformed JSON", ""},
        {TestResponse::json(200, "\xEF\xBB\xBF  \n"), "", "emptyResponse", "", ""},
        {TestResponse::json(200, R"({"user_info":{"auth":1,"status":"Active"}})"), "", "unexpectedResponse",
         "list: account object instead of a list", ""},
        {TestResponse::json(200, R"({"user_info":{"auth":"0","message":"Account disabled"}})"), "", "authRejected", "",
         "Account disabled"},
        {TestResponse::json(200, R"({"user_info":[]})"), "", "authRejected", "", ""},
        {TestResponse::json(200, "\xEF\xBB\xBF [1,{\"s\":\"a,]}\"}]"), R"(1 {"s":"a,]}"})", "", "", ""},
        {TestResponse::json(200, "[1,,2]"), "1", "unexpectedResponse", "list: empty JSON array element", ""},
        {TestResponse::json(200, "[1]x"), "1", "unexpectedResponse", "list: non-whitespace after JSON array", ""},
        {TestResponse::json(200, "[1,2").withChunkedEncoding(), "1", "unexpectedResponse", "list: truncated JSON array",
         ""},
        {TestResponse::json(200, "{\"x\":" + QByteArray(kMaxNonArrayBytes, ' ') + "1}"), "", "unexpectedResponse",
         "list: top-level value too large", ""},
        {TestResponse::json(404, R"({"error":"no such action"})"), "", "httpStatus", "404", "no such action"},
        {TestResponse::html(401, "<html><title>Denied</title></html>"), "", "httpStatus", "401", "Denied"},
    };
    FakeProvider provider;
    auto client = clientFor(provider);
    for (const auto &c : cases) {
        provider.setResponse(kLive, c.response);
        const Outcome out = runTask(readRows(*client, kLive));
        std::string rows;
        for (const auto &r : out.rows)
            rows += (rows.empty() ? "" : " ") + r.dump();
        const std::string where = c.response.body.left(60).toStdString();
        EXPECT_EQ(rows, c.rows) << where;
        EXPECT_EQ(out.kind, c.kind) << where;
        EXPECT_EQ(out.detail, c.detail) << where;
        EXPECT_EQ(out.message, c.message) << where;
    }
    EXPECT_EQ(runTask(readRows(*client, kLive)).kind, "httpStatus");
    provider.clearFaults();
    provider.setFault(kLive, FakeFault::authRejected);
    const Outcome refused = runTask(readRows(*client, kLive));
    EXPECT_EQ(refused.kind, "authRejected");
    EXPECT_EQ(refused.message, "Invalid credentials");
}

TEST(XtreamClient, DeeplyNestedRepliesFailTypedOnASmallStack)
{
    // Rows as deep as the bound allows still arrive.
    const QByteArray deepRow = nestedObject(kMaxJsonDepth - 2);
    struct Case {
        QByteArray body;
        std::size_t rows;
        const char *kind;
    };
    const Case cases[] = {
        {nestedObject(80000), 0, "unexpectedResponse"},
        {"{\"1\":" + nestedObject(80000) + "}", 0, "unexpectedResponse"},
        {"[1," + nestedObject(80000) + "]", 1, "unexpectedResponse"},
        {"{\"1\":" + deepRow + ",\"2\":" + deepRow + "}", 2, ""},
        {"[" + deepRow + "]", 1, ""},
    };
    FakeProvider provider;
    onSmallStack([&] {
        auto client = clientFor(provider);
        for (const Case &c : cases) {
            provider.setResponse(kLive, TestResponse::json(200, c.body));
            const Outcome list = runTask(readRows(*client, kLive));
            EXPECT_EQ(list.rows.size(), c.rows) << c.body.left(12).toStdString();
            EXPECT_EQ(list.kind, c.kind) << c.body.left(12).toStdString() << " " << list.detail;
        }
        provider.setResponse(kLive, TestResponse::json(200, nestedObject(80000)));
        EXPECT_EQ(runTask(readJson(*client, kLive)).detail, "malformed JSON");
        client.reset();
    });
}

TEST(XtreamClient, ABodyThatDoesNotDecompressIsANetworkFailure)
{
    FakeProvider provider;
    auto client = clientFor(provider);
    provider.setResponse(kLive, TestResponse::json(200, "not gzip").withHeader("Content-Encoding", "gzip"));
    const Outcome list = runTask(readRows(*client, kLive));
    EXPECT_EQ(list.kind, "network") << list.message;
    EXPECT_TRUE(list.rows.empty());
    const Outcome document = runTask(readJson(*client, kLive));
    EXPECT_EQ(document.kind, "network") << document.message;
}

TEST(XtreamClient, AnOutOfRangeNumberCostsOnlyItsField)
{
    FakeProvider provider;
    auto client = clientFor(provider);
    provider.setResponse(kLive, TestResponse::json(200, R"([{"num":1,"rating":1e400},{"num":2}])"));
    const Outcome list = runTask(readRows(*client, kLive));
    EXPECT_EQ(list.kind, "");
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(jsonInt(jsonMember(list.rows[0], "rating")), std::nullopt);
    EXPECT_EQ(jsonInt(jsonMember(list.rows[1], "num")), 2);
    // A broken row's error carries no text of the JSON library.
    provider.setResponse(kLive, TestResponse::json(200, R"([{"num":1},{"num":tru}])"));
    const Outcome broken = runTask(readRows(*client, kLive));
    EXPECT_EQ(broken.kind, "unexpectedResponse");
    EXPECT_EQ(broken.detail.find("json.exception"), std::string::npos) << broken.detail;
    EXPECT_EQ(broken.rows.size(), 1u);
}

TEST(XtreamClient, CutShortBodyIsANetworkFailure)
{
    FakeCatalogOptions catalog;
    catalog.liveStreams = 300;
    FakeProvider provider(FakeProvider::Options{QStringLiteral("u"), QStringLiteral("p"), catalog});
    provider.setFault(kLive, FakeFault::truncatedBody);
    auto client = clientFor(provider);
    const Outcome out = runTask(readRows(*client, kLive));
    EXPECT_TRUE(out.failed);
    // The rows before the cut may or may not have been handed over before the
    // transport saw the connection close; never all of them, never silently.
    EXPECT_LT(out.rows.size(), 300u);
    EXPECT_EQ(out.kind, "network") << out.detail << " " << out.message;
}

TEST(XtreamClient, RowsBeforeAQuickCutAreDeliveredThenTheFailure)
{
    QByteArray body = "[";
    for (int i = 0; i < 2000; ++i)
        body += (i ? "," : "") + QByteArray::number(i);
    body += "]";
    const qsizetype cut = 5000;
    FakeProvider provider;
    provider.setResponse(kLive, TestResponse::json(200, body).truncatedAfter(cut));
    auto client = clientFor(provider);
    const Outcome out = runTask(readRows(*client, kLive));
    EXPECT_EQ(out.kind, "network");
    ASSERT_EQ(out.rows.size(), std::size_t(body.left(cut).count(',')));
    EXPECT_EQ(out.rows.back(), Json(int(out.rows.size()) - 1));
}

TEST(XtreamClient, DroppingTheStreamAfterOneRowClosesTheConnection)
{
    FakeProvider provider;
    provider.setFault(kLive, FakeFault::endlessList);
    auto client = clientFor(provider);
    CancelToken caller;
    const Outcome out = runTask(readRows(*client, kLive, 1, caller));
    EXPECT_FALSE(out.failed);
    ASSERT_EQ(out.rows.size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return provider.server().openConnections() == 0; }, seconds(20)));
    EXPECT_FALSE(caller.isCancelled());
    const qint64 sent = provider.listBytesSent();
    // The server filled the socket buffers at most, then stopped.
    EXPECT_LT(sent, 64 * 1024 * 1024);
    // The client still works for the next request.
    provider.clearFaults();
    EXPECT_FALSE(runTask(readJson(*client, std::nullopt)).failed);
}

TEST(XtreamClient, SlowConsumerHoldsTheDownloadBack)
{
    FakeProvider provider;
    provider.setFault(kLive, FakeFault::endlessList);
    auto client = clientFor(provider);
    auto task = [&]() -> QCoro::Task<qint64> {
        auto rows = client->streamRows(kLive);
        qint64 taken = 0, consumedBytes = 0;
        QCORO_FOREACH(const Json &row, rows)
        {
            consumedBytes += qint64(row.dump().size()) + 1;
            if (++taken == 20000)
                break;
        }
        co_return consumedBytes;
    };
    const qint64 consumed = runTask(task(), seconds(60));
    // Without back-pressure an endless body would run far ahead of the rows
    // taken; with it the server is at most a few buffers ahead.
    EXPECT_LT(provider.listBytesSent(), consumed + 32 * 1024 * 1024);
}

TEST(XtreamClient, CancellationByTheCaller)
{
    FakeProvider provider;
    auto client = clientFor(provider);

    CancelToken already;
    already.cancel(QStringLiteral("user"));
    EXPECT_EQ(runTask(readJson(*client, std::nullopt, already)).kind, "cancelled");
    EXPECT_EQ(runTask(readRows(*client, kLive, -1, already)).kind, "cancelled");
    EXPECT_EQ(provider.apiRequestCount(), 0);

    provider.setFault(QStringLiteral("*"), FakeFault::neverRespond);
    CancelToken later;
    auto pending = [&]() -> QCoro::Task<Outcome> { co_return co_await readJson(*client, std::nullopt, later); };
    auto cancelSoon = [&]() -> QCoro::Task<void> {
        waitUntil([&] { return provider.apiRequestCount() == 1; }, seconds(20));
        later.cancel(QStringLiteral("user"));
        co_return;
    };
    QTimer::singleShot(0, [&] { runTask(cancelSoon()); });
    EXPECT_EQ(runTask(pending()).kind, "cancelled");
    EXPECT_EQ(later.reason(), QStringLiteral("user"));
}

TEST(XtreamClient, CallerCancellingMidListEndsItWithCancelled)
{
    FakeProvider provider;
    provider.setFault(kLive, FakeFault::endlessList);
    auto client = clientFor(provider);
    CancelToken caller;
    auto task = [&]() -> QCoro::Task<Outcome> {
        Outcome out;
        auto rows = client->streamRows(kLive, caller);
        try {
            QCORO_FOREACH(const Json &row, rows)
            {
                out.rows.push_back(row);
                if (out.rows.size() == 3)
                    caller.cancel(QStringLiteral("user"));
            }
        } catch (const XtreamError &e) {
            record(out, e);
        }
        co_return out;
    };
    const Outcome out = runTask(task(), seconds(60));
    EXPECT_EQ(out.kind, "cancelled");
    EXPECT_GE(out.rows.size(), 3u);
    EXPECT_TRUE(waitUntil([&] { return provider.server().openConnections() == 0; }, seconds(20)));
}

TEST(XtreamClient, CloseFailsRequestsInFlight)
{
    FakeProvider provider;
    provider.setFault(QStringLiteral("*"), FakeFault::neverRespond);
    auto client = clientFor(provider);
    QTimer::singleShot(0, [&] {
        waitUntil([&] { return provider.apiRequestCount() == 1; }, seconds(20));
        client->close();
    });
    EXPECT_EQ(runTask(readJson(*client, std::nullopt)).kind, "cancelled");
}

TEST(XtreamClient, AddressesFollowTheBaseTheLoginChose)
{
    XtreamClient::Options o;
    o.baseUrl = QStringLiteral("http://h.example:80");
    o.httpsBaseUrl = QStringLiteral("https://h.example:443/");
    o.username = QStringLiteral("u");
    o.password = QStringLiteral("p");
    XtreamClient client(o);
    EXPECT_EQ(client.urls().liveUrl(QStringLiteral("5"), QStringLiteral("ts")),
              QStringLiteral("http://h.example:80/live/u/p/5.ts"));
    client.setBaseUrl(*client.httpsBaseUrl());
    EXPECT_EQ(client.urls().movieUrl(QStringLiteral("6"), QStringLiteral("mkv")),
              QStringLiteral("https://h.example:443/movie/u/p/6.mkv"));
}

TEST(XtreamClient, UnreachableServerIsANetworkFailure)
{
    QString base;
    {
        FakeProvider gone;
        base = gone.baseUrl();
    }
    XtreamClient::Options o;
    o.baseUrl = base;
    o.username = QStringLiteral("u");
    o.password = QStringLiteral("p");
    XtreamClient client(o);
    EXPECT_EQ(runTask(readJson(client, std::nullopt)).kind, "network");
    EXPECT_EQ(runTask(readRows(client, kLive)).kind, "network");
}

TEST(XtreamClient, ProviderMessagesThatRepeatTheLoginNeverPrintIt)
{
    FakeProvider::Options po;
    po.username = QStringLiteral("alice");
    po.password = QStringLiteral("hunter2");
    FakeProvider provider(po);
    XtreamClient::Options o;
    o.baseUrl = provider.baseUrl();
    o.username = po.username;
    o.password = po.password;
    XtreamClient client(o);
    struct Case {
        TestResponse response;
        const char *kind;
    };
    const Case cases[] = {
        {TestResponse::json(200, R"({"user_info":{"auth":0,"message":"Bad login for user alice pass hunter2"}})"),
         "authRejected"},
        {TestResponse::json(403, R"({"message":"hunter2 is not the password of alice"})"), "httpStatus"},
        {TestResponse::html(200, "<html><title>Denied: alice/hunter2</title></html>"), "htmlPage"},
    };
    for (const Case &c : cases) {
        provider.setResponse(kLive, c.response);
        auto rows = client.streamRows(kLive);
        try {
            runTask([&]() -> QCoro::Task<void> {
                QCORO_FOREACH(const Json &row, rows) { (void)row; }
            }());
            ADD_FAILURE() << "no error";
        } catch (const XtreamError &e) {
            EXPECT_EQ(xtreamErrorKindName(e.kind()), QString::fromLatin1(c.kind));
            ASSERT_TRUE(e.message().has_value()) << e.what();
            EXPECT_TRUE(e.message()->contains(QStringLiteral("***"))) << e.what();
            for (const QString &secret : {po.username, po.password}) {
                EXPECT_FALSE(e.message()->contains(secret)) << e.what();
                EXPECT_FALSE(e.describe().contains(secret)) << e.what();
                EXPECT_FALSE(QString::fromUtf8(e.what()).contains(secret));
            }
        }
    }
    EXPECT_EQ(client.masked(QStringLiteral("alice hunter2 x")), QStringLiteral("*** *** x"));
}

TEST(XtreamClient, LogLinesAndErrorTextsCarryNoCredentials)
{
    FakeProvider::Options po;
    po.username = QStringLiteral("visible-user-7");
    po.password = QStringLiteral("hidden-pass-9");
    FakeProvider provider(po);
    QStringList lines;
    XtreamClient::Options o;
    o.baseUrl = provider.baseUrl();
    o.username = po.username;
    o.password = po.password;
    o.log = [&](const QString &line) { lines.append(line); };
    XtreamClient client(o);
    provider.setFault(QStringLiteral("*"), FakeFault::serverError);
    const Outcome out = runTask(readJson(client, std::nullopt));
    EXPECT_EQ(out.kind, "httpStatus");
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines)
        EXPECT_FALSE(line.contains(po.password)) << line.toStdString();
}
