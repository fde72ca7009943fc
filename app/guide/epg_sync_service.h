#pragma once
// The guide sync service of a database: one playlist's guide sync (its
// guide sources, their downloads into temporary files, the import run in a
// worker of its own, the last guide sync and the closing cleanup); what it
// reads before the import (the live channels to match, the user's manual
// links, the guide ids already linked per source, the language of guide
// display names); the queue through which guide syncs of all playlists run
// one at a time in request order; and the removal of guide sources that no
// playlist uses.

#include "data/catalog_database.h"
#include "data/epg_dao.h"
#include "frame/async/async_completer.h"
#include "frame/clock.h"
#include "guide/epg_import_run.h"
#include "guide/epg_matcher.h"
#include "sources/epg_source_candidates.h"
#include "sync/epg_sync_result.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <random>

namespace torvel {

class HttpClient;
class SettingsStore;

// Where the import runs: a worker thread of its own, or the service's thread.
enum class EpgSyncRunner { isolate, inlined };

struct EpgSyncLimits {
    qint64 programmesPerChunk = 2000;
    qint64 downloadBytes = 1073741824; // per guide download
    qsizetype sources = kMaxEpgSources;
};

// One answer to a guide request (status 0 and an error when none came).
struct EpgFetchResult {
    int status = 0;
    std::optional<QString> etag;
    std::optional<QString> lastModified;
    std::optional<QString> date;
    std::optional<QString> age;
    bool tooLarge = false;
    std::optional<EpgSyncError> error;
    std::optional<UtcTime> localNow;
    std::optional<qint64> skewMs;
};

// What one guide source goes through in one sync.
struct EpgSourceWork {
    EpgSourceSpec spec;
    qint64 sourceId = 0;
    std::optional<EpgSourceState> state; // before this sync
    QList<EpgChannel> storedChannels;    // before this sync
    bool conditional = false;            // the request carried the stored validators
    bool reached = false;                // the server gave an answer that the download judged
    std::optional<EpgSyncError> error;
    std::optional<QString> message;
    std::optional<EpgImportSource> importSource; // the fresh file
};

// What a guide sync reads and where it runs, beyond the database and the settings.
struct EpgSyncEnvironment {
    // Passwords by credential key; none: every password is missing.
    std::function<QCoro::Task<std::optional<QString>>(QString key)> passwords;
    TimeSource clock = systemUtcNow; // the service clock
    EpgSyncRunner runner = EpgSyncRunner::isolate;
    // The folder of downloaded guides; none: the system temporary folder.
    std::function<QCoro::Task<QString>()> temporaryFolder;
    EpgSyncLimits limits;
};

// The Date header plus the Age header (an integer 0..316,224,000 seconds
// when present), in UTC; none without a valid Date or with a bad Age.
std::optional<UtcTime> serverTimeFromHeaders(const std::optional<QString> &date, const std::optional<QString> &age);

void recordSourceFailure(EpgSourceWork &work, EpgSyncError error, bool reached,
                         std::optional<QString> message = std::nullopt);

// The platform's locale name, such as "fr_CA".
QString systemLocaleName();

// The language of guide display names for the "locale" setting: any value
// but "system" as it is; for "system" the platform locale's language when it
// is "en", "ar" or "fr", else (and when the platform locale cannot be read) "en".
QString guideDisplayLanguage(const QString &localeSetting, const std::function<QString()> &platformLocale);

// A queued guide sync that several callers share: `done` completes once
// `result` is set.
struct EpgSyncTicket {
    CompleterPtr done = makeCompleter();
    std::optional<EpgSyncResult> result;
};
using EpgSyncFuture = std::shared_ptr<EpgSyncTicket>;

// Waits for the sync and gives its result.
QCoro::Task<EpgSyncResult> awaitEpgSync(EpgSyncFuture future);

class EpgSyncService {
public:
    using LocaleSource = std::function<QString()>;
    // One guide sync of a playlist: download and import of its guides.
    using SyncBody = std::function<QCoro::Task<EpgSyncResult>(qint64 playlistId)>;
    using ServerTimeSink = std::function<void(UtcTime server, UtcTime local, qint64 skewMs)>;
    using Environment = EpgSyncEnvironment;

    EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale = systemLocaleName);
    EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale,
                   Environment environment);
    // Stops a running import worker at its next store call and joins it.
    ~EpgSyncService();
    EpgSyncService(const EpgSyncService &) = delete;
    EpgSyncService &operator=(const EpgSyncService &) = delete;

    // Replaces the download and import of syncPlaylist (tests of the queue).
    void setSyncBody(SyncBody body) { body_ = std::move(body); }

    // One sync, timed; never fails: a failure escaping the download or the
    // import gives failed with internal and the elapsed time.
    QCoro::Task<EpgSyncResult> syncPlaylist(qint64 playlistId);

    // The download of one source into a temporary file of `folder`; its
    // effects are on the work item and in the store.
    QCoro::Task<void> downloadSource(HttpClient &client, EpgSourceWork &work, QSet<QString> mappedIds,
                                     ServerTimeSink serverTime, QSet<QString> usedIds, qint64 staleAfterMs,
                                     QString folder);
    // One GET into `filePath` (left untouched unless the answer is a 2xx).
    QCoro::Task<EpgFetchResult> fetchGuide(HttpClient &client, QString url, QString filePath,
                                           std::optional<QString> etag, std::optional<QString> lastModified,
                                           bool noCache);
    // The playlist's sync that is waiting or running, else a new one that
    // starts when the last requested sync has ended, whatever its outcome.
    EpgSyncFuture queueSync(qint64 playlistId);
    // Deletes the stored guide sources whose address no playlist uses
    // (playlistEpgUrls); how many. Never fails: 0 on a failure.
    QCoro::Task<qint64> removeUnusedEpgSources();

    struct MatchingInput {
        QList<EpgMatchChannel> channels; // in no particular order; a key may repeat
        qint64 maxCatchupDays = 0;       // the largest catch-up depth of those channels
    };
    // The playlist's visible live channels (current generation, in a category
    // that is not hidden), with their stored name keys; rows whose key does
    // not parse are skipped. A channel the user linked by hand is matched
    // even when all its categories are hidden: it still plays from the All
    // list and by its number, and its link is the user's own choice.
    QCoro::Task<MatchingInput> liveChannelsForMatching(qint64 playlistId);
    // The playlist's manual links in rowid order; rows whose key does not parse are skipped.
    QCoro::Task<QList<EpgManualLink>> manualLinks(qint64 playlistId);
    // The guide ids that any playlist links to in that source.
    QCoro::Task<QSet<QString>> mappedXmlIds(qint64 sourceId);
    QString displayNameLanguage() const;
    // Runs the incremental vacuum; never fails.
    QCoro::Task<void> cleanupQuietly();

private:
    QCoro::Task<EpgSyncResult> runSync(qint64 playlistId);
    UtcTime now() const { return env_.clock ? env_.clock() : systemUtcNow(); }
    // A new, empty file only the user can read and write; its path.
    QString createTemporaryFile(const QString &folder, qint64 sourceId);

    static QCoro::Task<void> runQueued(EpgSyncService *service, std::shared_ptr<bool> alive, CompleterPtr previous,
                                       qint64 playlistId, EpgSyncFuture future);

    CatalogDatabase &db_;
    const SettingsStore &settings_;
    LocaleSource platformLocale_;
    Environment env_;
    SyncBody body_;
    std::shared_ptr<EpgImportWorkers> workers_ = std::make_shared<EpgImportWorkers>();
    std::mt19937 random_{std::random_device{}()};
    std::map<qint64, EpgSyncFuture> inFlight_;
    CompleterPtr tail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvel
