// The HTTP client against the loopback test server: headers, success rule,
// redirects, time limits, certificates, cancellation, streams and logging.

#include "frame/async/delay.h"
#include "frame/http/http_client.h"
#include "frame/http/http_wire_reply.h"
#include "frame/http/xtream_error.h"
#include "frame/log.h"
#include "frame/redact.h"

#include "support/manual_timer_clock.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <thread>

using namespace std::chrono_literals;
using namespace torvel;
using torvel::test::RecordedRequest;
using torvel::test::runTask;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::waitUntil;

namespace {

// A short receive limit, for requests that are never answered.
HttpClientOptions shortReceiveLimit()
{
    HttpClientOptions o;
    o.timeouts.receive = 400ms;
    return o;
}

// Runs the task and returns the HttpError it fails with.
template <typename T>
HttpError failureOf(QCoro::Task<T> task, std::chrono::milliseconds deadline = 20s)
{
    try {
        runTask(std::move(task), deadline);
    } catch (const HttpError &e) {
        return e;
    }
    ADD_FAILURE() << "the request did not fail with an HttpError";
    return HttpError(TransportErrorKind::unknown, "GET", QUrl());
}

template <typename T>
XtreamErrorPtr xtreamFailureOf(QCoro::Task<T> task, bool allowBadCert = false)
{
    try {
        runTask(std::move(task));
    } catch (...) {
        return toXtreamError(std::current_exception(), allowBadCert);
    }
    ADD_FAILURE() << "the request did not fail";
    return XtreamCancelledError::instance();
}

// A success whose body broke: a connection failure that keeps the reply's
// status, wraps the platform error Inner and is a network error, no timeout,
// to the provider taxonomy.
template <typename Inner>
void expectBrokenSuccessBody(const HttpError &e)
{
    EXPECT_EQ(e.kind(), TransportErrorKind::connectionError) << e.describe().toStdString();
    ASSERT_TRUE(e.response().has_value());
    EXPECT_EQ(e.response()->status, 200);
    EXPECT_THROW(std::rethrow_exception(e.inner()), Inner);
    const auto x = toXtreamError(std::make_exception_ptr(e), false);
    EXPECT_EQ(x->kind(), XtreamErrorKind::network);
    EXPECT_FALSE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
}

// `data` compressed with zlib's window bits: 15 + 16 gzip, 15 the zlib
// wrapper, -15 the bare deflate stream.
QByteArray compressed(const QByteArray &data, int windowBits)
{
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

QByteArray gzip(const QByteArray &data) { return compressed(data, 15 + 16); }

// A loopback peer that answers each request with scripted bytes, exactly as
// given (broken framing too), then closes or keeps the connection open.
class ScriptedWirePeer {
public:
    ScriptedWirePeer(QByteArray answer, bool closeAfter) : answer_(std::move(answer)), closeAfter_(closeAfter)
    {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                auto request = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                    *request += socket->readAll();
                    if (!request->contains("\r\n\r\n") || request->isEmpty())
                        return;
                    request->clear();
                    socket->write(answer_);
                    if (closeAfter_)
                        socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/list.m3u").arg(server_.serverPort())); }

private:
    QTcpServer server_;
    QByteArray answer_;
    bool closeAfter_;
};

} // namespace

TEST(HttpClient, SendsTheUserAgentByTheRules)
{
    TestHttpServer server;
    server.route("/ua", TestResponse::text(200, "ok"));
    struct Case {
        std::optional<QString> given;
        QByteArray sentLine;
    } cases[] = {
        {std::nullopt, "User-Agent: Torvel Player/1.0"},
        {QString(), "User-Agent: Torvel Player/1.0"},
        {QStringLiteral("   "), "User-Agent: Torvel Player/1.0"},
        {QStringLiteral("\t \n"), "User-Agent: Torvel Player/1.0"},
        {QStringLiteral("VLC/3.0.18 LibVLC/3.0.18"), "User-Agent: VLC/3.0.18 LibVLC/3.0.18"},
        {QStringLiteral("  Smart TV  "), "User-Agent:   Smart TV  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sentLine.toStdString());
        HttpClientOptions o;
        o.userAgent = c.given;
        auto client = createHttpClient(o);
        runTask(client->get(server.url("/ua")));
        const auto req = server.lastRequest();
        ASSERT_TRUE(req.has_value());
        int userAgentLines = 0;
        for (const QByteArray &line : req->rawHeaderLines)
            if (line.toLower().startsWith("user-agent:")) {
                ++userAgentLines;
                EXPECT_EQ(line, c.sentLine);
            }
        EXPECT_EQ(userAgentLines, 1);
    }
}

TEST(HttpClient, RequestHeadersAndRangesReachTheServer)
{
    torvel::test::TempDir dir;
    QFile f(dir.file("clip.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int i = 0; i < 5000; ++i)
        content.append(char('a' + i % 26));
    f.write(content);
    f.close();
    TestHttpServer server;
    server.route("/clip", TestResponse::file(dir.file("clip.bin")));
    auto client = createHttpClient(false);

    HttpRequest request = HttpRequest::get(server.url("/clip"));
    request.headers = {{"Referer", "http://example.test/"}, {"User-Agent", "Per-Request/2"}};
    request.range = HttpRange{100, 199};
    const HttpResponse partial = runTask(client->send(request));
    EXPECT_EQ(partial.status, 206);
    EXPECT_EQ(partial.body, content.mid(100, 100));
    EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=100-199");
    EXPECT_EQ(server.lastRequest()->header("Referer"), "http://example.test/");
    EXPECT_EQ(server.lastRequest()->header("User-Agent"), "Per-Request/2");

    request.range = HttpRange{4990, std::nullopt};
    EXPECT_EQ(runTask(client->send(request)).body, content.mid(4990));
    EXPECT_EQ(server.lastRequest()->header("Range"), "bytes=4990-");
}

TEST(HttpClient, CountsOnly2xxAnd304AsSuccess)
{
    TestHttpServer server;
    server.routePrefix("/status/", [](const RecordedRequest &r) {
        const int status = r.path.mid(8).toInt();
        TestResponse resp =
            TestResponse::text(status, status == 204 || status == 304 ? "" : "body of " + QByteArray::number(status));
        if (status == 429)
            resp.withHeader("Retry-After", "120");
        return resp;
    });
    auto client = createHttpClient(false);
    for (int status : {200, 201, 204, 206, 299, 304}) {
        SCOPED_TRACE(status);
        const HttpResponse r = runTask(client->get(server.url(QStringLiteral("/status/%1").arg(status))));
        EXPECT_EQ(r.status, status);
    }
    for (int status : {300, 400, 401, 403, 404, 410, 429, 500, 502, 503}) {
        SCOPED_TRACE(status);
        const HttpError e = failureOf(client->get(server.url(QStringLiteral("/status/%1").arg(status))));
        EXPECT_EQ(e.kind(), TransportErrorKind::badResponse);
        ASSERT_TRUE(e.response().has_value());
        EXPECT_EQ(e.response()->status, status);
        EXPECT_EQ(e.response()->body, "body of " + QByteArray::number(status));
    }
    // The status decides the provider error; the body is not consulted.
    const auto limited = xtreamFailureOf(client->get(server.url("/status/429")));
    ASSERT_EQ(limited->kind(), XtreamErrorKind::rateLimited);
    EXPECT_EQ(static_cast<const XtreamRateLimitedError &>(*limited).retryAfter(), std::chrono::milliseconds(120s));
    const auto missing = xtreamFailureOf(client->get(server.url("/status/404")));
    ASSERT_EQ(missing->kind(), XtreamErrorKind::httpStatus);
    EXPECT_EQ(static_cast<const XtreamHttpStatusError &>(*missing).statusCode(), 404);
    EXPECT_FALSE(missing->message().has_value());

    // A request that accepts every status gets the reply.
    HttpRequest any = HttpRequest::get(server.url("/status/404"));
    any.acceptAnyStatus = true;
    const HttpResponse r = runTask(client->send(any));
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.body, "body of 404");
}

TEST(HttpClient, KeepsOnlyTheFirst64KiBOfAFailedReply)
{
    TestHttpServer server;
    server.route("/big-error", TestResponse::text(500, QByteArray(1'000'000, 'e')).inChunks(8192));
    auto client = createHttpClient(false);
    const HttpError e = failureOf(client->get(server.url("/big-error")));
    EXPECT_EQ(e.kind(), TransportErrorKind::badResponse);
    ASSERT_TRUE(e.response().has_value());
    EXPECT_EQ(e.response()->status, 500);
    EXPECT_EQ(e.response()->body, QByteArray(65536, 'e'));
}

TEST(HttpClient, FollowsFiveRedirectsAndRefusesTheSixth)
{
    TestHttpServer server;
    server.routePrefix("/hop/", [&server](const RecordedRequest &r) {
        const int left = r.path.mid(5).toInt();
        if (left == 0)
            return TestResponse::text(200, "arrived");
        return TestResponse::redirect(left % 2 ? 302 : 301,
                                      server.urlText(QStringLiteral("/hop/%1").arg(left - 1)).toUtf8());
    });
    auto client = createHttpClient(false);

    const HttpResponse five = runTask(client->get(server.url("/hop/5")));
    EXPECT_EQ(five.status, 200);
    EXPECT_EQ(five.body, "arrived");
    EXPECT_EQ(five.url, server.url("/hop/0"));
    EXPECT_EQ(server.requestCount(), 6);

    server.clearRequests();
    const HttpError six = failureOf(client->get(server.url("/hop/6")));
    EXPECT_EQ(six.kind(), TransportErrorKind::badResponse);
    ASSERT_TRUE(six.response().has_value());
    EXPECT_EQ(six.response()->status, 302); // the reply of /hop/1
    EXPECT_EQ(server.requestCount("/hop/0"), 0);
    EXPECT_EQ(server.requestCount(), 6);
}

TEST(HttpClient, RedirectsResolveRelativeTargetsAndTurnPostIntoGetFor303)
{
    TestHttpServer server;
    server.route("/form", TestResponse::redirect(303, "done?x=1"));
    server.route("/keep", TestResponse::redirect(307, "/form-again"));
    server.route("/done", [](const RecordedRequest &r) { return TestResponse::text(200, r.method + " " + r.body); });
    server.route("/form-again",
                 [](const RecordedRequest &r) { return TestResponse::text(200, r.method + " " + r.body); });
    auto client = createHttpClient(false);
    HttpRequest post;
    post.method = "POST";
    post.url = server.url("/form");
    post.body = "a=1";
    const HttpResponse seeOther = runTask(client->send(post));
    EXPECT_EQ(seeOther.body, "GET ");
    EXPECT_EQ(seeOther.url, server.url("/done?x=1"));
    post.url = server.url("/keep");
    EXPECT_EQ(runTask(client->send(post)).body, "POST a=1");
}

TEST(HttpClient, AClientThatFollowsNoRedirectsHandsThemToRequestsThatTakeEveryStatus)
{
    TestHttpServer server;
    server.route("/go", TestResponse::redirect(302, "/landing"));
    server.route("/landing", TestResponse::text(200, "landed"));
    HttpClientOptions options;
    options.maxRedirects = 0;
    auto client = createHttpClient(std::move(options));
    HttpRequest request = HttpRequest::get(server.url("/go"));
    request.acceptAnyStatus = true;
    const HttpResponse reply = runTask(client->send(request));
    EXPECT_EQ(reply.status, 302);
    EXPECT_EQ(reply.header("Location"), QByteArray("/landing"));
    EXPECT_EQ(failureOf(client->get(server.url("/go"))).kind(), TransportErrorKind::badResponse);
    EXPECT_EQ(server.requestCount("/landing"), 0);
}

TEST(HttpClient, NeverRedirectsFromHttpsToHttp)
{
    TestHttpServer plain;
    plain.route("/landing", TestResponse::text(200, "insecure"));
    TestHttpServer secure({.tls = true});
    secure.route("/go", TestResponse::redirect(302, plain.urlText("/landing").toUtf8()));
    auto client = createHttpClient(true);
    const HttpError e = failureOf(client->get(secure.url("/go")));
    EXPECT_EQ(e.kind(), TransportErrorKind::badResponse);
    EXPECT_EQ(plain.requestCount(), 0);
}

TEST(HttpClient, EachTimeLimitHasItsOwnKind)
{
    TestHttpServer silentTls({.tls = true, .silent = true});
    TestHttpServer server;
    server.stallRequestBodies("/upload");
    server.route("/hang", TestResponse::hang());
    server.route("/stalls-mid-body", [](const RecordedRequest &) {
        TestResponse r = TestResponse::text(200, QByteArray(20000, 'y'));
        r.chunkSize = 10000;
        r.chunkDelay = 60s; // the second piece never comes within the test
        return r;
    });
    // A head that stops midway, well within its size limits.
    ScriptedWirePeer stalledHead("HTTP/1.1 200 OK\r\nContent-Type: text/pl", false);

    // Only the limit under test is short, so that a slow machine cannot
    // trip another one first.
    auto only = [](TransportErrorKind kind) {
        HttpClientOptions o;
        o.timeouts.connect = kind == TransportErrorKind::connectionTimeout ? 400ms : 20s;
        o.timeouts.send = kind == TransportErrorKind::sendTimeout ? 400ms : 20s;
        o.timeouts.receive = kind == TransportErrorKind::receiveTimeout ? 400ms : 20s;
        return o;
    };
    struct Case {
        const char *name;
        HttpRequest request;
        TransportErrorKind kind;
    };
    HttpRequest upload;
    upload.method = "POST";
    upload.url = server.url("/upload");
    upload.body = QByteArray(64 * 1024 * 1024, 'u');
    const Case cases[] = {
        {"tls handshake never answered", HttpRequest::get(silentTls.url("/")), TransportErrorKind::connectionTimeout},
        {"upload never read", upload, TransportErrorKind::sendTimeout},
        {"reply never sent", HttpRequest::get(server.url("/hang")), TransportErrorKind::receiveTimeout},
        {"body stalls midway", HttpRequest::get(server.url("/stalls-mid-body")), TransportErrorKind::receiveTimeout},
        {"head stops midway", HttpRequest::get(stalledHead.url()), TransportErrorKind::receiveTimeout},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto client = createHttpClient(only(c.kind));
        try {
            runTask(client->send(c.request), 60s);
            ADD_FAILURE() << "no failure";
        } catch (const HttpError &e) {
            EXPECT_EQ(transportErrorKindName(e.kind()), transportErrorKindName(c.kind)) << e.what();
            const auto x = toXtreamError(std::current_exception(), false);
            ASSERT_EQ(x->kind(), XtreamErrorKind::network);
            EXPECT_TRUE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
            EXPECT_EQ(x->message(), transportErrorKindName(c.kind));
        }
    }
}

TEST(HttpClient, TimeLimitsAreIdleLimitsNotTotals)
{
    TestHttpServer server;
    TestHttpServer secure({.tls = true});
    // Headers come well after the connect limit; the whole reply takes longer
    // than the receive limit, but it never pauses for long.
    const QByteArray body(80 * 1024, 'z');
    const TestResponse slow = TestResponse::text(200, body).withDelay(2000ms).inChunks(1024, 25ms);
    server.route("/slow", slow);
    secure.route("/slow", slow);
    HttpClientOptions o;
    o.allowBadCert = true;
    o.timeouts.connect = 1000ms;
    o.timeouts.send = 1000ms;
    o.timeouts.receive = 3000ms;
    auto client = createHttpClient(o);
    EXPECT_EQ(runTask(client->get(server.url("/slow"))).body, body);
    EXPECT_EQ(runTask(client->get(secure.url("/slow"))).body, body);
}

TEST(HttpClient, SelfSignedCertificateIsRefusedUnlessAllowed)
{
    TestHttpServer server({.tls = true});
    server.route("/secure", TestResponse::text(200, "hello over tls"));

    auto strict = createHttpClient(false);
    const HttpError e = failureOf(strict->get(server.url("/secure")));
    EXPECT_EQ(e.kind(), TransportErrorKind::badCertificate);
    EXPECT_EQ(server.requestCount(), 0);
    const auto x = xtreamFailureOf(strict->get(server.url("/secure")), false);
    EXPECT_EQ(x->kind(), XtreamErrorKind::tls);
    EXPECT_EQ(x->hint(), XtreamHint::allowInvalidCertificate);
    EXPECT_EQ(x->message(), QStringLiteral("bad certificate"));

    auto lenient = createHttpClient(true);
    EXPECT_EQ(runTask(lenient->get(server.url("/secure"))).body, "hello over tls");

    // A client that trusts the certificate as a root needs no leniency.
    HttpClientOptions trusting;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.certificate());
    trusting.tlsConfiguration = conf;
    EXPECT_EQ(runTask(createHttpClient(trusting)->get(server.url("/secure"))).body, "hello over tls");
    EXPECT_EQ(server.requestCount(), 2);

    // Streams read their own connection: the same rules.
    auto streamed = [&](HttpClient &client) -> QCoro::Task<QByteArray> {
        auto stream = co_await client.stream(HttpRequest::get(server.url("/secure")));
        co_return co_await stream->readAll();
    };
    EXPECT_EQ(failureOf(streamed(*strict)).kind(), TransportErrorKind::badCertificate);
    const auto streamX = xtreamFailureOf(streamed(*strict), false);
    EXPECT_EQ(streamX->kind(), XtreamErrorKind::tls);
    EXPECT_EQ(streamX->hint(), XtreamHint::allowInvalidCertificate);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_EQ(runTask(streamed(*lenient)), "hello over tls");
    EXPECT_EQ(runTask(streamed(*createHttpClient(trusting))), "hello over tls");
    EXPECT_EQ(server.requestCount(), 4);
}

TEST(HttpClient, CancelTokenEndsTheRequestAndItsConnection)
{
    TestHttpServer server;
    server.route("/hang", TestResponse::hang());
    auto client = createHttpClient(false);

    CancelToken token;
    HttpRequest request = HttpRequest::get(server.url("/hang"));
    request.cancel = token;
    auto task = client->send(request);
    ASSERT_TRUE(server.waitForRequests("/hang"));
    token.cancel(QStringLiteral("user left"));
    const HttpError e = failureOf(std::move(task));
    EXPECT_EQ(e.kind(), TransportErrorKind::cancel);
    EXPECT_EQ(e.message(), QStringLiteral("user left"));
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));

    // Already cancelled: nothing is sent.
    const auto x = xtreamFailureOf(client->send(request));
    EXPECT_EQ(x, XtreamCancelledError::instance());
    EXPECT_EQ(server.requestCount(), 1);
}

TEST(HttpClient, CancelFromAnotherThreadIsSafe)
{
    TestHttpServer server;
    server.route("/hang", TestResponse::hang());
    auto client = createHttpClient(false);
    CancelToken token;
    HttpRequest request = HttpRequest::get(server.url("/hang"));
    request.cancel = token;
    auto task = client->send(request);
    ASSERT_TRUE(server.waitForRequests("/hang"));
    std::thread other([token] { token.cancel(QStringLiteral("from worker")); });
    other.join();
    EXPECT_EQ(failureOf(std::move(task)).kind(), TransportErrorKind::cancel);
}

TEST(HttpClient, ForcedCloseAbortsRequestsInFlight)
{
    TestHttpServer server;
    server.route("/hang", TestResponse::hang());
    server.route("/ok", TestResponse::text(200, "fine"));
    auto client = createHttpClient(false);
    auto first = client->get(server.url("/hang"));
    auto second = client->get(server.url("/hang"));
    ASSERT_TRUE(server.waitForRequests("/hang", 2));
    client->close();
    for (auto *task : {&first, &second}) {
        const HttpError e = failureOf(std::move(*task));
        EXPECT_EQ(e.kind(), TransportErrorKind::cancel);
        EXPECT_EQ(e.message(), QStringLiteral("client closed"));
    }
    EXPECT_EQ(failureOf(client->get(server.url("/ok"))).kind(), TransportErrorKind::cancel);
    EXPECT_EQ(server.requestCount("/ok"), 0);
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
}

TEST(HttpClient, StreamsBodiesPieceByPiece)
{
    TestHttpServer server;
    QByteArray body;
    for (int i = 0; i < 3'000'000; ++i)
        body.append(char(i % 253));
    server.route("/big", TestResponse::text(200, body).withChunkedEncoding().inChunks(65536));
    TestResponse endless = TestResponse::text(200, {}).inChunks(16384, 1ms);
    endless.endless = true;
    server.route("/live", endless);
    auto client = createHttpClient(false);

    auto readAll = [&]() -> QCoro::Task<std::pair<QByteArray, int>> {
        auto stream = co_await client->stream(HttpRequest::get(server.url("/big")));
        QByteArray got;
        int pieces = 0;
        while (auto piece = co_await stream->next()) {
            got += *piece;
            ++pieces;
        }
        co_return std::pair{got, pieces};
    };
    const auto [got, pieces] = runTask(readAll());
    EXPECT_EQ(got, body);
    EXPECT_GT(pieces, 1);

    // Dropping a stream of an endless body closes its connection.
    auto dropEarly = [&]() -> QCoro::Task<qsizetype> {
        auto stream = co_await client->stream(HttpRequest::get(server.url("/live")));
        EXPECT_EQ(stream->status(), 200);
        EXPECT_EQ(stream->header("transfer-encoding"), QByteArray("chunked"));
        auto piece = co_await stream->next();
        co_return piece ? piece->size() : 0;
    };
    EXPECT_GT(runTask(dropEarly()), 0);
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));

    // A failed status fails before any body is handed out.
    server.route("/gone", TestResponse::text(410, "gone"));
    EXPECT_EQ(failureOf(client->stream(HttpRequest::get(server.url("/gone")))).kind(), TransportErrorKind::badResponse);
}

