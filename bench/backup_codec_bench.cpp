// The backup codec on a data set with 15 MiB of M3U files (the most a
// collection carries): encoding and decoding with and without the
// export-strength key derivation (and the derivation alone, for its share),
// inflating the payload of a full file, and how soon a decompression bomb
// is stopped. Each reports the peak resident size it reached.

#include "bench_scale.h"

#include "backup/backup_codec.h"
#include "parental/pin_hash.h"

#include "bench_rss.h"
#include "support/gzip_writer.h"
#include "support/run_task.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace torvel;

namespace {

constexpr int kExportIterations = 310'000;
// Each playlist's M3U file (3 MiB; divided by the scale, bench_scale.h).
const qsizetype kM3uBytes = qsizetype(bench::scaled(3 * 1024 * 1024));
const QString kPassword = QStringLiteral("bench password");

// Five M3U-file playlists of 3 MiB of entries each, and a catalog's worth of
// user rows around them.
const BackupData &dataSet()
{
    static const BackupData data = [] {
        BackupData::Data d;
        for (int p = 0; p < 5; ++p) {
            BackupPlaylist::Data playlist;
            playlist.uid = QStringLiteral("playlist-%1").arg(p);
            playlist.kind = PlaylistKind::m3uFile;
            playlist.name = QStringLiteral("Playlist %1").arg(p);
            QByteArray text = "#EXTM3U\n";
            for (int i = 0; text.size() < kM3uBytes; ++i) {
                text += QStringLiteral("#EXTINF:-1 tvg-id=\"ch%1.example\" tvg-logo=\"http://127.0.0.1/logo/%1.png\" "
                                       "group-title=\"Group %2\",Channel %1 \u00E9\n"
                                       "http://127.0.0.1:8080/live/user/pass/%1.ts\n")
                            .arg(i)
                            .arg(i % 40)
                            .toUtf8();
            }
            playlist.m3uFile = BackupM3uFile(QStringLiteral("list%1.m3u").arg(p), text.left(kM3uBytes));
            for (int c = 0; c < 200; ++c) {
                playlist.categories.append(BackupCategory(
                    {Section::live, QString::number(c), QStringLiteral("Category %1").arg(c), c, c % 7 == 0}));
            }
            playlist.sort = p;
            for (int f = 0; f < 500; ++f) {
                d.favorites.append(BackupFavorite(
                    {playlist.uid, Section::live, ItemKey::fromValidText(QStringLiteral("x:%1").arg(f)),
                     QStringLiteral("Channel %1").arg(f), std::nullopt, utcFromMicros(1'700'000'000'000'000LL + f)}));
            }
            for (int h = 0; h < 500; ++h) {
                d.history.append(BackupHistory({playlist.uid, MediaKind::movie,
                                                ItemKey::fromValidText(QStringLiteral("x:%1").arg(h)), std::nullopt,
                                                QStringLiteral("Movie %1").arg(h), std::nullopt, h * 1000LL,
                                                7'200'000LL, utcFromMicros(1'700'000'000'000'000LL - h), false}));
            }
            d.playlists.append(BackupPlaylist(std::move(playlist)));
        }
        return BackupData(std::move(d));
    }();
    return data;
}

BackupRandom benchRandom()
{
    auto engine = std::make_shared<std::mt19937>(1);
    return [engine](int bound) { return int((*engine)() % unsigned(bound)); };
}

EncodedBackup encode(std::optional<QString> password, int iterations)
{
    return test::runTask(encodeBackup(
                             dataSet(), BackupAppInfo(), std::nullopt, iterations, [] { return systemUtcNow(); },
                             std::move(password), benchRandom()),
                         std::chrono::minutes(5));
}

void reportPeak(benchmark::State &state, qint64 beforeKb)
{
    state.counters["peak_rss_growth_mb"] = double(bench::statusKb("VmHWM:") - beforeKb) / 1024.0;
}

// Argument 0: plain; 1: encrypted under the export's iteration count.
void BM_BackupEncode(benchmark::State &state)
{
    dataSet();
    const std::optional<QString> password = state.range(0) ? std::optional<QString>(kPassword) : std::nullopt;
    bench::resetPeak();
    const qint64 before = bench::statusKb("VmRSS:");
    qsizetype size = 0;
    for (auto _ : state)
        size = encode(password, kExportIterations).bytes.size();
    state.counters["file_mb"] = double(size) / (1024.0 * 1024.0);
    reportPeak(state, before);
}
BENCHMARK(BM_BackupEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

// The key derivation alone at the export's count: its share of the
// encrypted encode and decode.
void BM_BackupKdf310k(benchmark::State &state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            test::runTask(derivePbkdf2Key(kPassword, QByteArray(16, 's'), kExportIterations), std::chrono::minutes(1)));
    }
}
BENCHMARK(BM_BackupKdf310k)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

// Argument 0: plain; 1: encrypted under the export's iteration count.
void BM_BackupDecode(benchmark::State &state)
{
    const std::optional<QString> password = state.range(0) ? std::optional<QString>(kPassword) : std::nullopt;
    const QByteArray file = encode(password, kExportIterations).bytes;
    bench::resetPeak();
    const qint64 before = bench::statusKb("VmRSS:");
    for (auto _ : state)
        benchmark::DoNotOptimize(test::runTask(decodeBackup(file, password), std::chrono::minutes(5)));
    reportPeak(state, before);
}
BENCHMARK(BM_BackupDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(3));

// Inflating a 20 MiB gzip stream (a payload at the file limit: the M3U text
// compresses, so use bytes that do not).
void BM_BackupInflate20MiB(benchmark::State &state)
{
    QByteArray clear(qsizetype(bench::scaled(20 * 1024 * 1024)), Qt::Uninitialized);
    std::mt19937 engine(3);
    for (char &c : clear)
        c = char(engine() % 64 + 32);
    const QByteArray gzip = gzipBackupPayload(clear);
    bench::resetPeak();
    const qint64 before = bench::statusKb("VmRSS:");
    for (auto _ : state)
        benchmark::DoNotOptimize(gunzipBackupPayload(gzip));
    state.counters["gzip_mb"] = double(gzip.size()) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * clear.size());
    reportPeak(state, before);
}
BENCHMARK(BM_BackupInflate20MiB)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(5));

// A sealed payload that would inflate to 1 GiB: the time until tooLarge.
void BM_BackupBombToTooLarge(benchmark::State &state)
{
    test::GzipWriter writer(9);
    const QByteArray zeros(1 << 20, '\0');
    for (int i = 0; i < 1024; ++i)
        writer.write(zeros);
    const QByteArray bomb = writer.finish();
    bench::resetPeak();
    const qint64 before = bench::statusKb("VmRSS:");
    for (auto _ : state) {
        try {
            gunzipBackupPayload(bomb);
            state.SkipWithError("the bomb inflated");
        } catch (const BackupCodecException &) {}
    }
    state.counters["gzip_kb"] = double(bomb.size()) / 1024.0;
    reportPeak(state, before);
}
BENCHMARK(BM_BackupBombToTooLarge)->Unit(benchmark::kMillisecond)->Iterations(torvel::bench::iterations(5));

} // namespace
