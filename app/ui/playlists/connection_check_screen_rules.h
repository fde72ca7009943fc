#pragma once
// The rules of the connection check page: the status each item shows, its
// chip, tone, detail and time texts, and the summary over the five results.

#include "frame/l10n/app_localizations.h"
#include "sources/connection_check.h"
#include "ui/playlists/playlists_texts.h"

#include <QString>

#include <chrono>
#include <map>
#include <optional>

namespace torvel {

using CheckResults = std::map<CheckItem, CheckStepResult>;

// The item's own result, else running while the run goes on, else pending.
CheckStatus shownCheckStatus(const CheckResults &results, CheckItem item, bool running);
// Results that failed or timed out.
int checkFailedCount(const CheckResults &results);
// The run has ended and every item has its result.
bool checkFinished(const CheckResults &results, bool running);

// The item's label and icon.
struct CheckItemFace {
    PlaylistsText label = PlaylistsText::checkItemInternet;
    QString icon;
};
CheckItemFace checkItemFace(CheckItem item);

// The chip of a shown status, and the tone of the item's badge.
struct CheckChipFace {
    PlaylistsText text = PlaylistsText::checkStatusWaiting;
    QString icon;
    int tone = 0;
    bool operator==(const CheckChipFace &) const = default;
};
CheckChipFace checkChipFace(CheckStatus status);
QString checkChipText(const AppLocalizations &l10n, CheckStatus status);
int checkItemTone(CheckStatus status);

// Tenths of a second, half up (times are never negative), in a left-to-right isolate:
// 1,250 ms is "1.3 s" (" ث" in Arabic).
QString checkElapsedText(const AppLocalizations &l10n, std::chrono::milliseconds elapsed);
// The time beside the chip: none without a result and for a skipped one.
std::optional<QString> checkTimeText(const AppLocalizations &l10n, const std::optional<CheckStepResult> &result);
// The line under the item's label; empty when there is none. A failure with
// an error status is told as the server's answer ("The server answered: not
// found (404)").
QString checkDetailText(const AppLocalizations &l10n, const std::optional<CheckStepResult> &result);

struct CheckSummaryFace {
    int tone = 0;
    QString icon;
    QString title;
    QString message;
    // The card takes its tone only once finished; the badge is filled when
    // every check passed.
    bool toned = false;
    bool filled = false;
    bool operator==(const CheckSummaryFace &) const = default;
};
CheckSummaryFace checkSummaryFace(const AppLocalizations &l10n, const CheckResults &results, bool running);

// Run again beside the texts from a card of 568; the time before the chip
// from a screen of 600.
inline constexpr double kCheckButtonInlineWidth = 568;
inline constexpr double kCheckTimeInlineWidth = 600;
inline bool checkButtonInline(double cardWidth) { return cardWidth >= kCheckButtonInlineWidth; }
inline bool checkTimeInline(double screenWidth) { return screenWidth >= kCheckTimeInlineWidth; }

} // namespace torvel
