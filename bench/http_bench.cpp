// Throughput of the HTTP client over loopback (a large guide or playlist
// download, whole and streamed), beside a plain QNetworkAccessManager with the
// same settings reading the same 1 GiB body, and the cost of cleaning a
// server error page; and a gzip-coded 64 MiB playlist, whole and streamed
// (decoded by the client). Target: the client at 80 % of the plain reader or
// more.
#include "bench_scale.h"

#include "frame/http/http_client.h"
#include "frame/http/http_text.h"

#include "support/gzip_writer.h"
#include "support/run_task.h"
#include "support/test_http_server.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroNetworkReply>

#include <benchmark/benchmark.h>

#include <atomic>

using namespace torvel;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;

namespace {

// Whole MiB, divided by the scale (bench_scale.h).
const qsizetype kBody = qsizetype(bench::scaled(64)) * 1024 * 1024;
// A whole number of MiB, so that pieces of kPiece add up to it exactly and the equality checks on
// the received size hold.
const qint64 kLargeBody = bench::scaled(1024) * 1024 * 1024;
constexpr qsizetype kPiece = 1024 * 1024;

// A playlist of kBody bytes, as providers write them, and its gzip form.
const QByteArray &plainPlaylist()
{
    static const QByteArray text = [] {
        QByteArray out = "#EXTM3U\n";
        for (int i = 0; out.size() < kBody; ++i)
            out += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(i) + ".tv\" group-title=\"Group " +
                   QByteArray::number(i % 97) + "\",Channel " + QByteArray::number(i) + " HD\nhttp://h.example:8080/" +
                   QByteArray::number(i * 7919 % 100003) + "/" + QByteArray::number(i) + ".ts\n";
        // The loop stops at or past kBody, and the cut makes the length exact, possibly in the
        // middle of a line. The benchmarks compare the decoded size with kBody, so the exact
        // length matters more than a complete last entry.
        out.truncate(kBody);
        return out;
    }();
    return text;
}

const QByteArray &packedPlaylist()
{
    static const QByteArray packed = torvel::test::gzip(plainPlaylist());
    return packed;
}

TestHttpServer &server()
{
    // The first call builds the guide body and the packed playlist. The benchmarks that use the
    // server call it before their loops, so this work is not timed.
    static TestHttpServer *s = [] {
        auto *made = new TestHttpServer; // lives until the program ends
        made->route("/guide.xml", TestResponse::text(200, QByteArray(kBody, 'g')).inChunks(256 * 1024));
        // 1 GiB (scaled) made while it is sent, in pieces of 1 MiB.
        made->route("/large", [](const torvel::test::RecordedRequest &) {
            TestResponse r = TestResponse::text(200, {});
            // The handler makes a new counter for each request, so every iteration receives the
            // full body. The pointer lets copies of the producer share one count.
            auto sent = std::make_shared<qint64>(0);
            const QByteArray piece(kPiece, 'l');
            r.bodyProducer = [sent, piece]() -> QByteArray {
                // An empty piece marks the end of the body.
                if (*sent >= kLargeBody)
                    return {};
                *sent += piece.size();
                return piece;
            };
            return r;
        });
        // The header tells the client to decode the body, so its readers are checked against the
        // plain size and not the packed one.
        made->route(
            "/list.m3u.gz",
            TestResponse::text(200, packedPlaylist()).withHeader("Content-Encoding", "gzip").inChunks(256 * 1024));
        return made;
    }();
    return *s;
}

// The bytes of one GET read as they arrive by a plain QNetworkAccessManager
// set up as the client sets up its own.
QCoro::Task<qint64> plainRead(QNetworkAccessManager &nam, QUrl url, bool keep)
{
    // The task holds nam by reference across the wait, so the manager must outlive it; url is a
    // copy kept in the coroutine frame.
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // Zero turns the transfer timeout off, which leaves the five-minute wait below as the limit in
    // this function.
    request.setTransferTimeout(0);
    QNetworkReply *reply = nam.get(request);
    // Limits what the reply holds unread to 1 MiB, so that without keep the body does not pile up
    // in memory.
    reply->setReadBufferSize(kPiece);
    qint64 total = 0;
    QByteArray kept;
    // Captures total and kept by reference. Both live in the coroutine frame, which stays alive
    // while the reply is awaited.
    auto take = [reply, &total, &kept, keep] {
        const QByteArray piece = reply->readAll();
        total += piece.size();
        if (keep)
            kept += piece;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, take);
    co_await qCoro(reply).waitForFinished(std::chrono::minutes(5));
    // Collects the bytes still unread when the reply finished; without it the count could fall
    // short.
    take();
    reply->deleteLater();
    co_return keep ? kept.size() : total;
}

QCoro::Task<qint64> streamedBytes(HttpClient &client, QUrl url)
{
    auto stream = co_await client.stream(HttpRequest::get(url));
    qint64 total = 0;
    // An empty optional from next() ends the loop. Each piece is dropped once its size is added,
    // so the cost of keeping the body is not part of the result.
    while (auto piece = co_await stream->next())
        total += piece->size();
    co_return total;
}

void streamBench(benchmark::State &state, const char *path, qint64 size)
{
    // One client serves all iterations, so creating it is not timed.
    auto client = createHttpClient(false);
    const QUrl url = server().url(QString::fromLatin1(path));
    for (auto _ : state) {
        // size is the decoded length, so the check also holds for the gzip route, where fewer
        // bytes are sent.
        if (torvel::test::runTask(streamedBytes(*client, url), std::chrono::minutes(5)) != size)
            state.SkipWithError("short body");
    }
    // The total over all iterations, from which the library works out the bytes per second.
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

static void BM_HttpWholeBody64MiB(benchmark::State &state)
{
    auto client = createHttpClient(false);
    const QUrl url = server().url("/guide.xml");
    for (auto _ : state) {
        const HttpResponse r = torvel::test::runTask(client->get(url), std::chrono::minutes(2));
        if (r.body.size() != kBody)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_HttpWholeBody64MiB)->Unit(benchmark::kMillisecond);

static void BM_HttpStream64MiB(benchmark::State &state) { streamBench(state, "/guide.xml", kBody); }
BENCHMARK(BM_HttpStream64MiB)->Unit(benchmark::kMillisecond);

static void BM_HttpWholeBodyGzip64MiB(benchmark::State &state)
{
    auto client = createHttpClient(false);
    const QUrl url = server().url("/list.m3u.gz");
    for (auto _ : state) {
        const HttpResponse r = torvel::test::runTask(client->get(url), std::chrono::minutes(2));
        if (r.body.size() != kBody)
            state.SkipWithError("short body");
    }
    // Counts decoded bytes, so the rate compares directly with the uncompressed whole body and
    // does not show the bytes sent.
    state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_HttpWholeBodyGzip64MiB)->Unit(benchmark::kMillisecond);

static void BM_HttpStreamGzip64MiB(benchmark::State &state) { streamBench(state, "/list.m3u.gz", kBody); }
BENCHMARK(BM_HttpStreamGzip64MiB)->Unit(benchmark::kMillisecond);

// The plain reader: pieces dropped (beside the stream) or kept in one array
// (beside the whole body).
static void BM_PlainNam1GiB(benchmark::State &state)
{
    QNetworkAccessManager nam;
    const QUrl url = server().url("/large");
    for (auto _ : state) {
        // Argument 0 drops the pieces and argument 1 keeps them; either way the returned count
        // must equal the full size.
        if (torvel::test::runTask(plainRead(nam, url, state.range(0) != 0), std::chrono::minutes(5)) != kLargeBody)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * kLargeBody);
}
// Rates are taken from wall time, because CPU time leaves out the waiting for the socket.
BENCHMARK(BM_PlainNam1GiB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3))
    ->UseRealTime();

static void BM_HttpStream1GiB(benchmark::State &state) { streamBench(state, "/large", kLargeBody); }
BENCHMARK(BM_HttpStream1GiB)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3))->UseRealTime();

