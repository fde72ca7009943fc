/*
 * Holds the shell's navigation tables and its small layout and key decisions. The functions keep
 * no state beyond the two constant tables, which are built on first use, so the same input gives
 * the same answer.
 */
#include "ui/shell/shell_rules.h"

#include <algorithm>

namespace torvel {

// The order is a contract: kSearchDestination points at index 4, and phoneNavSelection() relies on
// the first four entries being the phone bar's own items.
const std::array<ShellEntry, kShellDestinationCount> &shellDestinations()
{
    static const std::array<ShellEntry, kShellDestinationCount> table{{
        {ShellText::home, "home", "/home"},
        {ShellText::liveTv, "liveTv", "/live"},
        {ShellText::movies, "movie", "/movies"},
        {ShellText::series, "series", "/series"},
        {ShellText::search, "search", "/search"},
        {ShellText::favorites, "heart", "/favorites"},
        {ShellText::playlists, "playlistPlay", "/playlists"},
        {ShellText::settings, "settings", "/settings"},
    }};
    return table;
}

const std::array<ShellEntry, 4> &profileMenuEntries()
{
    static const std::array<ShellEntry, 4> table{{
        {ShellText::account, "account", "/account"},
        {ShellText::help, "help", "/help"},
        {ShellText::about, "info", "/about"},
        {ShellText::categoryOrder, "sort", "/categories"},
    }};
    return table;
}

bool desktopRailExtended(qreal windowWidth) { return windowWidth >= kDesktopRailExtendedFrom; }

// A height of 400 gives 49; 200 gives 24, raised to 36; 1080 gives 134, lowered to 52.
qreal tvRailItemExtent(qreal availableHeight) { return std::clamp((availableHeight - 8) / 8, 36.0, 52.0); }

// Branch 2 stays 2, while 6 and a negative branch both give 4.
int phoneNavSelection(int currentBranch)
{
    return currentBranch >= 0 && currentBranch < 4 ? currentBranch : kPhoneMoreIndex;
}

bool isSearchShortcut(const KeyInput &input)
{
    if (input.phase != KeyPhase::down)
        return false;
    const bool ctrl = input.modifiers.testFlag(Qt::ControlModifier);
    const bool meta = input.modifiers.testFlag(Qt::MetaModifier);
    const bool alt = input.modifiers.testFlag(Qt::AltModifier);
    if (input.key == Qt::Key_F && (ctrl || meta) && !alt)
        return true;
    // Ctrl+Alt+F fails the test above and is refused here. Shift is not examined, so a layout that
    // types "/" with Shift still works.
    if (ctrl || meta || alt)
        return false;
    return input.key == Qt::Key_Slash || input.text == QLatin1String("/");
}

NavDirection towardContent(bool rightToLeft) { return rightToLeft ? NavDirection::left : NavDirection::right; }
NavDirection towardRail(bool rightToLeft) { return rightToLeft ? NavDirection::right : NavDirection::left; }

} // namespace torvel
