// A stress run, off by default (run it by hand): streamed Xtream lists of
// hundreds of MiB, cut by a close, read row by row while busy loops contend
// for the processors. Every list must be read to the cut and fail there as a
// network failure, never stop early or end as a receive time-out.
//
//   build/tests/test_sources --gtest_also_run_disabled_tests
//       --gtest_filter='XtreamListStress.*'
//
// Knobs (environment): TORVEL_STRESS_RUNS (8), TORVEL_STRESS_MIB (512),
// TORVEL_STRESS_BUSY_LOOPS (4), TORVEL_STRESS_ROWS_PER_CHUNK (256, the rows
// of one HTTP chunk).

#include "sources/xtream_client.h"

#include "support/run_task.h"
#include "support/test_http_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

using namespace torvel;
using namespace torvel::test;
using namespace std::chrono_literals;

namespace {

qint64 knob(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok && value > 0 ? value : fallback;
}

// Row i of the list, always of the same length (279 bytes with its comma).
QByteArray rowText(qint64 i)
{
    const QByteArray n = QByteArray::number(i).rightJustified(10, '0');
    QByteArray row = R"({"num":")" + n + R"(","name":"Channel )" + n + R"(","stream_type":"live","stream_id":")" + n +
                     R"(","stream_icon":"http:\/\/img.example\/logos\/)" + n +
                     R"(.png","epg_channel_id":null,"added":"1700000000","category_id":"7","tv_archive":0,"pad":")";
    row += QByteArray(278 - row.size() - 2, 'p') + "\"}";
    return row;
}

struct RunOutcome {
    qint64 rows = 0;
    bool failed = false;
    bool timeout = false;
    QString kind;
    qint64 ms = 0;
};

} // namespace

TEST(XtreamListStress, DISABLED_ListsCutByACloseAreReadToTheCutBesideBusyLoops)
{
    const qint64 runs = knob("TORVEL_STRESS_RUNS", 8);
    const qint64 mib = knob("TORVEL_STRESS_MIB", 512);
    const qint64 busyLoops = knob("TORVEL_STRESS_BUSY_LOOPS", 4);
    const qint64 rowsPerChunk = knob("TORVEL_STRESS_ROWS_PER_CHUNK", 256);
    const qint64 rowBytes = rowText(0).size() + 1;
    ASSERT_EQ(rowBytes, 279);
    // The close comes inside the row after the last complete one.
    const qint64 rowsBeforeCut = mib * 1024 * 1024 / rowBytes;
    const qint64 cutAt = 1 + rowsBeforeCut * rowBytes + rowBytes / 2;

    TestHttpServer server;
    server.route("/player_api.php", [=](const RecordedRequest &) {
        TestResponse r = TestResponse::json(200, {});
        auto next = std::make_shared<qint64>(0);
        r.bodyProducer = [=]() -> QByteArray {
            QByteArray piece;
            piece.reserve(rowsPerChunk * rowBytes + 1);
            if (*next == 0)
                piece += '[';
            for (qint64 k = 0; k < rowsPerChunk; ++k, ++*next)
                piece += (*next == 0 ? QByteArray() : QByteArray(",")) + rowText(*next);
            return piece;
        };
        r.truncateAfter = cutAt;
        return r;
    });

    std::atomic<bool> busy{true};
    std::vector<std::thread> loops;
    for (qint64 i = 0; i < busyLoops; ++i) {
        loops.emplace_back([&busy] {
            volatile quint64 spin = 0;
            while (busy.load(std::memory_order_relaxed))
                spin = spin + 1;
        });
    }

    std::vector<RunOutcome> outcomes;
    for (qint64 run = 0; run < runs; ++run) {
        XtreamClient::Options o;
        o.baseUrl = server.urlText(QString());
        o.username = QStringLiteral("u");
        o.password = QStringLiteral("p");
        HttpTimeouts limits;
        limits.receive = 20s; // a stall shows within this
        o.timeouts = limits;
        XtreamClient client(o);
        RunOutcome out;
        QElapsedTimer clock;
        clock.start();
        auto read = [&]() -> QCoro::Task<void> {
            auto rows = client.streamRows(QStringLiteral("get_live_streams"));
            try {
                QCORO_FOREACH(const Json &row, rows)
                {
                    if (row.is_object())
                        ++out.rows;
                }
            } catch (const XtreamError &e) {
                out.failed = true;
                out.kind = xtreamErrorKindName(e.kind());
                if (const auto *network = dynamic_cast<const XtreamNetworkError *>(&e))
                    out.timeout = network->isTimeout();
            }
        };
        runTask(read(), 60min);
        out.ms = clock.elapsed();
        std::printf("run %lld: %lld of %lld rows, %s%s, %lld ms\n", run + 1, out.rows, rowsBeforeCut,
                    out.failed ? qPrintable(out.kind) : "no failure", out.timeout ? " (time-out)" : "", out.ms);
        std::fflush(stdout);
        outcomes.push_back(out);
    }
    busy = false;
    for (std::thread &t : loops)
        t.join();

    int stalls = 0;
    for (const RunOutcome &out : outcomes) {
        EXPECT_EQ(out.rows, rowsBeforeCut);
        EXPECT_TRUE(out.failed);
        EXPECT_EQ(out.kind, QStringLiteral("network"));
        EXPECT_FALSE(out.timeout);
        stalls += out.rows != rowsBeforeCut || out.timeout ? 1 : 0;
    }
    std::printf("%lld lists of %lld MiB beside %lld busy loops, %lld rows a chunk: %d stalls\n", runs, mib, busyLoops,
                rowsPerChunk, stalls);
}
