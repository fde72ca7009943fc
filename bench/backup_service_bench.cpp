// The backup service on a seeded database file: 10 playlists (three of them
// M3U files of 4 MiB), 300,000 channels in 2,000 categories, 5,000
// favorites and 500 history entries per playlist. Measured in turn on the
// same device: an encrypted export at 310,000 iterations (with the share of
// the key derivation), opening that file for restore, a merge of it, a
// replace (its safety snapshot included) and the undo of that replace.
// Each reports its peak resident growth and the longest gap between two
// turns of the UI thread's event loop while it ran.
// TORVEL_BENCH_SCALE divides the channel count.

#include "backup/backup_service.h"
#include "backup/saved_backups.h"
#include "data/catalog_database.h"
#include "data/credential_store_fallback_dao.h"
#include "data/settings_dao.h"
#include "frame/credential_store.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"
#include "parental/pin_hash.h"
#include "sources/m3u_store.h"
#include "sources/playlists_dao.h"

#include "bench_rss.h"
#include "bench_scale.h"
#include "support/run_task.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>

using namespace torvel;

namespace {

// The seeding SQL writes 10 playlists and 200 categories per playlist as plain numbers, so a
// change here or to kCategories needs the same change there.
constexpr int kPlaylists = 10;
constexpr int kFilePlaylists = 3;
constexpr qint64 kChannels = 300'000;
constexpr int kCategories = 2'000;
// The total over all playlists, so 500 each; the history count below is already per playlist and
// is multiplied when seeding.
constexpr int kFavorites = 5'000;
constexpr int kHistoryPerPlaylist = 500;
constexpr qsizetype kM3uBytes = 4 * 1024 * 1024;
const QString kExportPassword = QStringLiteral("bench export password");
constexpr auto kLong = std::chrono::minutes(10);

// Secure storage in memory: the credential store's own rules stay real.
class MemorySecureStorage final : public SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = entries_.find(key);
        const std::optional<QString> value = it == entries_.end() ? std::nullopt : std::optional(it->second);
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        entries_[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        entries_.erase(key);
        co_return;
    }

private:
    // A key that is not here reads as none, and removing it does nothing. The methods never
    // suspend, so each call has taken effect when its task is returned.
    std::map<QString, QString> entries_;
};

// Takes the path by value so that the coroutine's frame owns it. A capturing lambda that was
// itself the coroutine would read its captures from the closure, which may be gone by the time the
// body runs on.
QCoro::Task<QString> benchSupportFolder(QString path) { co_return path; }

// Appends whole entries, spread over 40 groups, until the limit is reached, then cuts to exactly
// 4,194,304 bytes. The last entry may therefore end partway; the text is plain ASCII, so the cut
// cannot split a character.
QByteArray m3uText(int playlist)
{
    QByteArray text = "#EXTM3U\n";
    for (int i = 0; text.size() < kM3uBytes; ++i) {
        text += QStringLiteral("#EXTINF:-1 tvg-id=\"ch%1.p%2\" group-title=\"Group %3\",Channel %1\n"
                               "http://127.0.0.1:8080/live/%2/%1.ts\n")
                    .arg(i)
                    .arg(playlist)
                    .arg(i % 40)
                    .toUtf8();
    }
    return text.left(kM3uBytes);
}

