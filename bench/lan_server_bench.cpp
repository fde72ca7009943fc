// The pairing server over real loopback sockets: claim and status round
// trips at the rates a phone is allowed (p50 and p99), the resident size
// while a 20 MiB import is taken in and while an oversize chunked upload is
// cut, the longest hold of the window thread while a 20 MiB import is read,
// sixteen slow bodies taken in at once, and the rate limiter with a full
// table of 4,096 keys, sweeps included.

#include "bench_scale.h"

#include "lan/lan_pairing_server.h"
#include "lan/rate_limiter.h"

#include "bench_rss.h"
#include "lan/support/lan_test_client.h"
#include "support/manual_timer_clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace torvel;
using namespace std::chrono_literals;

namespace {

// A server on 127.0.0.1 in backup mode with a hand-moved clock; the phone
// is 192.168.1.20.
struct BenchServer {
    std::shared_ptr<test::ManualTimerClock> clock = std::make_shared<test::ManualTimerClock>();
    std::unique_ptr<PairingSession> session;
    std::unique_ptr<LanPairingServer> server;
    QString phone = QStringLiteral("192.168.1.20");
    quint16 port = 0;
    QByteArray sid;

    class FreeBackup : public LanBackupAccess {
    public:
        bool busy() const override { return false; }
    };

