#pragma once
// The guide sync service of a database: what it reads before a playlist's
// guide import (the live channels to match, the user's manual links, the
// guide ids already linked per source, the language of guide display names)
// and its closing cleanup; the queue through which guide syncs of all
// playlists run one at a time in request order; and the removal of guide
// sources that no playlist uses.

#include "data/catalog_database.h"
#include "frame/async/async_completer.h"
#include "guide/epg_matcher.h"
#include "sync/epg_sync_result.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <memory>

namespace torvel {

class SettingsStore;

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

    EpgSyncService(CatalogDatabase &db, const SettingsStore &settings, LocaleSource platformLocale = systemLocaleName);
    ~EpgSyncService();
    EpgSyncService(const EpgSyncService &) = delete;
    EpgSyncService &operator=(const EpgSyncService &) = delete;

    // The import that syncPlaylist runs. Until one is set, every sync ends
    // failed (internal) with a log line saying that guide import is missing.
    void setSyncBody(SyncBody body) { body_ = std::move(body); }

    // One sync, timed; never fails: a failure escaping the import gives
    // failed with internal and the elapsed time.
    QCoro::Task<EpgSyncResult> syncPlaylist(qint64 playlistId);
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
    // not parse are skipped.
    QCoro::Task<MatchingInput> liveChannelsForMatching(qint64 playlistId);
    // The playlist's manual links in rowid order; rows whose key does not parse are skipped.
    QCoro::Task<QList<EpgManualLink>> manualLinks(qint64 playlistId);
    // The guide ids that any playlist links to in that source.
    QCoro::Task<QSet<QString>> mappedXmlIds(qint64 sourceId);
    QString displayNameLanguage() const;
    // Runs the incremental vacuum; never fails.
    QCoro::Task<void> cleanupQuietly();

private:
    static QCoro::Task<void> runQueued(EpgSyncService *service, std::shared_ptr<bool> alive, CompleterPtr previous,
                                       qint64 playlistId, EpgSyncFuture future);

    CatalogDatabase &db_;
    const SettingsStore &settings_;
    LocaleSource platformLocale_;
    SyncBody body_;
    std::map<qint64, EpgSyncFuture> inFlight_;
    CompleterPtr tail_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace torvel