TEST(HttpClient, StreamCancelledMidBodyFailsTheNextRead)
{
    TestHttpServer server;
    TestResponse endless = TestResponse::text(200, {}).inChunks(16384, 1ms);
    endless.endless = true;
    server.route("/live", endless);
    auto client = createHttpClient(false);
    CancelToken token;
    auto run = [&]() -> QCoro::Task<void> {
        HttpRequest request = HttpRequest::get(server.url("/live"));
        request.cancel = token;
        auto stream = co_await client->stream(request);
        co_await stream->next();
        token.cancel(QStringLiteral("enough"));
        while (co_await stream->next()) {}
    };
    EXPECT_EQ(failureOf(run()).kind(), TransportErrorKind::cancel);
}

TEST(HttpClient, CutShortBodiesAndRefusedConnectionsFail)
{
    TestHttpServer server;
    server.route("/cut", TestResponse::text(200, QByteArray(10000, 'c')).truncatedAfter(5000));
    auto client = createHttpClient(false);
    const auto cut = xtreamFailureOf(client->get(server.url("/cut")));
    EXPECT_EQ(cut->kind(), XtreamErrorKind::network);

    quint16 freePort = 0;
    {
        TestHttpServer gone;
        freePort = gone.port();
    }
    const HttpError refused = failureOf(client->get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(freePort))));
    EXPECT_EQ(refused.kind(), TransportErrorKind::connectionError);
    const auto x = toXtreamError(std::make_exception_ptr(refused), false);
    EXPECT_EQ(x->kind(), XtreamErrorKind::network);
    EXPECT_FALSE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
    EXPECT_TRUE(x->message().has_value() && !x->message()->isEmpty());
}

