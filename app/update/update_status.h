#pragma once
// What the update controller publishes: the newest release it found, what
// it is doing with it, and how the last check and the last flow ended.

#include "update/signed_documents.h"

#include <QString>

#include <optional>

namespace torvel {

enum class UpdatePhase {
    idle,
    checking,
    downloading,
    verifying,
    needsPermission,
    installing,
    waitingInstaller,
    cancelled,
    error
};
enum class UpdateErrorKind { damaged, install, network, signature, space };
// `refused`: the server sent a document older than one accepted before (a
// replay); the state stays as the accepted ones decided it.
enum class UpdateCheckOutcome { disabled, upToDate, optional, forced, failed, refused };

struct UpdateStatus {
    std::optional<ReleaseManifest> release;
    std::optional<UpdateFile> file;
    bool forced = false;
    UpdatePhase phase = UpdatePhase::idle;
    qint64 received = 0;
    qint64 total = 0;
    std::optional<UpdateErrorKind> errorKind;
    std::optional<QString> errorDetail;
    std::optional<qint64> neededBytes;
    bool checked = false;
    bool failed = false;

    bool isBusy() const;
    QString toString() const;
    friend bool operator==(const UpdateStatus &, const UpdateStatus &) = default;
};
size_t qHash(const UpdateStatus &status, size_t seed = 0) noexcept;

} // namespace torvel
