#pragma once
// The rules shared by the settings-style screens: how a row lays out its
// title block and trailing control by width, which option a choice shows as
// current, which control of a stepper or a chip group takes the initial
// focus, where a section draws its dividers and when the settings home and
// the playback screen split into two columns.

#include "ui/kit/kit_rules.h"

#include <QtGlobal>

#include <optional>
#include <vector>

namespace torvel {

// Rows narrower than this move their value pill, or a stacked trailing
// control, under the title block.
inline constexpr qreal kSettingsRowNarrowBelow = 384;

enum class SettingsRowLayout {
    // The title block, then under it the trailing control at the end edge,
    // scaled down to fit.
    stackedColumn,
    // The title block with the value pill under the subtitle, then the
    // chevron alone.
    pillUnderSubtitle,
    // The title block, then the trailing control at most half the width.
    inlineTrailing,
};

// The layout of a row whose content has `width` units (none: unbounded,
// which counts as wide).
SettingsRowLayout settingsRowLayout(std::optional<qreal> width, bool stacked, bool hasValuePill);

// The current option of a choice is currentChoiceIndex (ui/kit/kit_rules.h).

enum class StepperFocus { none, minus, plus };

// The stepper button that takes the initial focus: with autofocus, minus
// when it is enabled, else plus when it is enabled, else none.
StepperFocus stepperInitialFocus(bool autofocus, bool canDecrement, bool canIncrement);

// The chip that takes the initial focus of a choice group: the first one
// (not the selected one) when the group has autofocus and any chip.
std::optional<int> choiceGroupInitialFocus(bool autofocus, int chipCount);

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
