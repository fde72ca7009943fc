/*
 * Works out what the gate shows as plain functions of the values handed in; only FirstSyncExit
 * keeps state, the latch that lets one navigation through. In decideFirstSyncView the later flags
 * build on the earlier ones, so the order of its assignments matters.
 */
#include "ui/live/first_sync_gate.h"

#include <algorithm>
#include <cmath>

namespace torvel {

std::optional<double> firstSyncBarFill(std::optional<double> fraction)
{
    if (!fraction || !std::isfinite(*fraction))
        return std::nullopt;
    return std::clamp(*fraction, 0.0, 1.0);
}

std::optional<int> firstSyncPercent(std::optional<double> fraction)
{
    const auto fill = firstSyncBarFill(fraction);
    if (!fill)
        return std::nullopt;
    // Rounded to nearest, so 0.996 already reads 100.
    return static_cast<int>(std::lround(*fill * 100));
}

bool isLoginFailureKind(const std::optional<QString> &error)
{
    return error && (*error == u"authRejected" || *error == u"authBlocked" || *error == u"credentialsMissing");
}

FirstSyncView decideFirstSyncView(const FirstSyncInputs &in)
{
    FirstSyncView v;
    if (in.playlistGone) {
        v.gone = true;
        return v;
    }
    constexpr Section order[] = {Section::live, Section::movie, Section::series};
    std::array<bool, 3> ready{};
    // An existing generation is enough, so a section stored by an earlier sync stays ready while a
    // new one runs or fails.
    for (std::size_t i = 0; i < 3; ++i)
        ready[i] = (in.progress && in.progress->flipped.contains(order[i])) || in.generations[i] >= 1;
    v.liveReady = ready[0];
    v.isActive = in.activePlaylistId && *in.activePlaylistId == in.playlistId;
    v.autoOpen = v.liveReady && v.isActive;
    // Once live is ready a failed sync no longer counts as failed here, which also rules out
    // loginFailure below.
    v.failed = in.progress && in.progress->phase == SyncPhase::failed && !v.liveReady;
    v.loginFailure = v.failed && isLoginFailureKind(in.progress->error);
    v.offerSwitch = v.liveReady && !v.isActive && in.activePlaylistId.has_value();
    const bool running = in.progress && in.progress->phase == SyncPhase::running;
    for (std::size_t i = 0; i < 3; ++i)
        v.sections[i] = ready[i]  ? FirstSyncSectionState::ready
                        : running ? FirstSyncSectionState::loading
                                  : FirstSyncSectionState::waiting;
    return v;
}

bool FirstSyncExit::go(const QString &location)
{
    if (navigated_)
        return false;
    // Set before the call, so a navigation that comes back into go() finds the way already taken.
    navigated_ = true;
    navigate_(location);
    return true;
}

} // namespace torvel