// A server that announces a length, sends less and closes: every read of
// the body fails like a reset connection, and a stream first hands out what
// reached it. Bodies under a content coding (the announced length is the
// coded size) and replies that announce a body they do not carry succeed.
// QtNetwork ends such replies as complete only now and then: run it often.
TEST(HttpClient, ABodyEndingShortOfItsLengthFailsEveryRead)
{
    struct Case {
        const char *name;
        qsizetype length;
        qsizetype sent;
        qsizetype chunk;
        std::chrono::milliseconds pause;
        std::chrono::milliseconds readerPause; // the stream reader is busy after each piece
    };
    const Case cases[] = {
        {"half in one piece", 10000, 5000, 0, 0ms, 0ms},
        {"one byte short", 10000, 9999, 0, 0ms, 0ms},
        {"no body byte", 10000, 0, 0, 0ms, 0ms},
        {"paced pieces", 40000, 36000, 4096, 2ms, 0ms},
        {"more than the stream buffer", 3 * 1024 * 1024, 2 * 1024 * 1024 + 77, 65536, 0ms, 0ms},
        {"a slow stream reader", 3 * 1024 * 1024, 2 * 1024 * 1024 + 77, 65536, 0ms, 5ms},
    };
    TestHttpServer server;
    auto client = createHttpClient(false);
    // Each case several times over: QtNetwork's wrong ends depend on timing.
    for (int round = 0; round < 4; ++round) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(round);
            QByteArray body(c.length, Qt::Uninitialized);
            for (qsizetype i = 0; i < body.size(); ++i)
                body[i] = char('a' + i % 26);
            server.route("/list.m3u", TestResponse::text(200, body).inChunks(c.chunk, c.pause).truncatedAfter(c.sent));

            expectBrokenSuccessBody<SocketError>(failureOf(client->get(server.url("/list.m3u"))));

            QByteArray got;
            auto streamed = [&]() -> QCoro::Task<void> {
                auto stream = co_await client->stream(HttpRequest::get(server.url("/list.m3u")));
                while (auto piece = co_await stream->next()) {
                    got += *piece;
                    if (c.readerPause.count() > 0)
                        co_await delayFor(c.readerPause);
                }
            };
            expectBrokenSuccessBody<SocketError>(failureOf(streamed()));
            // A stream reads its own connection: every byte sent is handed out.
            EXPECT_EQ(got.size(), c.sent);
            EXPECT_TRUE(got == body.left(got.size()));

            auto readAll = [&]() -> QCoro::Task<QByteArray> {
                auto stream = co_await client->stream(HttpRequest::get(server.url("/list.m3u")));
                co_return co_await stream->readAll();
            };
            EXPECT_EQ(failureOf(readAll()).kind(), TransportErrorKind::connectionError);
        }
    }

    // Random bytes grow when compressed: the decoded body is shorter than
    // the announced (compressed) length, and complete.
    QByteArray random(200000, Qt::Uninitialized);
    quint32 seed = 12345;
    for (char &b : random) {
        seed = seed * 1664525u + 1013904223u;
        b = char(seed >> 24);
    }
    const QByteArray packed = gzip(random);
    ASSERT_GT(packed.size(), random.size());
    server.route("/packed", TestResponse::text(200, packed).withHeader("Content-Encoding", "gzip").inChunks(8192));
    EXPECT_TRUE(runTask(client->get(server.url("/packed"))).body == random);
    auto readPacked = [&]() -> QCoro::Task<QByteArray> {
        auto stream = co_await client->stream(HttpRequest::get(server.url("/packed")));
        co_return co_await stream->readAll();
    };
    EXPECT_TRUE(runTask(readPacked()) == random);

    // A HEAD reply announces the length of a body it does not carry.
    server.route("/head", TestResponse::text(200, QByteArray(5000, 'h')));
    HttpRequest head = HttpRequest::get(server.url("/head"));
    head.method = "HEAD";
    const HttpResponse headReply = runTask(client->send(head));
    EXPECT_EQ(headReply.header("content-length"), QByteArray("5000"));
    EXPECT_TRUE(headReply.body.isEmpty());
}

TEST(HttpClient, DecompressesGzipReplies)
{
    TestHttpServer server;
    const QByteArray plain = QByteArray("#EXTM3U\n").repeated(2000);
    server.route("/list.m3u", TestResponse::text(200, gzip(plain)).withHeader("Content-Encoding", "gzip"));
    auto client = createHttpClient(false);
    EXPECT_EQ(runTask(client->get(server.url("/list.m3u"))).body, plain);
    EXPECT_TRUE(server.lastRequest()->header("Accept-Encoding").contains("gzip"));
}

TEST(HttpClient, ASuccessWhoseBodyDoesNotDecompressIsAProtocolFailure)
{
    TestHttpServer server;
    const QByteArray corrupt = QByteArray("\x1f\x8b\x08\x00") + QByteArray(4000, '\x5a');
    server.route("/corrupt", TestResponse::text(200, corrupt).withHeader("Content-Encoding", "gzip"));
    server.route("/garbage", TestResponse::text(200, "not compressed at all").withHeader("Content-Encoding", "gzip"));
    server.route("/missing", TestResponse::text(404, corrupt).withHeader("Content-Encoding", "gzip"));
    auto client = createHttpClient(false);
    for (const char *path : {"/corrupt", "/garbage"}) {
        SCOPED_TRACE(path);
        expectBrokenSuccessBody<HttpProtocolError>(failureOf(client->get(server.url(QString::fromLatin1(path)))));
        auto readAll = [&]() -> QCoro::Task<QByteArray> {
            auto stream = co_await client->stream(HttpRequest::get(server.url(QString::fromLatin1(path))));
            co_return co_await stream->readAll();
        };
        EXPECT_EQ(failureOf(readAll()).kind(), TransportErrorKind::connectionError);
    }
    // A failed status stays a status failure.
    EXPECT_EQ(failureOf(client->get(server.url("/missing"))).kind(), TransportErrorKind::badResponse);
}

TEST(HttpClient, ACompressedBodyThatFailsMidwayFailsPromptlyInsteadOfHanging)
{
    TestHttpServer server;
    server.route("/bomb", TestResponse::text(200, gzip(QByteArray(48 * 1024 * 1024, '\0')))
                              .withHeader("Content-Encoding", "gzip")
                              .inChunks(16384));
    // Megabytes of good rows, then damage: QtNetwork reports the error while
    // the decoded rows before it still fill the read buffer, and never
    // finishes such a reply by itself.
    QByteArray rows;
    QRandomGenerator ids(7);
    while (rows.size() < 64 * 1024 * 1024)
        rows += "{\"stream_id\":" + QByteArray::number(ids.generate()) + ",\"name\":\"channel\"},\n";
    QByteArray damaged = gzip(rows);
    for (qsizetype i = damaged.size() / 3; i < damaged.size() / 3 + 4096; ++i)
        damaged[i] = char(i * 31);
    server.route("/damaged", TestResponse::text(200, damaged).withHeader("Content-Encoding", "gzip"));
    server.route("/damaged-chunked",
                 TestResponse::text(200, damaged).withHeader("Content-Encoding", "gzip").withChunkedEncoding());
    // The receive limit is long: the failure must come from the decompression.
    HttpClientOptions options;
    options.timeouts.receive = 30s;
    auto client = createHttpClient(options);
    for (const char *path : {"/bomb", "/damaged", "/damaged-chunked"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(QString::fromLatin1(path));
        const HttpError whole = failureOf(client->get(url));
        EXPECT_EQ(whole.kind(), TransportErrorKind::connectionError) << whole.describe().toStdString();
        auto streamed = [&]() -> QCoro::Task<qsizetype> {
            auto stream = co_await client->stream(HttpRequest::get(url));
            qsizetype got = 0;
            while (auto piece = co_await stream->next())
                got += piece->size();
            co_return got;
        };
        const HttpError stream = failureOf(streamed());
        EXPECT_EQ(stream.kind(), TransportErrorKind::connectionError) << stream.describe().toStdString();
        EXPECT_EQ(toXtreamError(std::make_exception_ptr(stream), false)->kind(), XtreamErrorKind::network);
    }
}

// QtNetwork takes a compressed body cut inside complete framing (its
// Content-Length met, or a final chunk) for a complete one; the client sees
// the end of the compressed stream itself. Whole bodies and streams alike.
TEST(HttpClient, ACompressedBodyThatDoesNotReachItsEndIsAProtocolFailure)
{
    QByteArray plain;
    for (int i = 0; plain.size() < 400000; ++i)
        plain += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://h/live/" +
                 QByteArray::number(i) + ".ts\n";
    const QByteArray packed = gzip(plain);
    ASSERT_GT(packed.size(), 1000);
    QByteArray badTrailer = packed;
    badTrailer[badTrailer.size() - 6] = char(badTrailer[badTrailer.size() - 6] ^ 0x55); // its checksum
    QByteArray badLength = packed;
    badLength[badLength.size() - 2] = char(badLength[badLength.size() - 2] ^ 0x01); // its length
    struct Case {
        std::string name;
        QByteArray body;
    };
    std::vector<Case> cases;
    for (const int percent : {10, 50, 99})
        cases.push_back({"cut at " + std::to_string(percent) + " %", packed.left(packed.size() * percent / 100)});
    cases.push_back({"trailer cut", packed.left(packed.size() - 3)});
    cases.push_back({"checksum does not match", badTrailer});
    cases.push_back({"length does not match", badLength});
    cases.push_back({"bytes after the end", packed + "<html>trailing</html>"});

    TestHttpServer server;
    auto client = createHttpClient(false);
    for (const bool chunked : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name + (chunked ? ", chunked" : ", with Content-Length"));
            TestResponse response =
                TestResponse::text(200, c.body).withHeader("Content-Encoding", "gzip").inChunks(16384);
            if (chunked)
                response.withChunkedEncoding();
            server.route("/list.m3u", response);
            const QUrl url = server.url("/list.m3u");
            expectBrokenSuccessBody<HttpProtocolError>(failureOf(client->get(url)));

            QByteArray got;
            auto streamed = [&]() -> QCoro::Task<void> {
                auto stream = co_await client->stream(HttpRequest::get(url));
                while (auto piece = co_await stream->next())
                    got += *piece;
            };
            expectBrokenSuccessBody<HttpProtocolError>(failureOf(streamed()));
            // What decoded before the fault was handed out, and nothing else.
            EXPECT_TRUE(plain.startsWith(got));
        }
        // The whole stream still reads, as one body or as a stream.
        SCOPED_TRACE(chunked ? "whole, chunked" : "whole, with Content-Length");
        TestResponse whole = TestResponse::text(200, packed).withHeader("Content-Encoding", "gzip").inChunks(16384);
        if (chunked)
            whole.withChunkedEncoding();
        server.route("/list.m3u", whole);
        EXPECT_TRUE(runTask(client->get(server.url("/list.m3u"))).body == plain);
        auto readAll = [&]() -> QCoro::Task<QByteArray> {
            auto stream = co_await client->stream(HttpRequest::get(server.url("/list.m3u")));
            co_return co_await stream->readAll();
        };
        EXPECT_TRUE(runTask(readAll()) == plain);
    }
}

// The codings a client that announces "gzip, deflate" gets back: gzip in
// several members, deflate with and without its zlib wrapper.
TEST(HttpClient, DecodesEveryAnnouncedCoding)
{
    const QByteArray plain = QByteArray("#EXTINF:-1,Channel\nhttp://h/1.ts\n").repeated(5000);
    const qsizetype half = plain.size() / 2;
    const struct {
        const char *name;
        const char *coding;
        QByteArray body;
        QByteArray plain;
    } cases[] = {
        {"gzip in two members", "gzip", gzip(plain.left(half)) + gzip(plain.mid(half)), plain},
        {"deflate with its zlib wrapper", "deflate", compressed(plain, MAX_WBITS), plain},
        {"bare deflate", "deflate", compressed(plain, -MAX_WBITS), plain},
        {"x-gzip", "x-gzip", gzip(plain), plain},
        {"unknown coding handed out as sent", "br", QByteArray("\x0b\x02\x80opaque"), "\x0b\x02\x80opaque"},
    };
    TestHttpServer server;
    auto client = createHttpClient(false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.route("/list", TestResponse::text(200, c.body).withHeader("Content-Encoding", c.coding).inChunks(4096));
        EXPECT_TRUE(runTask(client->get(server.url("/list"))).body == c.plain);
        auto readAll = [&]() -> QCoro::Task<QByteArray> {
            auto stream = co_await client->stream(HttpRequest::get(server.url("/list")));
            co_return co_await stream->readAll();
        };
        EXPECT_TRUE(runTask(readAll()) == c.plain);
    }
    // A failed status's compressed body still gives the failure its message.
    server.route("/refused", TestResponse::html(403, gzip("<html><title>Access denied</title></html>"))
                                 .withHeader("Content-Encoding", "gzip"));
    const HttpError refused = failureOf(client->get(server.url("/refused")));
    ASSERT_TRUE(refused.response().has_value());
    EXPECT_EQ(refused.response()->body, QByteArray("<html><title>Access denied</title></html>"));
}

