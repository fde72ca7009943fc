#pragma once
// The guide import run: turns the guide files of one playlist's sync into
// stored guide data. Pass 1 reads each new file's guide channels (skipped
// when the validators show the stored file again), the playlist's live
// channels are matched against the guide channels of all its sources, pass 2
// reads the programmes of the matched channels into a new generation of each
// source, which is flipped visible; old programmes are purged and the
// playlist's automatic links are rewritten.
//
//   const EpgImportResult r = co_await runEpgImportInWorker(db, job);
//
// The job and the result are plain values, so the run can go to a worker
// thread of its own (runEpgImportInWorker) with its own database client.

#include "data/catalog_database.h"
#include "frame/async/async_completer.h"
#include "sync/epg_sync_result.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <optional>

namespace torvel {

// One guide source of the playlist as the download left it.
struct EpgImportSource {
    qint64 sourceId = 0;
    bool reached = false;                // the server answered in this sync: old programmes get purged
    std::optional<QString> filePath;     // the downloaded file; none when nothing new came
    std::optional<QString> etag;         // of the download
    std::optional<QString> lastModified; // of the download
    bool usable = false;                 // a fresh file, or an unchanged guide without error
};

// A live channel of the playlist, as matching input.
struct EpgImportChannel {
    QString key;
    QString name;
    QString nameKey;
    std::optional<QString> xmlId;
    std::optional<QString> tvgName;
};

// A link the user chose.
struct EpgImportManualLink {
    QString channelKey;
    qint64 sourceId = 0;
    QString xmlId;
};

struct EpgImportJob {
    qint64 playlistId = 0;
    QList<EpgImportSource> sources; // in the playlist's order of guide sources
    QList<EpgImportChannel> channels;
    QList<EpgImportManualLink> manualLinks;
    qint64 pastDays = 0; // the largest catch-up days; clamped to 1..7 where it is used
    QString language = QStringLiteral("en");
    qint64 clockOffsetMicros = 0; // the service clock minus the system clock
    qint64 batchSize = 2000;
};

struct EpgImportOutcome {
    std::optional<EpgSyncError> error;
    qint64 programmes = 0; // stored by the flip; 0 on error
    bool pass1Ran = false;
    bool operator==(const EpgImportOutcome &) const = default;
};

struct EpgImportResult {
    std::map<qint64, EpgImportOutcome> outcomes; // only sources that had a file
    QStringList log;                             // diagnostic lines, in the order they were made
    qint64 mappedChannels = 0;
};

// Asked from another thread, the run stops with EpgImportStopped before its
// next store call.
struct EpgImportStop {
    std::atomic<bool> requested{false};
};

class EpgImportStopped : public std::runtime_error {
public:
    EpgImportStopped() : std::runtime_error("guide import stopped") {}
};

// The whole import on this thread's database client. Per-source failures
// become outcomes; anything else (store reads, matching, links, a failed
// discard) fails the call.
QCoro::Task<EpgImportResult> runEpgImport(CatalogDatabase &database, EpgImportJob job,
                                          std::shared_ptr<EpgImportStop> stop = {});

class EpgImportWorkers;

// runEpgImport in a new thread with its own client of the database's worker;
// a failure there fails this call. With workers given, the thread is
// registered there until it ends.
QCoro::Task<EpgImportResult> runEpgImportInWorker(CatalogDatabase &database, EpgImportJob job,
                                                  std::shared_ptr<EpgImportWorkers> workers = {});

// The import threads of a service: at exit each is asked to stop and joined,
// and its result is never delivered.
class EpgImportWorkers {
public:
    EpgImportWorkers() = default;
    EpgImportWorkers(const EpgImportWorkers &) = delete;
    EpgImportWorkers &operator=(const EpgImportWorkers &) = delete;
    ~EpgImportWorkers() { shutDown(); }

    void shutDown();
    bool isShutDown() const { return shutDown_; }

    struct Entry;

private:
    friend QCoro::Task<EpgImportResult> runEpgImportInWorker(CatalogDatabase &, EpgImportJob,
                                                             std::shared_ptr<EpgImportWorkers>);
    std::map<int, std::shared_ptr<Entry>> running_;
    int next_ = 1;
    bool shutDown_ = false;
};

} // namespace torvel
