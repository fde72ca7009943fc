#pragma once
// The outcome of one playlist's guide sync, as the scheduler sees it: its
// phase, the failure kind (never a message), one report per guide source,
// and the server clock reading of the first guide download, when there was
// one, with the app clock's time of its arrival and the offset in force then.

#include "sync/sync_values.h"

#include <QList>

namespace torvel {

enum class EpgSyncError {
    authBlocked,
    credentialsMissing,
    emptyGuide,
    httpStatus,
    incomplete,
    internal,
    network,
    notModifiedWhileStale,
    playlistMissing,
    storage,
    timeout,
    tls,
    tooLarge,
    unreadableProgrammes, // the guide has programmes of wanted channels, and none of them reads
    unsupportedContent,
};
TORVEL_ENUM_TABLE(EpgSyncError, {authBlocked, u"authBlocked"}, {credentialsMissing, u"credentialsMissing"},
                  {emptyGuide, u"emptyGuide"}, {httpStatus, u"httpStatus"}, {incomplete, u"incomplete"},
                  {internal, u"internal"}, {network, u"network"}, {notModifiedWhileStale, u"notModifiedWhileStale"},
                  {playlistMissing, u"playlistMissing"}, {storage, u"storage"}, {timeout, u"timeout"}, {tls, u"tls"},
                  {tooLarge, u"tooLarge"}, {unreadableProgrammes, u"unreadableProgrammes"},
                  {unsupportedContent, u"unsupportedContent"});

enum class EpgSourceOutcome { updated, notModified, failed };
TORVEL_ENUM_TABLE(EpgSourceOutcome, {updated, u"updated"}, {notModified, u"notModified"}, {failed, u"failed"});

struct EpgSourceReport {
    qint64 sourceId = 0;
    QString url; // identity address, redacted
    EpgSourceOutcome outcome = EpgSourceOutcome::updated;
    std::optional<EpgSyncError> error;
    std::optional<QString> message; // redacted
    qint64 programmes = 0;
    qint64 channels = 0;
    bool pass1Ran = false;
    bool conditional = false;

    bool operator==(const EpgSourceReport &) const = default;
};

struct EpgSyncResult {
    EpgSyncResult(qint64 playlistId, SyncPhase phase, std::chrono::microseconds elapsed)
        : playlistId(playlistId), phase(phase), elapsed(elapsed)
    {}

    qint64 playlistId = 0;
    SyncPhase phase = SyncPhase::done;
    std::optional<EpgSyncError> error;
    QList<EpgSourceReport> sources;
    qint64 mappedChannels = 0;
    std::optional<UtcTime> serverDate;
    std::optional<UtcTime> serverDateReceivedAt;
    std::optional<long long> skewAtReceiptMs;
    std::chrono::microseconds elapsed{0};

    bool operator==(const EpgSyncResult &) const = default;
};

} // namespace torvel
