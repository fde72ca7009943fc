// The loopback test server itself: what it puts on the wire, checked with a
// plain QNetworkAccessManager and with raw sockets.

#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"

#include <QCoroNetworkReply>
#include <QCoroTask>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using torvel::test::RecordedRequest;
using torvel::test::runTask;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;
using torvel::test::waitUntil;

namespace {

struct Fetched {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0)
                return v;
        return {};
    }
};

QCoro::Task<Fetched> fetch(QNetworkAccessManager &nam, QNetworkRequest request, QByteArray method = "GET",
                           QByteArray body = {})
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = nam.sendCustomRequest(request, method, body);
    co_await reply;
    Fetched f;
    f.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    f.error = reply->error();
    f.body = reply->readAll();
    f.headers = reply->rawHeaderPairs();
    reply->deleteLater();
    co_return f;
}

QByteArray rawExchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(socket.waitForConnected(10000));
    socket.write(request);
    QByteArray got;
    while (socket.waitForReadyRead(10000))
        got += socket.readAll();
    return got;
}

} // namespace

TEST(TestHttpServer, AnswersRoutesAndRecordsRequests)
{
    TestHttpServer server;
    server.route("/hello", TestResponse::text(201, "hi there").withHeader("X-Extra", "1"));
    server.routePrefix("/files/", [](const RecordedRequest &r) { return TestResponse::text(200, r.path.toUtf8()); });
    server.setFallback([](const RecordedRequest &) { return TestResponse::text(418, "teapot"); });
    QNetworkAccessManager nam;

    QNetworkRequest req(server.url("/hello?a=1&b=two"));
    req.setRawHeader("X-Token", "abc");
    const Fetched hello = runTask(fetch(nam, req, "POST", "payload"));
    EXPECT_EQ(hello.status, 201);
    EXPECT_EQ(hello.body, "hi there");
    EXPECT_EQ(hello.header("X-Extra"), "1");

    EXPECT_EQ(runTask(fetch(nam, QNetworkRequest(server.url("/files/a%20b")))).body, "/files/a b");
    EXPECT_EQ(runTask(fetch(nam, QNetworkRequest(server.url("/nowhere")))).status, 418);

    const auto all = server.requests();
    ASSERT_EQ(all.size(), 3);
    EXPECT_EQ(all[0].method, "POST");
    EXPECT_EQ(all[0].path, "/hello");
    EXPECT_EQ(all[0].target, "/hello?a=1&b=two");
    EXPECT_EQ(all[0].query.queryItemValue("b"), "two");
    EXPECT_EQ(all[0].header("x-token"), "abc");
    EXPECT_EQ(all[0].body, "payload");
    EXPECT_EQ(server.requestCount("/files/a b"), 1);
    // Keep-alive: the client reused its connection.
    EXPECT_EQ(all[0].connectionId, all[2].connectionId);
}