    explicit BenchServer(LanMode mode = LanMode::backup)
    {
        session = std::make_unique<PairingSession>(clock);
        LanServerOptions options;
        options.clock = clock;
        options.ports = {0};
        options.resolver = [this](const QHostAddress &) -> std::optional<QHostAddress> { return QHostAddress(phone); };
        server = std::make_unique<LanPairingServer>(LanWebAssets{{QStringLiteral("index.html"), "<p>page</p>"}},
                                                    std::make_shared<FreeBackup>(), QStringLiteral("TV"),
                                                    LanDuplicateFinder{}, mode, session.get(), options);
        server->bind(QHostAddress(QStringLiteral("127.0.0.1")));
        port = quint16(server->hostPort()->section(u':', 1).toUInt());
    }
    ~BenchServer()
    {
        server.reset();
        session.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QByteArray head(const QByteArray &method, const QByteArray &path, const QByteArray &extra, qint64 length) const
    {
        QByteArray bytes =
            method + ' ' + path + " HTTP/1.1\r\nhost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + extra;
        if (length >= 0)
            bytes += "content-length: " + QByteArray::number(length) + "\r\n";
        return bytes + "\r\n";
    }
    QByteArray claimRequest() const
    {
        const QByteArray body = "{\"t\":\"" + session->token().toLatin1() + "\"}";
        return head("POST", "/api/claim", "content-type: application/json\r\n", body.size()) + body;
    }
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Sends one request and waits for its reply; records the round trip.
std::optional<test::LanTestReply> timedRoundTrip(test::LanTestClient &client, const QByteArray &request,
                                                 std::vector<double> &micros)
{
    QElapsedTimer watch;
    watch.start();
    client.send(request);
    auto reply = client.reply();
    micros.push_back(double(watch.nsecsElapsed()) / 1000.0);
    return reply;
}

void reportLatency(benchmark::State &state, const std::vector<double> &micros)
{
    state.counters["p50_us"] = percentile(micros, 0.50);
    state.counters["p99_us"] = percentile(micros, 0.99);
}

// One claim every 10 s (six a minute, the POST limit), each on a fresh
// connection (an idle one is closed after 10 s); a new session every 50
// claims, before the old one expires.
void BM_LanClaimRoundTrip(benchmark::State &state)
{
    std::vector<double> micros;
    auto server = std::make_unique<BenchServer>();
    int claims = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (++claims % 50 == 0)
            server = std::make_unique<BenchServer>();
        server->clock->advance(10s);
        const QByteArray request = server->claimRequest();
        test::LanTestClient client(server->port);
        state.ResumeTiming();
        const auto reply = timedRoundTrip(client, request, micros);
        if (!reply || reply->status != 200) {
            state.SkipWithError("claim failed");
            break;
        }
    }
    reportLatency(state, micros);
}
BENCHMARK(BM_LanClaimRoundTrip)->Iterations(torvel::bench::iterations(400))->Unit(benchmark::kMicrosecond);

// Status polls every 510 ms by the claiming phone (the limit, 120 a
// minute, counts its claim and its export too) for 510 s of the session.
void BM_LanStatusRoundTrip(benchmark::State &state)
{
    BenchServer server;
    test::LanTestClient client(server.port);
    client.send(server.claimRequest());
    const auto claimed = client.reply();
    if (!claimed || claimed->status != 200) {
        state.SkipWithError("claim failed");
        return;
    }
    const QByteArray sid = QByteArray::fromStdString(claimed->json()["sid"].get<std::string>());
    const QByteArray exportBody = R"({"password":"bench-password"})";
    client.send(server.head("POST", "/api/backup/export",
                            "content-type: application/json\r\nx-torvel-sid: " + sid + "\r\n", exportBody.size()) +
                exportBody);
    const auto accepted = client.reply();
    if (!accepted || !accepted->json().contains("id")) {
        state.SkipWithError("the export was not accepted");
        return;
    }
    const QByteArray id = QByteArray::fromStdString(accepted->json()["id"].get<std::string>());
    const QByteArray poll = server.head("GET", "/api/status/" + id, "x-torvel-sid: " + sid + "\r\n", -1);
    std::vector<double> micros;
    for (auto _ : state) {
        state.PauseTiming();
        server.clock->advance(510ms);
        state.ResumeTiming();
        const auto reply = timedRoundTrip(client, poll, micros);
        if (!reply || reply->status != 200) {
            state.SkipWithError("status failed");
            break;
        }
    }
    reportLatency(state, micros);
}
BENCHMARK(BM_LanStatusRoundTrip)->Iterations(torvel::bench::iterations(1000))->Unit(benchmark::kMicrosecond);

QByteArray claimedSid(BenchServer &server)
{
    test::LanTestClient client(server.port);
    client.send(server.claimRequest());
    const auto reply = client.reply();
    return QByteArray::fromStdString(reply->json()["sid"].get<std::string>());
}

// A whole 20 MiB import (not a backup: it is refused once taken in).
void BM_LanImportTakenIn(benchmark::State &state)
{
    const QByteArray body(20 * 1024 * 1024, 'i');
    for (auto _ : state) {
        state.PauseTiming();
        BenchServer server;
        const QByteArray sid = claimedSid(server);
        bench::resetPeak();
        const qint64 beforeKb = bench::statusKb("VmRSS:");
        state.ResumeTiming();
        test::LanTestClient client(server.port);
        client.send(server.head("POST", "/api/backup/import",
                                "content-type: application/octet-stream\r\nx-torvel-sid: " + sid + "\r\n",
                                body.size()) +
                    body);
        const auto reply = client.reply(60000);
        if (!reply || reply->status != 422) {
            state.SkipWithError("import not taken in");
            break;
        }
        state.PauseTiming();
        state.counters["peak_rss_growth_mb"] = double(bench::statusKb("VmHWM:") - beforeKb) / 1024.0;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LanImportTakenIn)->Iterations(torvel::bench::iterations(3))->Unit(benchmark::kMillisecond);

// A 20 MiB import made of many small objects, the shape of a large backup's
// data (it lacks the rest of a header, so it is refused once read): the
// longest the window thread went without running a 1 ms timer, from the
// first byte sent to the reply, as the worst of the iterations.
void BM_LanImportWindowHold(benchmark::State &state)
{
    QByteArray body = R"({"format":"torvel-backup","version":1,"data":{"favorites":[)";
    const QByteArray item = R"({"key":"x:1234567","at":"2026-01-01T00:00:00.000Z"},)";
    while (body.size() + item.size() + 4 < 20 * 1024 * 1024)
        body += item;
    body.chop(1);
    body += "]}}";
    double worstMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchServer server;
        const QByteArray sid = claimedSid(server);
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        QElapsedTimer since;
        qint64 longestNs = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, since.nsecsElapsed());
            since.restart();
        });
        test::LanTestClient client(server.port);
        state.ResumeTiming();
        since.start();
        tick.start(1);
        client.send(server.head("POST", "/api/backup/import",
                                "content-type: application/octet-stream\r\nx-torvel-sid: " + sid + "\r\n",
                                body.size()) +
                    body);
        const auto reply = client.reply(60000);
        longestNs = std::max(longestNs, since.nsecsElapsed());
        tick.stop();
        if (!reply || reply->status != 422) {
            state.SkipWithError("import not refused after reading");
            break;
        }
        worstMs = std::max(worstMs, double(longestNs) / 1e6);
    }
    state.counters["longest_hold_ms"] = worstMs;
}
BENCHMARK(BM_LanImportWindowHold)->Iterations(torvel::bench::iterations(5))->Unit(benchmark::kMillisecond);

