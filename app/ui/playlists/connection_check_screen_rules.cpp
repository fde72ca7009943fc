/*
 * Maps check results to what the page shows: statuses to labels, icons, tones and texts, and the
 * whole set to one summary. The results map may lack items, and a missing entry has a meaning of
 * its own, which shownCheckStatus() and checkFinished() settle with the help of the running flag.
 * checkSummaryFace() builds on checkFinished() and checkFailedCount(). The functions hold no state
 * of their own.
 */
#include "ui/playlists/connection_check_screen_rules.h"

#include "frame/l10n/l10n.h"
#include "ui/kit/theme.h"
#include "ui/playlists/playlist_failure_texts.h"

#include <algorithm>

namespace torvel {

CheckStatus shownCheckStatus(const CheckResults &results, CheckItem item, bool running)
{
    if (auto it = results.find(item); it != results.end())
        return it->second.status;
    // While a run goes on, every item without a result shows as running, not just the one being
    // worked on.
    return running ? CheckStatus::running : CheckStatus::pending;
}

int checkFailedCount(const CheckResults &results)
{
    int count = 0;
    for (const auto &[item, result] : results) {
        // A skipped step is not a failure, so a run with skipped steps can still end as all good.
        if (result.status == CheckStatus::failed || result.status == CheckStatus::timedOut)
            ++count;
    }
    return count;
}

bool checkFinished(const CheckResults &results, bool running)
{
    if (running)
        return false;
    // A run that stopped early, or one not started yet, leaves items without results and so does
    // not count as finished.
    for (CheckItem item : kCheckItems) {
        if (!results.contains(item))
            return false;
    }
    return true;
}

CheckItemFace checkItemFace(CheckItem item)
{
    using T = PlaylistsText;
    switch (item) {
    case CheckItem::internet: return {T::checkItemInternet, QStringLiteral("wifi")};
    case CheckItem::api: return {T::checkItemApi, QStringLiteral("server")};
    case CheckItem::playlist: return {T::checkItemPlaylist, QStringLiteral("playlistPlay")};
    case CheckItem::catalog: return {T::checkItemCatalog, QStringLiteral("videoLibrary")};
    // The last case leaves the switch so that the function returns on every path; with no default
    // label, compilers can warn about an enumerator not handled here.
    case CheckItem::images: break;
    }
    return {T::checkItemImages, QStringLiteral("image")};
}

CheckChipFace checkChipFace(CheckStatus status)
{
    using T = PlaylistsText;
    switch (status) {
    case CheckStatus::pending: return {T::checkStatusWaiting, QStringLiteral("clock"), Theme::Neutral};
    case CheckStatus::running: return {T::checkRunningTitle, QStringLiteral("moreHoriz"), Theme::Info};
    case CheckStatus::ok: return {T::checkStatusOk, QStringLiteral("checkCircle"), Theme::Success};
    case CheckStatus::failed: return {T::checkStatusFailed, QStringLiteral("error"), Theme::Danger};
    case CheckStatus::timedOut: return {T::checkStatusTimedOut, QStringLiteral("timerOff"), Theme::Danger};
    case CheckStatus::skipped: break;
    }
    return {T::checkStatusSkipped, QStringLiteral("remove"), Theme::Neutral};
}

QString checkChipText(const AppLocalizations &l10n, CheckStatus status)
{
    return catalogueText(l10n, checkChipFace(status).text);
}

// Gives the same tone as checkChipFace() for each status, so the badge and the chip agree as long
// as both are changed together.
int checkItemTone(CheckStatus status)
{
    switch (status) {
    case CheckStatus::ok: return Theme::Success;
    case CheckStatus::failed:
    case CheckStatus::timedOut: return Theme::Danger;
    case CheckStatus::running: return Theme::Info;
    case CheckStatus::pending:
    case CheckStatus::skipped: break;
    }
    return Theme::Neutral;
}

QString checkElapsedText(const AppLocalizations &l10n, std::chrono::milliseconds elapsed)
{
    // A step's time never runs backwards; half a tenth rounds up.
    const qint64 tenths = (std::max<qint64>(0, elapsed.count()) + 50) / 100;
    // The tenths are split again into whole seconds and one digit: 61,960 ms makes 620 tenths,
    // shown as 62 and 0, and a negative time makes 0 and 0.
    return isolateLtr(
        catalogueText(l10n, PlaylistsText::checkSeconds, formatThousands(tenths / 10), QString::number(tenths % 10)));
}

std::optional<QString> checkTimeText(const AppLocalizations &l10n, const std::optional<CheckStepResult> &result)
{
    if (!result || result->status == CheckStatus::skipped)
        return std::nullopt;
    return checkElapsedText(l10n, result->elapsed);
}

QString checkDetailText(const AppLocalizations &l10n, const std::optional<CheckStepResult> &result)
{
    using T = PlaylistsText;
    if (!result)
        return {};
    switch (result->status) {
    case CheckStatus::skipped:
        // Only the picture step has its own reason for being skipped.
        return catalogueText(l10n, result->item == CheckItem::images ? T::checkNoPictures : T::checkNotNeeded);
    case CheckStatus::timedOut: return catalogueText(l10n, T::checkNoAnswer);
    case CheckStatus::failed: {
        // The server's own answer says more than any guess at its kind.
        if (result->httpStatus)
            return serverAnswerText(l10n, *result->httpStatus);
        T text = T::checkOther;
        // A failure that carries no kind is read as other, which keeps the general text set above.
        switch (result->failure.value_or(CheckFailure::other)) {
        case CheckFailure::noNetwork: text = T::checkNoNetwork; break;
        case CheckFailure::unreachable: text = T::checkUnreachable; break;
        case CheckFailure::loginRefused: text = T::checkLoginRefused; break;
        case CheckFailure::loginBlocked: text = T::checkLoginBlocked; break;
        case CheckFailure::notPlaylist: text = T::checkNotPlaylist; break;
        case CheckFailure::fileUnreadable: text = T::checkFileUnreadable; break;
        case CheckFailure::catalogEmpty: text = T::checkCatalogEmpty; break;
        case CheckFailure::other: break;
        }
        return catalogueText(l10n, text);
    }
    case CheckStatus::ok:
        if (result->counts) {
            // Each number gets its own left-to-right isolate, so its digits and separators keep
            // their order inside a right-to-left sentence.
            const auto count = [](qint64 n) { return isolateLtr(formatThousands(n)); };
            return catalogueText(l10n, T::checkCatalogCounts, count(result->counts->live),
                                 count(result->counts->movies), count(result->counts->series));
        }
        return {};
    case CheckStatus::pending:
    case CheckStatus::running: break;
    }
    return {};
}

CheckSummaryFace checkSummaryFace(const AppLocalizations &l10n, const CheckResults &results, bool running)
{
    using T = PlaylistsText;
    // This also covers the time before the first run, when nothing is running but results are
    // missing; the running texts are shown then as well.
    if (!checkFinished(results, running))
        return {Theme::Info,
                QStringLiteral("network"),
                catalogueText(l10n, T::checkRunningTitle),
                catalogueText(l10n, T::checkRunningMessage),
                false,
                false};
    const int failed = checkFailedCount(results);
    if (failed > 0)
        return {Theme::Danger,
                QStringLiteral("reportProblem"),
                l10n.checksNeedAttentionText(failed),
                catalogueText(l10n, T::checkAttentionMessage),
                true,
                false};
    // Reached only with a result for each item and none failed or timed out.
    return {Theme::Success,
            QStringLiteral("verified"),
            catalogueText(l10n, T::checkAllGoodTitle),
            catalogueText(l10n, T::checkAllGoodMessage),
            true,
            true};
}

} // namespace torvel