TEST(TestHttpServer, DeliversChunkedSlowAndTruncatedBodies)
{
    TestHttpServer server;
    const QByteArray body(100000, 'a');
    server.route("/chunked", TestResponse::text(200, body).withChunkedEncoding().inChunks(7000, 2ms));
    server.route("/cut", TestResponse::text(200, body).truncatedAfter(1000));
    QNetworkAccessManager nam;

    const Fetched chunked = runTask(fetch(nam, QNetworkRequest(server.url("/chunked"))));
    EXPECT_EQ(chunked.error, QNetworkReply::NoError);
    EXPECT_EQ(chunked.body, body);
    EXPECT_EQ(chunked.header("Transfer-Encoding"), "chunked");

    const Fetched cut = runTask(fetch(nam, QNetworkRequest(server.url("/cut"))));
    EXPECT_NE(cut.error, QNetworkReply::NoError);

    // On the wire: announced length, fewer bytes, then the close.
    const QByteArray raw = rawExchange(server.port(), "GET /cut HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(raw.contains("Content-Length: 100000\r\n"));
    EXPECT_EQ(raw.size() - (raw.indexOf("\r\n\r\n") + 4), 1000);
}

TEST(TestHttpServer, ServesFilesWithRanges)
{
    torvel::test::TempDir dir;
    QFile f(dir.file("media.bin"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray content;
    for (int i = 0; i < 300000; ++i)
        content.append(char(i % 251));
    f.write(content);
    f.close();
    TestHttpServer server;
    server.route("/media", TestResponse::file(dir.file("media.bin"), "video/mp4"));
    QNetworkAccessManager nam;

    struct Case {
        QByteArray range;
        int status;
        qint64 from, to;
    } cases[] = {
        {"", 200, 0, 299999},
        {"bytes=10-19", 206, 10, 19},
        {"bytes=299990-", 206, 299990, 299999},
        {"bytes=-5", 206, 299995, 299999},
        {"bytes=299000-400000", 206, 299000, 299999},
        {"bytes=300000-", 416, 0, -1},
    };
    for (const Case &c : cases) {
        QNetworkRequest req(server.url("/media"));
        if (!c.range.isEmpty())
            req.setRawHeader("Range", c.range);
        const Fetched got = runTask(fetch(nam, req));
        SCOPED_TRACE(c.range.toStdString());
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, content.mid(c.from, c.to - c.from + 1));
        EXPECT_EQ(got.header("Accept-Ranges"), "bytes");
        if (c.status == 206) {
            EXPECT_EQ(got.header("Content-Range"),
                      "bytes " + QByteArray::number(c.from) + "-" + QByteArray::number(c.to) + "/300000");
        }
    }
}

TEST(TestHttpServer, EndlessBodyAndHangingRequestEndWhenTheClientLeaves)
{
    TestHttpServer server;
    TestResponse endless = TestResponse::text(200, {}).inChunks(16384, 1ms);
    endless.endless = true;
    server.route("/live", endless);
    server.route("/hang", TestResponse::hang());
    QNetworkAccessManager nam;

    QNetworkReply *live = nam.get(QNetworkRequest(server.url("/live")));
    qint64 received = 0;
    QObject::connect(live, &QNetworkReply::readyRead, live, [&] { received += live->readAll().size(); });
    ASSERT_TRUE(waitUntil([&] { return received > 200'000; }));
    QNetworkReply *hang = nam.get(QNetworkRequest(server.url("/hang")));
    const bool arrived = waitUntil([&] { return server.requestCount("/hang") == 1; });
    ASSERT_TRUE(arrived);
    EXPECT_FALSE(hang->isFinished());
    EXPECT_GE(server.openConnections(), 2);

    live->abort();
    hang->abort();
    EXPECT_TRUE(waitUntil([&] { return server.openConnections() == 0; }));
    delete live;
    delete hang;
}

TEST(TestHttpServer, TlsPresentsTheGeneratedCertificate)
{
    TestHttpServer server({.tls = true});
    server.route("/secure", TestResponse::text(200, "secret"));
    QNetworkAccessManager nam;

    // Not trusted by default.
    const Fetched refused = runTask(fetch(nam, QNetworkRequest(server.url("/secure"))));
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);

    // Trusted once the generated certificate is a known root (on a fresh
    // connection: the manager keeps the refused one's settings).
    nam.clearConnectionCache();
    QNetworkRequest req(server.url("/secure"));
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.addCaCertificate(server.certificate());
    req.setSslConfiguration(conf);
    const Fetched ok = runTask(fetch(nam, req));
    EXPECT_EQ(ok.error, QNetworkReply::NoError);
    EXPECT_EQ(ok.body, "secret");
    ASSERT_TRUE(server.lastRequest().has_value());
    EXPECT_TRUE(server.lastRequest()->tls);
}

TEST(TestHttpServer, RejectsMalformedRequestLines)
{
    TestHttpServer server;
    const QByteArray raw = rawExchange(server.port(), "NONSENSE\r\n\r\n");
    EXPECT_TRUE(raw.startsWith("HTTP/1.1 400 "));
    EXPECT_EQ(server.requestCount(), 0);
}
