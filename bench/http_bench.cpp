// Throughput of the HTTP client over loopback (a large guide or playlist
// download, whole and streamed) and the cost of cleaning a server error page.
#include "frame/http/http_client.h"
#include "frame/http/http_text.h"

#include "support/run_task.h"
#include "support/test_http_server.h"

#include <benchmark/benchmark.h>

using namespace torvel;
using torvel::test::TestHttpServer;
using torvel::test::TestResponse;

namespace {

constexpr qsizetype kBody = 64 * 1024 * 1024;

TestHttpServer &server()
{
    static TestHttpServer *s = [] {
        auto *made = new TestHttpServer; // lives until the program ends
        made->route("/guide.xml", TestResponse::text(200, QByteArray(kBody, 'g')).inChunks(256 * 1024));
        return made;
    }();
    return *s;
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

static void BM_HttpStream64MiB(benchmark::State &state)
{
    auto client = createHttpClient(false);
    const QUrl url = server().url("/guide.xml");
    for (auto _ : state) {
        auto read = [&]() -> QCoro::Task<qsizetype> {
            auto stream = co_await client->stream(HttpRequest::get(url));
            qsizetype total = 0;
            while (auto piece = co_await stream->next())
                total += piece->size();
            co_return total;
        };
        const qsizetype total = torvel::test::runTask(read(), std::chrono::minutes(2));
        if (total != kBody)
            state.SkipWithError("short body");
    }
    state.SetBytesProcessed(state.iterations() * kBody);
}
BENCHMARK(BM_HttpStream64MiB)->Unit(benchmark::kMillisecond);

static void BM_CleanErrorPage64KiB(benchmark::State &state)
{
    QString page = QStringLiteral("<html><head><title>502 Bad Gateway</title><style>body{}</style></head><body>");
    while (page.size() < 65536)
        page += QStringLiteral("<div class=\"row\"><p>Upstream &amp; proxy said <b>no</b>&#33;</p></div>\r\n");
    page += QStringLiteral("</body></html>");
    for (auto _ : state)
        benchmark::DoNotOptimize(excerptText(page, 400));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_CleanErrorPage64KiB)->Unit(benchmark::kMicrosecond);