TEST(HttpClient, AStatusWhoseHeadersWereDroppedIsABadResponse)
{
    TestHttpServer server;
    auto manyHeaders = [](TestResponse r, int count) {
        for (int i = 0; i < count; ++i)
            r.withHeader("X-Filler-" + QByteArray::number(i), "x");
        return r;
    };
    server.route("/many", manyHeaders(TestResponse::text(200, "ok"), 150));
    server.route("/limited", manyHeaders(TestResponse::text(429, "slow down").withHeader("Retry-After", "30"), 150));
    server.route("/long", TestResponse::redirect(302, "/many").withHeader("X-Long", QByteArray(200000, 'l')));
    // Without its framing headers the body would be read until the server
    // closes, which this one never does: the head alone must decide.
    TestResponse endless = manyHeaders(TestResponse::text(200, {}), 150);
    endless.endless = true;
    server.route("/endless", endless.inChunks(65536, 1ms));
    server.route("/fine", manyHeaders(TestResponse::text(200, "ok"), 60));
    auto client = createHttpClient(false);
    const std::pair<const char *, int> cases[] = {{"/many", 200}, {"/limited", 429}, {"/long", 302}, {"/endless", 200}};
    for (const auto &[path, status] : cases) {
        SCOPED_TRACE(path);
        const HttpError e = failureOf(client->get(server.url(QString::fromLatin1(path))));
        EXPECT_EQ(e.kind(), TransportErrorKind::badResponse) << e.describe().toStdString();
        ASSERT_TRUE(e.response().has_value());
        EXPECT_EQ(e.response()->status, status);
        HttpRequest any = HttpRequest::get(server.url(QString::fromLatin1(path)));
        any.acceptAnyStatus = true;
        EXPECT_EQ(failureOf(client->stream(any)).kind(), TransportErrorKind::badResponse);
    }
    EXPECT_EQ(server.requestCount("/many"), 2); // the redirect was not followed
    const HttpResponse fine = runTask(client->get(server.url("/fine")));
    EXPECT_EQ(fine.body, "ok");
    EXPECT_EQ(fine.header("X-Filler-59"), QByteArray("x"));
}

TEST(HttpClient, HandsReplyDatesToTheServerClockOnlyWhenCertificatesAreChecked)
{
    TestHttpServer server;
    const QDateTime serverNow = QDateTime::currentDateTimeUtc().addSecs(3600);
    const QByteArray date =
        QLocale::c().toString(serverNow, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'")).toLatin1();
    server.route("/dated", TestResponse::text(200, "x").withHeader("Date", date));
    for (bool allowBadCert : {false, true}) {
        SCOPED_TRACE(allowBadCert);
        auto clock = std::make_shared<ServerClock>();
        HttpClientOptions o;
        o.allowBadCert = allowBadCert;
        o.serverClock = clock;
        runTask(createHttpClient(o)->get(server.url("/dated")));
        const auto offset = clock->offset(QStringLiteral("127.0.0.1"));
        if (allowBadCert) {
            EXPECT_FALSE(offset.has_value());
        } else {
            ASSERT_TRUE(offset.has_value());
            EXPECT_NEAR(double(offset->count()), 3600e3, 120e3);
        }
    }
}

TEST(HttpClient, LogLinesReportRequestsRepliesAndFailuresWithoutSecrets)
{
    TestHttpServer server;
    server.route("/player_api.php", TestResponse::json(200, "{}"));
    server.route("/hang", TestResponse::hang());
    QStringList lines;
    HttpClientOptions o = shortReceiveLimit();
    o.logSink = [&lines](const QString &line) { lines << line; };
    auto client = createHttpClient(o);

    const QString secretQuery = QStringLiteral("/player_api.php?username=alice&password=hunter2");
    runTask(client->get(server.url(secretQuery)));
    failureOf(client->get(server.url("/hang?token=tok123")));

    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("GET http://127.0.0.1:"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("200 http://127.0.0.1:"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("GET http://127.0.0.1:"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ERR receiveTimeout http://127.0.0.1:"))) << lines[3].toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(QStringLiteral("hunter2"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("alice"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("tok123"))) << line.toStdString();
    }
    // The server itself did get the real values.
    EXPECT_EQ(server.requests().first().query.queryItemValue("password"), "hunter2");
}

TEST(HttpClient, LogLinesThroughTheApplicationLogCarryNoSecret)
{
    TestHttpServer server;
    server.route("/live/alice/hunter2/1001.ts", TestResponse::text(200, "ts"));
    server.route("/missing", TestResponse::text(404, "no"));
    torvel::ScopedLogCapture capture;
    HttpClientOptions o;
    o.logSink = [](const QString &line) { torvel::logLine(line); };
    auto client = createHttpClient(o);

    QUrl withUser = server.url("/live/alice/hunter2/1001.ts");
    withUser.setUserInfo(QStringLiteral("bob:s3cret"));
    HttpRequest request = HttpRequest::get(withUser);
    request.headers = {{"Authorization", "Bearer tok-abc"}};
    runTask(client->send(request));
    failureOf(client->get(server.url("/missing?password=hunter2&token=tok-xyz")));

    const QStringList lines = capture.lines();
    ASSERT_EQ(lines.size(), 4) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("ERR badResponse "))) << lines[3].toStdString();
    for (const QString &line : lines)
        for (const char *secret : {"hunter2", "s3cret", "tok-abc", "tok-xyz", "alice"})
            EXPECT_FALSE(line.contains(QLatin1String(secret))) << line.toStdString();
}

TEST(HttpClient, ClosesKeptAliveConnectionsAfterTheirIdleTime)
{
    TestHttpServer server;
    server.route("/a", TestResponse::text(200, "a"));
    HttpClientOptions o;
    o.timeouts.keepAliveIdle = 1s;
    auto client = createHttpClient(o);
    runTask(client->get(server.url("/a")));
    runTask(client->get(server.url("/a")));
    EXPECT_EQ(server.connectionsAccepted(), 1); // kept alive between the two
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }, 15s));
}

TEST(HttpClient, ASlowStreamReaderIsNoReceiveTimeout)
{
    TestHttpServer server;
    const QByteArray body(6 * 1024 * 1024, 's');
    server.route("/guide.xml", TestResponse::text(200, body).inChunks(64 * 1024));
    auto client = createHttpClient(shortReceiveLimit());
    auto run = [&]() -> QCoro::Task<QByteArray> {
        auto stream = co_await client->stream(HttpRequest::get(server.url("/guide.xml")));
        QByteArray got = (co_await stream->next()).value_or(QByteArray());
        // The reader is busy for longer than the receive limit.
        co_await delayFor(1500ms);
        got += co_await stream->readAll();
        co_return got;
    };
    EXPECT_EQ(runTask(run()), body);
}

TEST(HttpClient, WholeBodiesStopAtTheirLimitWithATypedError)
{
    TestHttpServer server;
    TestResponse endless = TestResponse::text(200, {}).inChunks(65536);
    endless.endless = true;
    server.route("/endless", endless);
    server.route("/announced", TestResponse::text(200, QByteArray(3 * 1024 * 1024, 'a')));
    server.route(
        "/bomb",
        TestResponse::text(200, gzip(QByteArray(8 * 1024 * 1024, '\0'))).withHeader("Content-Encoding", "gzip"));
    server.route("/fits", TestResponse::text(200, QByteArray(1024 * 1024, 'f')));
    EXPECT_EQ(HttpRequest().maxBodyBytes, kDefaultMaxBodyBytes);
    auto client = createHttpClient(false);
    const qint64 limit = 1024 * 1024;
    for (const char *path : {"/endless", "/announced", "/bomb"}) {
        SCOPED_TRACE(path);
        HttpRequest request = HttpRequest::get(server.url(QString::fromLatin1(path)));
        request.maxBodyBytes = limit;
        try {
            runTask(client->send(request));
            ADD_FAILURE() << "no error";
        } catch (const HttpBodyTooLargeError &e) {
            EXPECT_EQ(e.limit(), limit);
            EXPECT_EQ(e.kind(), TransportErrorKind::unknown);
            ASSERT_TRUE(e.response().has_value());
            EXPECT_EQ(e.response()->status, 200);
            const auto x = toXtreamError(std::make_exception_ptr(e), false);
            EXPECT_EQ(x->kind(), XtreamErrorKind::network);
            EXPECT_EQ(x->message(), QStringLiteral("body larger than 1048576 bytes"));
        }
        // A stream read whole has its own limit.
        auto readAll = [&]() -> QCoro::Task<QByteArray> {
            auto stream = co_await client->stream(HttpRequest::get(server.url(QString::fromLatin1(path))));
            co_return co_await stream->readAll(limit);
        };
        EXPECT_THROW(runTask(readAll()), HttpBodyTooLargeError);
    }
    HttpRequest fits = HttpRequest::get(server.url("/fits"));
    fits.maxBodyBytes = limit;
    EXPECT_EQ(runTask(client->send(fits)).body.size(), limit);
}

