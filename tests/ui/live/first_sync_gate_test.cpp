/*
 * Pins down the decisions behind a first-sync screen as plain value checks, with no widgets or
 * real sync involved. A progress fraction becomes a percentage and a bar fill, a bundle of inputs
 * becomes one view, and an exit object passes on a single navigation. The first two tests walk
 * tables, tracing each row so that a failure names its case, and the last makes its calls in order
 * because the first one changes the result of those after it.
 */
#include "ui/live/first_sync_gate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

using S = FirstSyncSectionState;

TEST(FirstSyncGate, PercentageAndBarFollowTheClampedFiniteFraction)
{
    // The percentage rounds to the nearest whole number, halves upward: 0.996 gives 100 and 0.005
    // gives 1, while the fill keeps the unrounded value. Finite values outside 0 to 1 are clamped,
    // so 1.7 fills the bar, but infinity yields no value instead of clamping to 1.0.
    const struct {
        std::optional<double> fraction;
        std::optional<int> percent;
        std::optional<double> fill;
    } rows[] = {
        {0.996, 100, 0.996},
        {1.7, 100, 1.0},
        {-0.2, 0, 0.0},
        {0.504, 50, 0.504},
        {0.005, 1, 0.005},
        {std::nan(""), std::nullopt, std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.fraction ? std::to_string(*r.fraction) : "none");
        EXPECT_EQ(firstSyncPercent(r.fraction), r.percent);
        EXPECT_EQ(firstSyncBarFill(r.fraction), r.fill);
    }
}

// The id is fixed at 5 to match the playlistId of the table rows, so a row varies only the phase,
// the flipped sections and the error kind.
SyncProgress progress(SyncPhase phase, std::set<Section> flipped = {}, std::optional<QString> error = std::nullopt)
{
    return {.playlistId = 5, .phase = phase, .flipped = std::move(flipped), .fraction = 0.3, .error = error};
}

TEST(FirstSyncGate, TheWatchedValuesDecideStatesFailureAndWhereToGo)
{
    const struct {
        const char *name;
        // Fields a row omits keep their defaults; leaving out activePlaylistId is how a row says
        // that no playlist is active.
        FirstSyncInputs in;
        // With live ready, an active id equal to playlistId opens it (5 and 5), a different one
        // offers the switch (8 and 5), and none does neither. A failed phase counts as failed only
        // while live is not ready.
        bool autoOpen, failed, loginFailure, offerSwitch;
        // Live comes first, as in generations, where {1, 0, 0} makes only the first entry ready.
        // Ready wins over the phase; otherwise running means loading, and queued, failed or no
        // progress means waiting.
        std::array<S, 3> sections;
    } cases[] = {
        {"before the first event",
         {.activePlaylistId = 5, .playlistId = 5},
         false,
         false,
         false,
         false,
         {S::waiting, S::waiting, S::waiting}},
        {"running: every unsynced section loads",
         {.progress = progress(SyncPhase::running), .activePlaylistId = 5, .playlistId = 5},
         false,
         false,
         false,
         false,
         {S::loading, S::loading, S::loading}},
        {"live flipped while active opens live",
         {.progress = progress(SyncPhase::running, {Section::live}), .activePlaylistId = 5, .playlistId = 5},
         true,
         false,
         false,
         false,
         {S::ready, S::loading, S::loading}},
        {"live from an earlier sync, queued",
         {.progress = progress(SyncPhase::queued), .activePlaylistId = 5, .playlistId = 5, .generations = {1, 0, 0}},
         true,
         false,
         false,
         false,
         {S::ready, S::waiting, S::waiting}},
        {"live ready, another playlist active: the switch offer",
         {.progress = progress(SyncPhase::running, {Section::live}), .activePlaylistId = 8, .playlistId = 5},
         false,
         false,
         false,
         true,
         {S::ready, S::loading, S::loading}},
        {"live ready, none active: neither offer nor opening",
         {.progress = progress(SyncPhase::running, {Section::live}), .playlistId = 5},
         false,
         false,
         false,
         false,
         {S::ready, S::loading, S::loading}},
        {"authBlocked before live",
         {.progress = progress(SyncPhase::failed, {}, QStringLiteral("authBlocked")),
          .activePlaylistId = 5,
          .playlistId = 5},
         false,
         true,
         true,
         false,
         {S::waiting, S::waiting, S::waiting}},
        {"credentialsMissing",
         {.progress = progress(SyncPhase::failed, {}, QStringLiteral("credentialsMissing")), .playlistId = 5},
         false,
         true,
         true,
         false,
         {S::waiting, S::waiting, S::waiting}},
        {"another failure kind",
         {.progress = progress(SyncPhase::failed, {}, QStringLiteral("network")), .playlistId = 5},
         false,
         true,
         false,
         false,
         {S::waiting, S::waiting, S::waiting}},
        {"failed without a kind",
         {.progress = progress(SyncPhase::failed), .playlistId = 5},
         false,
         true,
         false,
         false,
         {S::waiting, S::waiting, S::waiting}},
        {"a failure after live is not a failure",
         {.progress = progress(SyncPhase::failed, {Section::live}, QStringLiteral("authRejected")), .playlistId = 5},
         false,
         false,
         false,
         false,
         {S::ready, S::waiting, S::waiting}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const FirstSyncView v = decideFirstSyncView(c.in);
        EXPECT_FALSE(v.gone);
        EXPECT_EQ(v.autoOpen, c.autoOpen);
        EXPECT_EQ(v.failed, c.failed);
        EXPECT_EQ(v.loginFailure, c.loginFailure);
        EXPECT_EQ(v.offerSwitch, c.offerSwitch);
        EXPECT_EQ(v.sections, c.sections);
    }
    // Checked apart from the table, whose rows all expect gone to be false; a removed playlist is
    // reported even when the progress says failed.
    EXPECT_TRUE(decideFirstSyncView({.playlistGone = true, .progress = progress(SyncPhase::failed)}).gone);
}

TEST(FirstSyncGate, TheGateLeavesOnceWhateverAsksNext)
{
    QStringList went;
    // The callback holds a reference to went, so the list is declared first and outlives exit.
    FirstSyncExit exit([&](const QString &l) { went << l; });
    EXPECT_TRUE(exit.go(QStringLiteral("/live")));
    EXPECT_FALSE(exit.go(QStringLiteral("/live")));
    // A different target is refused too: the first successful go settles the exit, not the route
    // it named.
    EXPECT_FALSE(exit.go(QStringLiteral("/playlists")));
    EXPECT_EQ(went, QStringList{QStringLiteral("/live")});
    EXPECT_TRUE(exit.navigated());
}

} // namespace
} // namespace torvel