// A chunked upload that goes on past 20 MiB: cut once the limit passes.
void BM_LanOversizeChunkedCut(benchmark::State &state)
{
    const QByteArray chunk(1024 * 1024, 'c');
    const QByteArray framed = QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        BenchServer server;
        const QByteArray sid = claimedSid(server);
        bench::resetPeak();
        const qint64 beforeKb = bench::statusKb("VmRSS:");
        state.ResumeTiming();
        test::PosixTestClient client(server.port);
        client.send(server.head(
            "POST", "/api/backup/import",
            "content-type: application/octet-stream\r\ntransfer-encoding: chunked\r\nx-torvel-sid: " + sid + "\r\n",
            -1));
        int sent = 0;
        while (sent < 64 && !client.received().contains("too_large")) {
            if (!client.send(framed))
                break; // cut by the server
            ++sent;
            QCoreApplication::processEvents();
        }
        test::spinUntil([&] { return client.received().contains("too_large"); });
        state.PauseTiming();
        state.counters["peak_rss_growth_mb"] = double(bench::statusKb("VmHWM:") - beforeKb) / 1024.0;
        state.counters["mib_sent"] = sent;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LanOversizeChunkedCut)->Iterations(torvel::bench::iterations(3))->Unit(benchmark::kMillisecond);

// Sixteen phones send a 1,000-byte claim each in 50 pieces, interleaved,
// all sixteen in progress at once (the most the server takes).
void BM_LanSixteenSlowBodies(benchmark::State &state)
{
    const QByteArray body = "{\"t\":\"" + QByteArray(1000 - 8, 'n') + "\"}";
    for (auto _ : state) {
        state.PauseTiming();
        BenchServer server(LanMode::addPlaylist);
        std::vector<std::unique_ptr<test::LanTestClient>> clients;
        for (int i = 0; i < 16; ++i) {
            server.phone = QStringLiteral("192.168.3.%1").arg(i + 1);
            clients.push_back(std::make_unique<test::LanTestClient>(server.port));
            clients.back()->send(server.head("POST", "/api/claim", "content-type: application/json\r\n", body.size()));
            test::spinUntil([&] { return server.server->requestsInProgress() == i + 1; });
        }
        bench::resetPeak();
        const qint64 beforeKb = bench::statusKb("VmRSS:");
        state.ResumeTiming();
        const qsizetype piece = body.size() / 50;
        for (int p = 0; p < 50; ++p) {
            for (auto &client : clients)
                client->send(body.mid(p * piece, p == 49 ? -1 : piece));
            QCoreApplication::processEvents();
        }
        int answered = 0;
        for (auto &client : clients) {
            const auto reply = client->reply();
            answered += reply && reply->status == 401 ? 1 : 0;
        }
        if (answered != 16) {
            state.SkipWithError("not every body was answered");
            break;
        }
        state.PauseTiming();
        state.counters["peak_rss_growth_mb"] = double(bench::statusKb("VmHWM:") - beforeKb) / 1024.0;
        clients.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LanSixteenSlowBodies)->Iterations(torvel::bench::iterations(20))->Unit(benchmark::kMillisecond);

// tryAcquire with a full table of 4,096 keys; every 4,096th call comes a
// window later and sweeps the whole table.
void BM_RateLimiterFullTable(benchmark::State &state)
{
    auto clock = std::make_shared<test::ManualTimerClock>();
    RateLimiter limiter(120, 60s, clock);
    QStringList keys;
    for (int i = 0; i < RateLimiter::kMaxKeys; ++i)
        keys.append(QStringLiteral("10.%1.%2.%3").arg(i / 65536).arg((i / 256) % 256).arg(i % 256));
    for (const QString &key : keys)
        limiter.tryAcquire(key);
    qint64 calls = 0;
    for (auto _ : state) {
        const qsizetype index = qsizetype(calls % RateLimiter::kMaxKeys);
        if (index == 0)
            clock->advance(60s);
        benchmark::DoNotOptimize(limiter.tryAcquire(keys[index]));
        ++calls;
    }
    state.counters["keys"] = double(limiter.keyCount());
}
BENCHMARK(BM_RateLimiterFullTable)->Unit(benchmark::kNanosecond);

// The sweep alone: 4,096 keys with 120 old events each.
void BM_RateLimiterSweep(benchmark::State &state)
{
    auto clock = std::make_shared<test::ManualTimerClock>();
    for (auto _ : state) {
        state.PauseTiming();
        RateLimiter limiter(120, 60s, clock);
        for (int i = 0; i < RateLimiter::kMaxKeys; ++i) {
            const QString key = QString::number(i);
            for (int e = 0; e < 120; ++e)
                limiter.tryAcquire(key);
        }
        clock->advance(60s);
        state.ResumeTiming();
        benchmark::DoNotOptimize(limiter.tryAcquire(QStringLiteral("new")));
    }
}
BENCHMARK(BM_RateLimiterSweep)->Iterations(torvel::bench::iterations(20))->Unit(benchmark::kMicrosecond);

} // namespace