namespace {

// Two origins, each answering at "/land": the first one's "/away" sends on to
// the other, its "/home" (a relative target) and "/home-absolute" stay on it.
struct TwoOrigins {
    TestHttpServer other;
    TestHttpServer server;
    TwoOrigins()
    {
        other.route("/land", TestResponse::text(200, "landed"));
        server.route("/land", TestResponse::text(200, "landed"));
        server.route("/away", TestResponse::redirect(302, other.urlText("/land").toUtf8()));
        server.route("/home", TestResponse::redirect(307, "/land"));
        server.route("/home-absolute", TestResponse::redirect(301, server.urlText("/land").toUtf8()));
    }
};

} // namespace

TEST(HttpClient, RedirectsToAnotherOriginDropTheCredentials)
{
    TwoOrigins origins;
    TestHttpServer &other = origins.other;
    TestHttpServer &server = origins.server;
    auto client = createHttpClient(false);
    const QByteArray credentials[] = {"Authorization", "Cookie", "X-Backup-Password", "x-torvel-sid"};
    auto requestTo = [&](const char *path) {
        HttpRequest request = HttpRequest::get(server.url(QString::fromLatin1(path)));
        request.url.setUserInfo(QStringLiteral("alice:hunter2"));
        for (const QByteArray &name : credentials)
            request.headers.append({name, QByteArray("secret-") + name});
        request.headers.append({QByteArray("X-Plain"), QByteArray("kept")});
        return request;
    };
    EXPECT_EQ(runTask(client->send(requestTo("/away"))).body, "landed");
    const auto away = other.lastRequest();
    ASSERT_TRUE(away.has_value());
    for (const QByteArray &name : credentials)
        EXPECT_FALSE(away->hasHeader(name)) << name.toStdString();
    EXPECT_EQ(away->header("X-Plain"), "kept");
    for (const QByteArray &line : away->rawHeaderLines)
        EXPECT_FALSE(line.contains("secret") || line.contains("hunter2")) << line.toStdString();

    // The same origin keeps them.
    EXPECT_EQ(runTask(client->send(requestTo("/home"))).body, "landed");
    const auto home = server.lastRequest();
    ASSERT_TRUE(home.has_value());
    EXPECT_EQ(home->path, "/land");
    for (const QByteArray &name : credentials)
        EXPECT_EQ(home->header(name), "secret-" + name) << name.toStdString();
}

// The login in an address goes as Basic credentials, to its own origin only
// (also after a redirect there that names no login); a caller's own
// Authorization header goes instead. No log line shows the login or the
// credentials.
TEST(HttpClient, AnAddressLoginGoesAsBasicCredentialsToItsOriginOnly)
{
    TwoOrigins origins;
    TestHttpServer &other = origins.other;
    TestHttpServer &server = origins.server;
    const QByteArray credentials = "Basic " + QByteArray("alice:hunter 2\xc3\xa9").toBase64();
    QStringList lines;
    HttpClientOptions o;
    o.logSink = [&lines](const QString &line) { lines << line; };
    auto client = createHttpClient(o);
    const auto withAlice = [](QUrl url) {
        url.setUserInfo(QStringLiteral("alice:hunter%202%C3%A9"), QUrl::StrictMode);
        return url;
    };

    EXPECT_EQ(runTask(client->get(withAlice(server.url("/land")))).body, "landed");
    EXPECT_EQ(server.lastRequest()->header("Authorization"), credentials);
    EXPECT_EQ(runTask(client->get(withAlice(server.url("/home-absolute")))).body, "landed");
    EXPECT_EQ(server.lastRequest()->path, u"/land");
    EXPECT_EQ(server.lastRequest()->header("Authorization"), credentials);
    EXPECT_EQ(runTask(client->get(withAlice(server.url("/away")))).body, "landed");
    EXPECT_FALSE(other.lastRequest()->hasHeader("Authorization"));
    const auto stream = runTask(client->stream(HttpRequest::get(withAlice(server.url("/land")))));
    EXPECT_EQ(server.lastRequest()->header("Authorization"), credentials);

    HttpRequest own = HttpRequest::get(withAlice(server.url("/land")));
    own.headers.append({QByteArray("Authorization"), QByteArray("Bearer own-token")});
    runTask(client->send(own));
    EXPECT_EQ(server.lastRequest()->header("Authorization"), "Bearer own-token");

    for (const RecordedRequest &r : server.requests())
        for (const QByteArray &line : r.rawHeaderLines)
            EXPECT_FALSE(line.contains("hunter")) << line.toStdString();
    ASSERT_FALSE(lines.isEmpty());
    for (const QString &line : lines) {
        EXPECT_FALSE(line.contains(u"alice") || line.contains(u"hunter") ||
                     line.contains(QString::fromLatin1(credentials.mid(6))))
            << line.toStdString();
    }
    EXPECT_EQ(redactForLog(QString::fromLatin1("Authorization: " + credentials)), u"Authorization: ***");
}

namespace {} // namespace

// A stream ends where the framing of its body says, and fails at the close
// when the connection ends before that: the bytes that came are handed out,
// then a network failure (a broken framing is a protocol failure).
TEST(HttpClient, AStreamEndsWhereItsFramingEndsOrFailsAtTheClose)
{
    enum class Ends { complete, closedEarly, badFraming };
    struct Case {
        const char *name;
        QByteArray answer;
        bool closeAfter;
        Ends ends;
        QByteArray handedOut;
    };
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/x-mpegurl\r\n";
    const QByteArray chunked = head + "Transfer-Encoding: chunked\r\n\r\n";
    const Case cases[] = {
        {"chunked, whole", chunked + "8\r\n#EXTM3U\n\r\n5\r\nabcde\r\n0\r\n\r\n", false, Ends::complete,
         "#EXTM3U\nabcde"},
        {"chunked with extensions and a trailer", chunked + "8;x=1\r\n#EXTM3U\n\r\n0\r\nX-Sum: 1\r\n\r\n", true,
         Ends::complete, "#EXTM3U\n"},
        {"chunked, cut inside a chunk", chunked + "8\r\n#EXTM3U\n\r\n10\r\nabcde", true, Ends::closedEarly,
         "#EXTM3U\nabcde"},
        {"chunked, cut before a chunk's line end", chunked + "8\r\n#EXTM3U\n", true, Ends::closedEarly, "#EXTM3U\n"},
        {"chunked, cut inside a size line", chunked + "8\r\n#EXTM3U\n\r\n1", true, Ends::closedEarly, "#EXTM3U\n"},
        {"chunked, cut before the last chunk", chunked + "8\r\n#EXTM3U\n\r\n", true, Ends::closedEarly, "#EXTM3U\n"},
        {"chunked, cut inside the trailer", chunked + "8\r\n#EXTM3U\n\r\n0\r\nX-Sum", true, Ends::closedEarly,
         "#EXTM3U\n"},
        {"chunked, a size that is no number", chunked + "8\r\n#EXTM3U\n\r\nzz\r\nabc\r\n0\r\n\r\n", true,
         Ends::badFraming, "#EXTM3U\n"},
        {"chunked, a chunk longer than its size", chunked + "2\r\nabcd\r\n0\r\n\r\n", true, Ends::badFraming, "ab"},
        {"announced length, whole", head + "Content-Length: 8\r\n\r\n#EXTM3U\n", false, Ends::complete, "#EXTM3U\n"},
        {"announced length, cut", head + "Content-Length: 20\r\n\r\n#EXTM3U\n", true, Ends::closedEarly, "#EXTM3U\n"},
        {"no framing: the body ends at the close", head + "\r\n#EXTM3U\nend", true, Ends::complete, "#EXTM3U\nend"},
        {"an interim reply before the answer", "HTTP/1.1 100 Continue\r\n\r\n" + head + "Content-Length: 2\r\n\r\nok",
         false, Ends::complete, "ok"},
        {"cut inside the head", "HTTP/1.1 200 OK\r\nContent-Le", true, Ends::closedEarly, ""},
        {"no status line", "SSH-2.0-OpenSSH\r\n\r\n", true, Ends::badFraming, ""},
    };
    auto client = createHttpClient(false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWirePeer peer(c.answer, c.closeAfter);
        QByteArray got;
        auto run = [&]() -> QCoro::Task<void> {
            auto stream = co_await client->stream(HttpRequest::get(peer.url()));
            while (auto piece = co_await stream->next())
                got += *piece;
        };
        if (c.ends == Ends::complete) {
            runTask(run());
        } else {
            const HttpError e = failureOf(run());
            EXPECT_EQ(e.kind(), TransportErrorKind::connectionError) << e.describe().toStdString();
            if (c.ends == Ends::closedEarly)
                EXPECT_THROW(std::rethrow_exception(e.inner()), SocketError);
            else
                EXPECT_THROW(std::rethrow_exception(e.inner()), HttpProtocolError);
            const auto x = toXtreamError(std::make_exception_ptr(e), false);
            EXPECT_EQ(x->kind(), XtreamErrorKind::network);
            EXPECT_FALSE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
        }
        EXPECT_EQ(got, c.handedOut);
    }
}

