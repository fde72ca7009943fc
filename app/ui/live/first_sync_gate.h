#pragma once
// What the first-sync gate of a playlist shows and where it goes, from the
// watched values alone: the playlist (or its absence), the sync progress,
// the active playlist and the section states. The gate leaves at most once
// (FirstSyncExit); "Change login" and "Edit playlist" push over it instead.

#include "data/item_key.h"
#include "sync/sync_values.h"

#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace torvel {

enum class FirstSyncSectionState { waiting, loading, ready };
TORVEL_ENUM_TABLE(FirstSyncSectionState, {waiting, u"waiting"}, {loading, u"loading"}, {ready, u"ready"});

// The percentage shown: clamp(fraction, 0, 1) × 100 rounded; none without a
// finite fraction.
std::optional<int> firstSyncPercent(std::optional<double> fraction);
// The bar's fill, 0..1; none draws the skeleton bar.
std::optional<double> firstSyncBarFill(std::optional<double> fraction);
// "authRejected", "authBlocked" and "credentialsMissing".
bool isLoginFailureKind(const std::optional<QString> &error);

struct FirstSyncInputs {
    // The playlist watch has answered that the playlist does not exist.
    bool playlistGone = false;
    std::optional<SyncProgress> progress;
    // The active playlist id: none while pending or when none is active.
    std::optional<qint64> activePlaylistId;
    qint64 playlistId = 0;
    // Current generation of live, movie, series.
    std::array<qint64, 3> generations{};
};

struct FirstSyncView {
    bool gone = false;
    bool liveReady = false;
    bool isActive = false;
    bool autoOpen = false; // when the gate has not navigated yet
    bool failed = false;
    bool loginFailure = false;
    bool offerSwitch = false;
    std::array<FirstSyncSectionState, 3> sections{};
};

FirstSyncView decideFirstSyncView(const FirstSyncInputs &in);

// The gate's one way out: the first go() navigates, later ones do nothing.
class FirstSyncExit {
public:
    explicit FirstSyncExit(std::function<void(const QString &)> navigate) : navigate_(std::move(navigate)) {}
    bool go(const QString &location);
    bool navigated() const { return navigated_; }

private:
    std::function<void(const QString &)> navigate_;
    bool navigated_ = false;
};

} // namespace torvel