// The seeded state that the service benchmarks share. Members are built in this order and
// destroyed in reverse: the database opens inside the folder, and the service and parental
// controller go before the stores and database they were given, with the folder removed last.
// `exported` and `preview` carry one benchmark's result to the next.
struct BenchDevice {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/torvel-bench-XXXXXX")};
    std::unique_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.filePath(QStringLiteral("torvel.sqlite")));
    SettingsStore settings{std::make_shared<SettingsDao>(*db)};
    CredentialStore credentials{std::make_shared<MemorySecureStorage>(), std::make_shared<CredentialFallbackDao>(*db),
                                settings};
    std::unique_ptr<ParentalController> parental;
    std::unique_ptr<BackupService> service;
    QByteArray exported;
    std::optional<RestorePreview> preview;

    BenchDevice()
    {
        test::runTask(settings.load(), kLong);
        const QString support = dir.filePath(QStringLiteral("support"));
        // Must come before the playlist files are written: opening a file for writing does not
        // create its folder.
        QDir().mkpath(storedM3uFolder(support));
        PlaylistsDao playlists(*db);
        for (int p = 0; p < kPlaylists; ++p) {
            Playlist playlist;
            playlist.uid = QStringLiteral("playlist-%1").arg(p);
            playlist.name = QStringLiteral("Playlist %1").arg(p);
            playlist.sort = p;
            // Playlists 0 to 2 get a file on disk, 3 to 9 an Xtream login.
            if (p < kFilePlaylists) {
                playlist.kind = PlaylistKind::m3uFile;
                playlist.m3uFilePath = restoredM3uPath(storedM3uFolder(support), playlist.uid);
                QFile f(*playlist.m3uFilePath);
                // m3uText returns exactly kM3uBytes, so any other count is a short write, and the
                // run stops rather than measure a smaller data set.
                if (!f.open(QIODevice::WriteOnly) || f.write(m3uText(p)) != kM3uBytes)
                    qFatal("cannot write the playlist file");
            } else {
                playlist.kind = PlaylistKind::xtream;
                playlist.baseUrl = QStringLiteral("http://127.0.0.1:8080");
                playlist.username = QStringLiteral("user%1").arg(p);
                // The row holds only the reference, such as "pw:playlist-3"; the password itself
                // goes through the credential store.
                playlist.passwordRef = QStringLiteral("pw:") + playlist.uid;
                test::runTask(credentials.write(*playlist.passwordRef, QStringLiteral("secret %1").arg(p)), kLong);
            }
            // The SQL below refers to playlists by the ids 1 to 10, which relies on these being
            // the first rows of a new database.
            test::runTask(playlists.insertPlaylist(playlist), kLong);
        }
        const qint64 channels = kChannels / bench::scale();
        // Yields i from 0 up to the bound value less one: 3 gives 0, 1 and 2. Row 0 comes before
        // the test, so even a bound of 0 yields one row.
        const QString numbers = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                                               "WHERE i + 1 < ?) ");
        // Category i gets id i + 1 and playlist i % 10 + 1, and the channel links further down
        // depend on it. Channel id 1 is in playlist 1 and is linked to category 1 % 200 * 10 + 1 =
        // 11, which is i = 10 and so in playlist 1 too. The highest link is 199 * 10 + 10 = 2,000,
        // the last category.
        exec(numbers + QStringLiteral("INSERT INTO categories (playlist_id, section, ext_id, name, user_order) "
                                      "SELECT i % 10 + 1, 'live', 'c' || i, 'Category ' || i, i FROM n"),
             {kCategories});
        exec(numbers + QStringLiteral("INSERT INTO channels (playlist_id, key, name, name_norm, url, gen) SELECT "
                                      "i % 10 + 1, 'x:' || i, 'Channel ' || i, 'channel ' || i, "
                                      "'http://127.0.0.1:8080/live/' || i || '.ts', 1 FROM n"),
             {channels});
        // Category k (id k + 1) belongs to playlist k % 10 + 1.
        exec(QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, position, name_norm) "
                            "SELECT id, (id % 200) * 10 + playlist_id, 1, id, name_norm FROM channels"));
        // Uses the same keys and playlist rule as the channels, so favorite i points at channel i.
        // At a scale of 100 there are 3,000 channels, and favorites 3,000 to 4,999 have no channel
        // row.
        exec(numbers + QStringLiteral("INSERT INTO favorites (playlist_id, type, item_key, name, added_at) SELECT "
                                      "i % 10 + 1, 'live', 'x:' || i, 'Channel ' || i, 1700000000000000 + i FROM n"),
             {kFavorites});
        // No movie rows are seeded, so these entries stand alone. The furthest position is 4,999 *
        // 1000 = 4,999,000 ms, still inside the duration of 7,200,000 ms.
        exec(numbers + QStringLiteral("INSERT INTO history (playlist_id, type, item_key, name, position_ms, "
                                      "duration_ms, watched_at) SELECT i % 10 + 1, 'movie', 'x:' || i, 'Movie ' || "
                                      "i, i * 1000, 7200000, 1700000000000000 - i FROM n"),
             {kHistoryPerPlaylist * kPlaylists});

        // Both callbacks answer false at once, so neither waits for someone to type a PIN.
        parental = std::make_unique<ParentalController>(
            settings, *db, std::make_shared<const PinHasher>(),
            [](PinPurpose, std::optional<qint64>) -> QCoro::Task<bool> { co_return false; },
            []() -> QCoro::Task<bool> { co_return false; });
        BackupServiceConfig config;
        // The same folder the playlist files were written to above.
        config.supportFolder = [support] { return benchSupportFolder(support); };
        config.appInfo = [] { return backupAppInfoOf(QStringLiteral("1.0.0+1")); };
        config.deviceName = QStringLiteral("Linux");
        service = std::make_unique<BackupService>(*db, settings, credentials, *parental, std::move(config));
    }
    // Blocks until the statement is done, so each insert can build on the rows of the one before.
    void exec(const QString &sql, SqlArgs args = {}) { test::runTask(db->execute(sql, std::move(args)), kLong); }
};

