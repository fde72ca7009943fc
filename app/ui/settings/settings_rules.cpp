/*
 * Pure functions behind the settings screens' focus, dividers and column splits. They keep no
 * state and depend on their arguments and the constants in the header alone.
 */
#include "ui/settings/settings_rules.h"

#include "ui/kit/kit_rules.h"

#include <algorithm>

namespace torvel {

StepperFocus stepperInitialFocus(bool autofocus, bool canDecrement, bool canIncrement)
{
    if (!autofocus)
        return StepperFocus::none;
    if (canDecrement)
        return StepperFocus::minus;
    if (canIncrement)
        return StepperFocus::plus;
    return StepperFocus::none;
}

bool settingsDividerAbove(int index, int rowCount) { return index > 0 && index < rowCount; }

int settingsDividerCount(int rowCount) { return std::max(0, rowCount - 1); }

bool settingsHomeTwoColumns(qreal windowWidth) { return windowWidth >= kSettingsHomeTwoColumnsFrom; }

// Adding one before halving rounds up: 5 sections give 3, and 0 or a negative count gives 0.
int settingsHomeFirstColumnCount(int sectionCount) { return (std::max(0, sectionCount) + 1) / 2; }

qreal settingsPageContentWidth(qreal screenWidth)
{
    return std::clamp(screenWidth - 2 * pageSidePadding(screenWidth), qreal(0), kSettingsPageMaxContentWidth);
}

bool playbackTwoColumns(qreal screenWidth)
{
    // The content must reach 520 + 24 + 380 = 924; at a screen width of 988 that leaves 64 for the
    // two gutters.
    return settingsPageContentWidth(screenWidth) - kSettingsColumnGap - kSubtitlePreviewPanelWidth >=
           kPlaybackSectionsMinWidth;
}

} // namespace torvel
