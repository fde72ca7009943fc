#pragma once
// The vocabulary of a catalog refresh: the request that crosses to the sync
// worker, the phases and progress of a job, the report of each committed
// section, the result, the failure kinds with the exception that carries one,
// and guardDatabaseCall, through which every database step of a refresh runs.
// Requests, progress, reports and results are plain values that can be
// copied between threads.

#include "data/database_error.h"
#include "data/item_key.h"
#include "data/value_support.h"
#include "sources/playlist.h"

#include <QCoroTask>

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

namespace torvel {

struct CatalogSyncTuning {
    int maxConcurrentRequests = 2;
    int batchSize = 2000;
    std::chrono::milliseconds requestSpacing{200};
    std::chrono::milliseconds progressInterval{250};

    bool operator==(const CatalogSyncTuning &) const = default;
};

struct CatalogSyncRequest {
    Playlist playlist;
    // The Xtream password from the credential store; none for M3U playlists.
    std::optional<QString> password;
    // App clock minus device clock at the start of the job.
    qint64 clockOffsetMicros = 0;
    CatalogSyncTuning tuning;

    bool operator==(const CatalogSyncRequest &) const = default;
    // "CatalogSyncRequest(Playlist(...), password: ***, clockOffsetMicros: 0)";
    // the password only ever as "***".
    QString toString() const;
};

enum class SyncPhase { queued, running, done, failed, cancelled };
TORVEL_ENUM_TABLE(SyncPhase, {queued, u"queued"}, {running, u"running"}, {done, u"done"}, {failed, u"failed"},
                  {cancelled, u"cancelled"});
// "SyncPhase.running".
inline QString toString(SyncPhase phase) { return qualifiedEnumText(phase); }

enum class CatalogSyncError {
    network,
    timeout,
    tls,
    httpStatus,
    htmlPage,
    emptyResponse,
    unexpectedResponse,
    rateLimited,
    authRejected,
    accountStatus,
    m3uRejected,
    storage,
    noSpace,
    internal,
    authBlocked,
    credentialsMissing,
    fileMissing,
    playlistMissing,
};
TORVEL_ENUM_TABLE(CatalogSyncError, {network, u"network"}, {timeout, u"timeout"}, {tls, u"tls"},
                  {httpStatus, u"httpStatus"}, {htmlPage, u"htmlPage"}, {emptyResponse, u"emptyResponse"},
                  {unexpectedResponse, u"unexpectedResponse"}, {rateLimited, u"rateLimited"},
                  {authRejected, u"authRejected"}, {accountStatus, u"accountStatus"}, {m3uRejected, u"m3uRejected"},
                  {storage, u"storage"}, {noSpace, u"noSpace"}, {internal, u"internal"}, {authBlocked, u"authBlocked"},
                  {credentialsMissing, u"credentialsMissing"}, {fileMissing, u"fileMissing"},
                  {playlistMissing, u"playlistMissing"});
// "CatalogSyncError.storage".
inline QString toString(CatalogSyncError error) { return qualifiedEnumText(error); }

struct SyncProgress {
    qint64 playlistId = 0;
    SyncPhase phase = SyncPhase::queued;
    // Sections already visible in their new generation.
    std::set<Section> flipped;
    // 0..1; none when it cannot be estimated.
    std::optional<double> fraction;
    // The CatalogSyncError's name of a failed job.
    std::optional<QString> error;
    // The error status the provider answered a failed job with.
    std::optional<int> httpStatus;

    bool operator==(const SyncProgress &) const = default;
    // "SyncProgress(3, running, flipped: {Section.live}, fraction: 0.5, error: null)", redacted;
    // ", httpStatus: 404" before the ")" when there is one.
    QString toString() const;
};

struct SectionSyncReport {
    Section section = Section::live;
    qint64 items = 0;
    // Categories visible before the commit that the new generation lacks, and their names.
    qint64 removed = 0;
    QStringList removedCategoryNames;
    qint64 added = 0;
    // Fetched category by category.
    bool fallback = false;
    qint64 requests = 0;

    bool operator==(const SectionSyncReport &) const = default;
    // "SectionSyncReport(live, items: 10, removed: 1, added: 2, fallback: false, requests: 3)"; no names.
    QString toString() const;
};

struct CatalogSyncResult {
    qint64 playlistId = 0;
    // done, failed or cancelled.
    SyncPhase phase = SyncPhase::done;
    // Only for failed: the kind, never a message.
    std::optional<CatalogSyncError> error;
    // Only for failed: the error status of the provider's answer (outside
    // 200 to 299) that ended the job.
    std::optional<int> httpStatus;
    // One report per committed section.
    std::map<Section, SectionSyncReport> sections;
    bool authBlocked = false;
    std::chrono::microseconds elapsed{0};

    bool operator==(const CatalogSyncResult &) const = default;
    // "CatalogSyncResult(3, failed, error: storage, sections: {}, authBlocked: false,
    // elapsed: 0:01:02.500000)", redacted; ", httpStatus: 404" before the ")" when there is one.
    QString toString() const;
};

// What a step of a refresh raises; the run reports the kind.
class CatalogSyncException : public std::runtime_error {
public:
    explicit CatalogSyncException(CatalogSyncError kind, std::optional<QString> message = std::nullopt);
    CatalogSyncError kind() const { return kind_; }
    const std::optional<QString> &message() const { return message_; }

private:
    CatalogSyncError kind_;
    std::optional<QString> message_;
};

// Inside a catch block: rethrows the current exception, a database failure
// as CatalogSyncException(storage, "database: " and the failure's type name).
// Argument and state errors of the database layer are programming errors
// (a generation that is no longer pending among them) and pass unchanged, as
// does everything else.
[[noreturn]] void rethrowAsSyncFailure();

// Runs a database step and returns its result; its failures as above.
template <typename F>
auto guardDatabaseCall(F &&step) -> decltype(step())
{
    try {
        return step();
    } catch (...) {
        rethrowAsSyncFailure();
    }
}

template <typename T>
QCoro::Task<T> guardDatabaseCall(QCoro::Task<T> step)
{
    try {
        if constexpr (std::is_void_v<T>)
            co_await std::move(step);
        else
            co_return co_await std::move(step);
    } catch (...) {
        rethrowAsSyncFailure();
    }
}

} // namespace torvel