// Seeded on the first call and kept until the program exits, so what one benchmark changes is what
// the next one finds.
BenchDevice &device()
{
    static BenchDevice d;
    return d;
}

// The longest wait between two turns of this thread's event loop, sampled
// by a 1 ms timer.
class LoopGapProbe {
public:
    LoopGapProbe()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        // Each tick records the time since the previous one: ticks at 1, 2 and 40 ms give 38 ms.
        // An idle loop still shows about 1 ms, the timer's own interval.
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 at = clock_.nsecsElapsed();
            maxGapNs_ = std::max(maxGapNs_, at - lastNs_);
            lastNs_ = at;
        });
        // Started before the timer and with lastNs_ at 0, so the wait for the first tick counts as
        // well.
        clock_.start();
        timer_.start();
    }
    double maxGapMs()
    {
        // Adds the stretch since the last tick, which no tick has seen if the work blocked right
        // to its end: a last tick at 2 ms and a call at 52 ms give 50 ms.
        maxGapNs_ = std::max(maxGapNs_, clock_.nsecsElapsed() - lastNs_);
        return double(maxGapNs_) / 1e6;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 lastNs_ = 0;
    qint64 maxGapNs_ = 0;
};

// Runs `step` once under the probes and reports the figures.
template <typename Step>
void measureOnce(benchmark::State &state, Step step)
{
    // Seeds the device before the peak is reset and the timing starts; otherwise the first step to
    // run would be charged for it.
    device();
    bench::resetPeak();
    const qint64 before = bench::statusKb("VmRSS:");
    double gap = 0;
    for (auto _ : state) {
        LoopGapProbe probe;
        if (!step()) {
            state.SkipWithError("the operation failed");
            return;
        }
        // Plain assignment is enough because every caller is registered with one iteration.
        gap = probe.maxGapMs();
    }
    // The peak since the reset less the resident size just before the step, both in KiB: 430,080
    // less 307,200 gives 120 MiB.
    state.counters["peak_rss_growth_mb"] = double(bench::statusKb("VmHWM:") - before) / 1024.0;
    state.counters["ui_max_gap_ms"] = gap;
}

template <typename T>
bool succeeded(const BackupResult<T> &result)
{
    // The skip message is a fixed text, so the actual reason is printed here.
    if (!result.ok())
        std::fprintf(stderr, "%s\n", qPrintable(result.failure().toString()));
    return result.ok();
}