static void BM_HttpWholeBody1GiB(benchmark::State &state)
{
    auto client = createHttpClient(false);
    HttpRequest request = HttpRequest::get(server().url("/large"));
    // The limit equals the size of the body, so the whole of it is just allowed.
    request.maxBodyBytes = kLargeBody;
    for (auto _ : state) {
        if (torvel::test::runTask(client->send(request), std::chrono::minutes(5)).body.size() != kLargeBody)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * kLargeBody);
}
BENCHMARK(BM_HttpWholeBody1GiB)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3))->UseRealTime();

static void BM_CleanErrorPage64KiB(benchmark::State &state)
{
    QString page = QStringLiteral("<html><head><title>502 Bad Gateway</title><style>body{}</style></head><body>");
    // Grows by whole rows, so the page ends a little above 65,536 characters. Each row brings
    // nested tags, a named and a numeric entity and a line break to clean.
    while (page.size() < 65536)
        page += QStringLiteral("<div class=\"row\"><p>Upstream &amp; proxy said <b>no</b>&#33;</p></div>\r\n");
    page += QStringLiteral("</body></html>");
    for (auto _ : state)
        benchmark::DoNotOptimize(excerptText(page, 400));
    // size() counts UTF-16 units of two bytes each, so 65,536 characters count as 131,072 bytes.
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_CleanErrorPage64KiB)->Unit(benchmark::kMicrosecond);
