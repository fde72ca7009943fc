#pragma once
// The rules shared by the settings screens: which control of a stepper
// takes the initial focus, where a section draws its dividers and when the
// settings home and the playback screen split into two columns. The rows'
// layout, current choice and chip focus are the kit's (settings_rows.h).

#include "ui/kit/kit_rules.h"
#include "ui/kit/settings_rows.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace torvel {

// How a row lays out, which option a choice shows as current and which chip
// of a choice group takes the initial focus are the kit's (ui/kit/settings_rows.h).

enum class StepperFocus { none, minus, plus };

// The stepper button that takes the initial focus: with autofocus, minus
// when it is enabled, else plus when it is enabled, else none.
StepperFocus stepperInitialFocus(bool autofocus, bool canDecrement, bool canIncrement);

// Whether a section draws a divider above its row `index`: between
// consecutive rows only, never before the first or after the last.
bool settingsDividerAbove(int index, int rowCount);
// The dividers a section of `rowCount` rows draws.
int settingsDividerCount(int rowCount);

// The settings home shows its sections in two columns from this window
// width on; the first column takes the first half rounded up.
inline constexpr qreal kSettingsHomeTwoColumnsFrom = 840;
inline constexpr qreal kSettingsColumnGap = 24;
bool settingsHomeTwoColumns(qreal windowWidth);
int settingsHomeFirstColumnCount(int sectionCount);

// The playback screen's preview panel beside the sections.
inline constexpr qreal kSubtitlePreviewPanelWidth = 380;
inline constexpr qreal kPlaybackSectionsMinWidth = 520;
inline constexpr qreal kSettingsPageMaxContentWidth = 1120;
// The width of a settings page's content: the screen width less twice the
// page gutter, within 0 .. 1120.
qreal settingsPageContentWidth(qreal screenWidth);
// Two columns (sections, then the preview panel) when the content width
// leaves at least 520 for the sections beside the gap and the panel: from a
// screen width of 988.
bool playbackTwoColumns(qreal screenWidth);

} // namespace torvel
