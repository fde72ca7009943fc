#pragma once
// The navigation shell's fixed tables and rules: the eight destinations and
// the profile menu entries in their order (their labels are texts of the
// shell's catalogue, shell_texts.h), the layout thresholds, the desktop
// shortcut that opens Search and the arrow directions between the television
// rail and the content.

#include "ui/focus/focus_geometry.h"
#include "ui/focus/key_vocabulary.h"
#include "ui/shell/shell_texts.h"

#include <QString>

#include <array>

namespace torvel {

struct ShellEntry {
    ShellText label;
    const char *icon;     // a KitIcon name
    const char *location; // where choosing it goes
};

inline constexpr int kShellDestinationCount = 8;
inline constexpr int kSearchDestination = 4;
inline constexpr int kPhoneMoreIndex = 4;

// Home, Live TV, Movies, Series, Search, Favorites, Playlists, Settings: the
// index is the router's branch index in every layout and language.
const std::array<ShellEntry, kShellDestinationCount> &shellDestinations();
// Account, Help, About, Category order.
const std::array<ShellEntry, 4> &profileMenuEntries();

// The desktop rail is extended from this window width on.
inline constexpr qreal kDesktopRailExtendedFrom = 1100;
inline constexpr qreal kDesktopRailCollapsedWidth = 88;
inline constexpr qreal kDesktopRailExtendedWidth = 264;
inline constexpr qreal kTvRailWidth = 256;
bool desktopRailExtended(qreal windowWidth);
// The height of each television rail item: (available - 8) / 8, within 36..52.
qreal tvRailItemExtent(qreal availableHeight);
// The phone bar's selected item: the destination below 4, else "More".
int phoneNavSelection(int currentBranch);

// Whether a key press is the desktop shortcut of Search: F with Ctrl or
// Meta and without Alt, or "/" (the key, the numpad's divide key or a
// produced "/") with none of Ctrl, Meta and Alt. Repeats and releases are
// not shortcuts.
bool isSearchShortcut(const KeyInput &input);

// The arrow that moves from the rail into the content: Right, or Left when
// the language reads from right to left.
NavDirection towardContent(bool rightToLeft);
NavDirection towardRail(bool rightToLeft);

} // namespace torvel