// A server that streams 2 GiB of a list and closes a little before its end:
// the stream hands out every byte sent, then fails as a network failure at
// the close. The client's time limits run on a clock that stands still, so
// the failure cannot come from the idle limit.
TEST(HttpClient, AStreamOfGigabytesFailsAtTheCloseNotAtTheIdleLimit)
{
    static constexpr qint64 kAnnounced = qint64(2) * 1024 * 1024 * 1024;
    static constexpr qsizetype kCutAt = 2'145'928'094;
    QByteArray piece;
    for (int i = 0; piece.size() < 1024 * 1024; ++i)
        piece += "#EXTINF:-1 group-title=\"News\",Channel " + QByteArray::number(i) + "\nhttp://h.test/live/" +
                 QByteArray::number(i) + ".ts\n";
    piece.truncate(1024 * 1024);
    TestHttpServer server;
    server.route("/list.m3u", [piece](const RecordedRequest &) {
        TestResponse r = TestResponse::text(200, {});
        auto sent = std::make_shared<qint64>(0);
        r.bodyProducer = [sent, piece]() -> QByteArray {
            if (*sent >= kAnnounced)
                return {};
            *sent += piece.size();
            return piece;
        };
        r.truncateAfter = kCutAt;
        return r;
    });
    auto clock = std::make_shared<torvel::test::ManualTimerClock>();
    HttpClientOptions o;
    o.timers = clock;
    auto client = createHttpClient(o);
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        qint64 got = 0;
        bool idleLimitArmed = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto stream = co_await client->stream(HttpRequest::get(server.url("/list.m3u")));
            idleLimitArmed = clock->activeTimers() > 0;
            while (auto next = co_await stream->next())
                got += next->size();
        };
        // A stall would end only at this deadline, far beyond what the
        // transfer takes on any machine; it fails the test either way.
        const HttpError e = failureOf(run(), 10min);
        EXPECT_EQ(e.kind(), TransportErrorKind::connectionError) << e.describe().toStdString();
        const auto x = toXtreamError(std::make_exception_ptr(e), false);
        EXPECT_TRUE(idleLimitArmed);
        EXPECT_EQ(x->kind(), XtreamErrorKind::network);
        EXPECT_FALSE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
        EXPECT_EQ(got, kCutAt);
    }
}

// A stream's idle limit runs on the client's clock: a body that stalls
// fails with receiveTimeout once that clock has passed the limit, not before.
TEST(HttpClient, AStalledStreamFailsOnceItsIdleLimitPassesOnTheClientsClock)
{
    TestHttpServer server;
    server.route("/stalls", [](const RecordedRequest &) {
        TestResponse r = TestResponse::text(200, QByteArray(20000, 'y'));
        r.chunkSize = 10000;
        r.chunkDelay = 60s; // the second piece never comes within the test
        return r;
    });
    auto clock = std::make_shared<torvel::test::ManualTimerClock>();
    HttpClientOptions o;
    o.timers = clock;
    auto client = createHttpClient(o);
    auto stream = runTask(client->stream(HttpRequest::get(server.url("/stalls"))));
    qsizetype got = 0;
    while (got < 10000) {
        const auto piece = runTask(stream->next());
        ASSERT_TRUE(piece.has_value());
        got += piece->size();
    }
    EXPECT_EQ(got, 10000);
    auto pending = stream->next();
    clock->advance(59'999ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending.isReady());
    clock->advance(1ms);
    try {
        runTask(std::move(pending));
        ADD_FAILURE() << "no failure";
    } catch (const HttpError &e) {
        EXPECT_EQ(e.kind(), TransportErrorKind::receiveTimeout) << e.describe().toStdString();
    }
}

namespace {

// How one GET ended: what its body held (all that a stream handed out) and,
// when it failed, its failure.
struct Ending {
    QByteArray body;
    std::optional<HttpError> failure;
};

Ending wholeEnding(HttpClient &client, const QUrl &url)
{
    try {
        return {runTask(client.get(url)).body, std::nullopt};
    } catch (const HttpError &e) {
        return {QByteArray(), e};
    }
}

Ending streamedEnding(HttpClient &client, const QUrl &url)
{
    Ending out;
    auto run = [&]() -> QCoro::Task<void> {
        auto stream = co_await client.stream(HttpRequest::get(url));
        while (auto piece = co_await stream->next())
            out.body += *piece;
    };
    try {
        runTask(run());
    } catch (const HttpError &e) {
        out.failure = e;
    }
    return out;
}

// A client whose time limits run on a clock that stands still: none of its
// requests can end by a time limit.
std::unique_ptr<HttpClient> clientOnAStillClock()
{
    HttpClientOptions o;
    o.timers = std::make_shared<torvel::test::ManualTimerClock>();
    return createHttpClient(o);
}

// The address with a login in its user information: a GET to it is read
// with the same limits as one without.
QUrl withLogin(QUrl url)
{
    url.setUserInfo(QStringLiteral("user:secret"));
    return url;
}

QByteArray lettersOfLength(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + i % 26);
    return out;
}

// A broken framing: a network failure wrapping a protocol error, no time-out.
void expectProtocolFailure(const HttpError &e)
{
    EXPECT_EQ(e.kind(), TransportErrorKind::connectionError) << e.describe().toStdString();
    EXPECT_THROW(std::rethrow_exception(e.inner()), HttpProtocolError);
    const auto x = toXtreamError(std::make_exception_ptr(e), false);
    EXPECT_EQ(x->kind(), XtreamErrorKind::network);
    EXPECT_FALSE(static_cast<const XtreamNetworkError &>(*x).isTimeout());
}

} // namespace

// A whole body whose connection closes before the end of its framing fails at
// the close, as a stream does: a network failure, never a time-out, chunked,
// compressed, behind a redirect or with an announced length, with a login in
// the address or without. The client's
// clock stands still, so no idle limit can end a request instead.
TEST(HttpClient, AWholeBodyCutByTheCloseFailsAtTheClose)
{
    const QByteArray body = lettersOfLength(3 * 1024 * 1024);
    const QByteArray packed = gzip(QByteArray("#EXTM3U\n").repeated(400000));
    TestHttpServer server;
    server.route("/chunked", TestResponse::text(200, body).withChunkedEncoding().inChunks(4096).truncatedAfter(10000));
    server.route(
        "/chunked-past-the-buffer",
        TestResponse::text(200, body).withChunkedEncoding().inChunks(65536).truncatedAfter(2 * 1024 * 1024 + 77));
    server.route("/gzip-chunked", TestResponse::text(200, packed)
                                      .withHeader("Content-Encoding", "gzip")
                                      .withChunkedEncoding()
                                      .inChunks(8192)
                                      .truncatedAfter(packed.size() / 2));
    server.route("/length", TestResponse::text(200, body).inChunks(65536).truncatedAfter(1024 * 1024));
    const QByteArray large = lettersOfLength(16 * 1024 * 1024);
    server.route("/chunked-large",
                 TestResponse::text(200, large).withChunkedEncoding().inChunks(65536).truncatedAfter(12 * 1024 * 1024));
    server.route("/redirected", TestResponse::redirect(302, "/chunked"));
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n#EXTM3U\n\r\n";
    ScriptedWirePeer beforeLastChunk(chunked, true);
    ScriptedWirePeer insideSizeLine(chunked + "1", true);
    ScriptedWirePeer insideTrailer(chunked + "0\r\nX-Sum", true);
    const std::pair<const char *, QUrl> cases[] = {
        {"chunked, cut midway", server.url("/chunked")},
        {"chunked, cut past the read buffer", server.url("/chunked-past-the-buffer")},
        {"chunked, 12 of 16 MiB", server.url("/chunked-large")},
        {"gzip in chunks, cut", server.url("/gzip-chunked")},
        {"announced length, cut", server.url("/length")},
        {"a redirect to a cut chunked body", server.url("/redirected")},
        {"chunked, cut before the last chunk", beforeLastChunk.url()},
        {"chunked, cut inside a size line", insideSizeLine.url()},
        {"chunked, cut inside the trailer", insideTrailer.url()},
    };
    auto client = clientOnAStillClock();
    for (int round = 0; round < 3; ++round) {
        for (const auto &[name, address] : cases) {
            for (const QUrl &url : {address, withLogin(address)}) {
                SCOPED_TRACE(name);
                SCOPED_TRACE(round);
                SCOPED_TRACE(url.userInfo().toStdString());
                const Ending whole = wholeEnding(*client, url);
                if (!whole.failure) {
                    ADD_FAILURE() << "a success of " << whole.body.size() << " bytes";
                    continue;
                }
                expectBrokenSuccessBody<SocketError>(*whole.failure);
            }
        }
    }
}