void BM_BackupServiceExport(benchmark::State &state)
{
    measureOnce(state, [] {
        const BackupResult<ExportResult> r = test::runTask(device().service->exportBackup(kExportPassword), kLong);
        // Kept for the restore benchmark; after a failed export the stored file stays empty.
        if (r.ok())
            device().exported = r.value().bytes;
        return succeeded(r);
    });
    state.counters["file_mb"] = double(device().exported.size()) / (1024.0 * 1024.0);
    // Runs after the measured loop and after the peak was read, so this second derivation adds to
    // neither the export's time nor its memory figure. It uses the export's password and iteration
    // count to be comparable.
    QElapsedTimer kdf;
    kdf.start();
    test::runTask(derivePbkdf2Key(kExportPassword, QByteArray(16, 's'), kExportIterations), kLong);
    state.counters["kdf_ms"] = double(kdf.nsecsElapsed()) / 1e6;
}
BENCHMARK(BM_BackupServiceExport)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Needs the file left by the export benchmark, so it depends on the registration order and on both
// running in one process.
void BM_BackupServiceOpenForRestore(benchmark::State &state)
{
    measureOnce(state, [] {
        const BackupResult<RestorePreview> r =
            test::runTask(device().service->openForRestore(device().exported, kExportPassword), kLong);
        if (r.ok())
            device().preview = r.value();
        return succeeded(r);
    });
}
BENCHMARK(BM_BackupServiceOpenForRestore)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BackupServiceRestoreMerge(benchmark::State &state)
{
    // Without a preview from the opening step the test stops at the first operand, and the
    // benchmark is reported as failed instead of reading an empty optional.
    measureOnce(state, [] {
        return device().preview &&
               succeeded(test::runTask(device().service->restore(*device().preview, RestoreMode::merge, true), kLong));
    });
}
BENCHMARK(BM_BackupServiceRestoreMerge)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reuses the preview the merge was given, and runs on the data as the merge left it.
void BM_BackupServiceRestoreReplace(benchmark::State &state)
{
    measureOnce(state, [] {
        return device().preview &&
               succeeded(
                   test::runTask(device().service->restore(*device().preview, RestoreMode::replace, true), kLong));
    });
}
BENCHMARK(BM_BackupServiceRestoreReplace)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_BackupServiceUndo(benchmark::State &state)
{
    // Acts on the last restore, which is the replace only while the benchmarks run in the order
    // they are registered.
    measureOnce(state, [] { return succeeded(test::runTask(device().service->undoLastRestore(), kLong)); });
}
BENCHMARK(BM_BackupServiceUndo)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A 20 MiB backup saved as the backup screen saves it, while a 1 ms timer
// keeps this (the window's) thread turning: arg 0 on the device
// (SavedBackupsFolder::saveOnPool), arg 1 through the save dialog onto a
// file of the same length that holds other bytes (compared, then written).
// Reported: the longest gap of the event loop meanwhile.
class BenchSaveDialog final : public BackupSaveDialog {
public:
    explicit BenchSaveDialog(QString path) : path_(std::move(path)) {}
    // Answers with the fixed path at once, so no window opens and no time is spent waiting for a
    // choice.
    QCoro::Task<std::optional<QUrl>> chooseLocation(BackupSaveRequest) override
    {
        const std::optional<QUrl> chosen = QUrl::fromLocalFile(path_);
        co_return chosen;
    }

private:
    QString path_;
};

void BM_BackupSaveTwentyMiB(benchmark::State &state)
{
    const bool dialog = state.range(0) == 1;
    QTemporaryDir dir;
    const QByteArray bytes(qsizetype(kBackupReadLimit), 'b');
    const QString chosen = dir.filePath(QStringLiteral("chosen.json"));
    BackupFilePlatform platform;
    platform.saveDialog = std::make_shared<BenchSaveDialog>(chosen);
    platform.documentsFolder = [] { return std::optional<QString>(); };
    const SavedBackupsFolder folder(dir.path(), writeFileAtomically, platform);
    double gap = 0;
    for (auto _ : state) {
        {
            // Rewritten in every iteration, because a save through the dialog leaves the new bytes
            // here and the next comparison would find equal files. The inner block closes the file
            // before the save starts. Nothing pauses the clock, so the reported time includes this
            // write for both arguments.
            QFile other(chosen);
            other.open(QIODevice::WriteOnly | QIODevice::Truncate);
            other.write(QByteArray(bytes.size(), 'o'));
        }
        // Created after the file is prepared, so that blocking write does not count as a gap.
        LoopGapProbe probe;
        bool saved = false;
        if (dialog)
            saved = test::runTask(folder.saveWithDialog(bytes, QStringLiteral("torvel-backup.json"),
                                                        QStringLiteral("Save the backup")),
                                  kLong)
                        .status == BackupSaveStatus::saved;
        else
            saved = test::runTask(folder.saveOnPool(bytes, QStringLiteral("torvel-backup.json")), kLong).has_value();
        gap = probe.maxGapMs();
        if (!saved) {
            state.SkipWithError("the backup was not saved");
            return;
        }
    }
    state.counters["ui_max_gap_ms"] = gap;
}
BENCHMARK(BM_BackupSaveTwentyMiB)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(torvel::bench::iterations(3))
    ->UseRealTime();

} // namespace