// An oversized head is refused as it arrives, by a whole-body request as by a
// stream, with the same kind, with a login in the address or without, while the peer holds its connection open and
// the client's clock stands still: a status that came goes on without its
// headers (badResponse, not followed when it redirects); a status line past
// the line limit is a protocol failure.
TEST(HttpClient, AnOversizedHeadIsRefusedAsItArrivesWholeOrStreamed)
{
    QByteArray manyFields = "HTTP/1.1 200 OK\r\n";
    for (int i = 0; i < 101; ++i)
        manyFields += "X-Field-" + QByteArray::number(i) + ": x\r\n";
    QByteArray largeHead = "HTTP/1.1 503 Busy\r\n";
    for (int i = 0; i < 40; ++i)
        largeHead += "X-Fill-" + QByteArray::number(i) + ": " + QByteArray(7000, 'f') + "\r\n";
    struct Case {
        const char *name;
        QByteArray answer;
        TransportErrorKind kind;
        int status; // of the reply the failure carries; 0 for none
    };
    const Case cases[] = {
        {"a status line past 8 KiB", "HTTP/1.1 200 " + QByteArray(9000, 's'), TransportErrorKind::connectionError, 0},
        {"a header line past 8 KiB", "HTTP/1.1 200 OK\r\nX-Long: " + QByteArray(9000, 'l'),
         TransportErrorKind::badResponse, 200},
        {"more than 100 header fields", manyFields, TransportErrorKind::badResponse, 200},
        {"a head past 256 KiB", largeHead, TransportErrorKind::badResponse, 503},
        {"a redirect with a header line past 8 KiB",
         "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nX-Long: " + QByteArray(9000, 'l'),
         TransportErrorKind::badResponse, 302},
    };
    auto client = clientOnAStillClock();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWirePeer peer(c.answer, false);
        for (const Ending &ending :
             {wholeEnding(*client, peer.url()), streamedEnding(*client, peer.url()),
              wholeEnding(*client, withLogin(peer.url())), streamedEnding(*client, withLogin(peer.url()))}) {
            ASSERT_TRUE(ending.failure.has_value());
            const HttpError &e = *ending.failure;
            EXPECT_EQ(e.kind(), c.kind) << e.describe().toStdString();
            EXPECT_EQ(e.response() ? e.response()->status : 0, c.status);
            if (c.kind == TransportErrorKind::connectionError)
                expectProtocolFailure(e);
        }
    }

    // A header line that never ends, sent on and on.
    TestHttpServer server;
    TestResponse flood = TestResponse::text(200, {});
    flood.endlessHeader = true;
    server.route("/endless-header", flood.inChunks(4096, 1ms));
    const QUrl endless = server.url("/endless-header");
    for (const Ending &ending :
         {wholeEnding(*client, endless), streamedEnding(*client, endless), wholeEnding(*client, withLogin(endless)),
          streamedEnding(*client, withLogin(endless))}) {
        ASSERT_TRUE(ending.failure.has_value());
        EXPECT_EQ(ending.failure->kind(), TransportErrorKind::badResponse) << ending.failure->describe().toStdString();
    }
}

// The reader's bounds, for whole bodies and streams alike, with a login in
// the address or without, while the peer holds the connection open and the
// client's clock stands still: data past a chunk's size fails as soon as it
// shows, and interim replies are taken up to kWireMaxInterimReplies, one more
// being a protocol failure.
TEST(HttpClient, ChunksPastTheirSizeAndEndlessInterimRepliesFailAtOnce)
{
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const QByteArray interim = "HTTP/1.1 100 Continue\r\n\r\n";
    struct Case {
        const char *name;
        QByteArray answer;
        bool fails;
        QByteArray handedOut; // by the stream
    };
    const Case cases[] = {
        {"a chunk longer than its size", chunked + "2\r\nabcdef", true, "ab"},
        {"a chunk whose carriage return ends no line", chunked + "2\r\nab\rX", true, "ab"},
        {"a chunk and its line end", chunked + "2\r\nab\r\n", false, "ab"},
        {"interim replies up to the bound", interim.repeated(kWireMaxInterimReplies) + answer, false, "ok"},
        {"one interim reply more", interim.repeated(kWireMaxInterimReplies + 1) + answer, true, ""},
        {"a flood of interim replies", interim.repeated(200000) + answer, true, ""},
    };
    auto client = clientOnAStillClock();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedWirePeer peer(c.answer, false);
        if (!c.fails) {
            // The peer holds the connection open: a stream that has its data
            // takes it and stops.
            auto firstPiece = [&]() -> QCoro::Task<QByteArray> {
                auto stream = co_await client->stream(HttpRequest::get(peer.url()));
                QByteArray got;
                while (got.size() < c.handedOut.size())
                    got += (co_await stream->next()).value_or(QByteArray());
                co_return got;
            };
            EXPECT_EQ(runTask(firstPiece()), c.handedOut);
            continue;
        }
        for (const QUrl &url : {peer.url(), withLogin(peer.url())}) {
            SCOPED_TRACE(url.userInfo().toStdString());
            const Ending whole = wholeEnding(*client, url);
            ASSERT_TRUE(whole.failure.has_value());
            expectProtocolFailure(*whole.failure);
            const Ending streamed = streamedEnding(*client, url);
            ASSERT_TRUE(streamed.failure.has_value());
            expectProtocolFailure(*streamed.failure);
            EXPECT_EQ(streamed.body, c.handedOut);
        }
    }
    // Whole, the interim replies at the bound give the answer.
    ScriptedWirePeer bound(interim.repeated(kWireMaxInterimReplies) + answer, false);
    EXPECT_EQ(runTask(client->get(bound.url())).body, "ok");
    EXPECT_EQ(runTask(client->get(withLogin(bound.url()))).body, "ok");
}

// A redirect is followed as soon as its head is in: its body is not read,
// whether endless, slow, cut or large. The client's clock stands still, so a
// body that kept the redirect waiting would never end.
TEST(HttpClient, ARedirectIsFollowedWithoutReadingItsBody)
{
    TestHttpServer server;
    server.route("/land", TestResponse::text(200, "landed"));
    auto redirectWithBody = [](QByteArray body) {
        TestResponse r = TestResponse::redirect(302, "/land");
        r.body = std::move(body);
        return r;
    };
    TestResponse endless = TestResponse::redirect(302, "/land");
    endless.endless = true;
    server.route("/endless", endless.inChunks(65536, 1ms));
    TestResponse slow = redirectWithBody(lettersOfLength(20000));
    slow.chunkSize = 100;
    slow.chunkDelay = 60s; // the second piece never comes within the test
    server.route("/slow", slow);
    server.route("/cut", redirectWithBody(lettersOfLength(10000)).withChunkedEncoding().truncatedAfter(100));
    server.route("/large", redirectWithBody(lettersOfLength(8 * 1024 * 1024)));
    auto client = clientOnAStillClock();
    int landed = 0;
    for (const char *path : {"/endless", "/slow", "/cut", "/large"}) {
        SCOPED_TRACE(path);
        const QUrl url = server.url(QString::fromLatin1(path));
        const HttpResponse whole = runTask(client->get(url));
        EXPECT_EQ(whole.body, "landed");
        EXPECT_EQ(whole.url.path(), u"/land");
        const Ending streamed = streamedEnding(*client, url);
        EXPECT_FALSE(streamed.failure.has_value());
        EXPECT_EQ(streamed.body, "landed");
        landed += 2;
        EXPECT_EQ(server.requestCount("/land"), landed);
    }
}

// A kept connection that its peer closes as the next request goes out (the
// race of an idle close) costs nothing: the request goes out again on a new
// connection, once.
TEST(HttpClient, ARequestOnAKeptConnectionThatThePeerClosedGoesOutAgain)
{
    // Each connection answers its first request and closes at the second.
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    int connections = 0;
    QObject::connect(&peer, &QTcpServer::newConnection, &peer, [&] {
        while (QTcpSocket *socket = peer.nextPendingConnection()) {
            ++connections;
            auto requests = std::make_shared<int>(0);
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, requests, buffer] {
                *buffer += socket->readAll();
                while (buffer->contains("\r\n\r\n")) {
                    buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                    if (++*requests > 1) {
                        socket->disconnectFromHost();
                        return;
                    }
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
                }
            });
        }
    });
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/list").arg(peer.serverPort()));
    auto client = clientOnAStillClock();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runTask(client->get(url)).body, "ok") << i;
    EXPECT_EQ(connections, 3);
}
