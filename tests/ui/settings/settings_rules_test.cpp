// The settings screens' rules: row layouts around 384 units, the current
// choice, the initial focus of steppers and chip groups, section dividers
// and the two-column thresholds of the settings home and playback screens.

#include "frame/settings/setting_descriptors.h"
#include "ui/settings/settings_rules.h"

#include <gtest/gtest.h>

#include <limits>

namespace torvel {
namespace {

// Pins down the plain functions that decide layout, selection and first focus, without building a
// window. Most tests are tables or pairs of values on both sides of a threshold, such as 383 and
// 384, so a comparison that changes from "less than" to "at most" is caught. Absence is part of
// the contract: functions that return an index give an empty optional when nothing fits, and 0
// stays a real position.
TEST(SettingsRules, ARowMovesItsPillOrStackedControlUnderTheTitleBelow384Units)
{
    struct Case {
        std::optional<qreal> width;
        bool stacked, pill;
        SettingsRowLayout expected;
    };
    const Case cases[] = {
        {383, false, true, SettingsRowLayout::pillUnderSubtitle},
        {384, false, true, SettingsRowLayout::inlineTrailing},
        {383, true, false, SettingsRowLayout::stackedColumn},
        {384, true, false, SettingsRowLayout::inlineTrailing},
        // Stacked wins over the pill when both apply.
        {200, true, true, SettingsRowLayout::stackedColumn},
        {383, false, false, SettingsRowLayout::inlineTrailing},
        {0, false, true, SettingsRowLayout::pillUnderSubtitle},
        // An unbounded width counts as wide.
        {std::nullopt, true, true, SettingsRowLayout::inlineTrailing},
        {std::numeric_limits<qreal>::infinity(), false, true, SettingsRowLayout::inlineTrailing},
    };
    for (const Case &c : cases) {
        // An absent width is printed as -1, a value no row of the table uses, so a failure message
        // still tells it from a width of 0.
        SCOPED_TRACE(testing::Message() << (c.width ? *c.width : -1) << " stacked " << c.stacked << " pill " << c.pill);
        EXPECT_EQ(settingsRowLayout(c.width, c.stacked, c.pill), c.expected);
    }
}

TEST(SettingsRules, TheCurrentChoiceIsTheFirstMatchingOptionAndNoMatchGivesNone)
{
    // The empty string is a choice of its own here and must be found at index 0, not be taken for
    // "nothing stored". "en" stands at 1 and 3 to show that the search stops at the first match.
    const std::vector<SettingValue> languages = {SettingValue(QStringLiteral("")), SettingValue(QStringLiteral("en")),
                                                 SettingValue(QStringLiteral("ar")),
                                                 SettingValue(QStringLiteral("en"))};
    EXPECT_EQ(currentChoiceIndex(languages, SettingValue(QStringLiteral(""))), 0);
    // Two options with the same value: the first one is current (and the
    // only one the dialog checks and focuses).
    EXPECT_EQ(currentChoiceIndex(languages, SettingValue(QStringLiteral("en"))), 1);
    EXPECT_EQ(currentChoiceIndex(languages, SettingValue(QStringLiteral("xx"))), std::nullopt);
    // Values of another type never match, even with the same stored text.
    EXPECT_EQ(currentChoiceIndex(languages, SettingValue(qint64(0))), std::nullopt);

    const std::vector<SettingValue> starts = {SettingValue(StartScreen::home), SettingValue(StartScreen::live),
                                              SettingValue(StartScreen::movies)};
    EXPECT_EQ(currentChoiceIndex(starts, SettingValue(StartScreen::movies)), 2);
    EXPECT_EQ(currentChoiceIndex(starts, SettingValue(StartScreen::favorites)), std::nullopt);
    const std::vector<qint64> steps = {5, 10, 15, 30, 60};
    // The same function takes plain integers. The match is exact: 20 lies between 15 and 30 but
    // gives no index, not the nearest step.
    EXPECT_EQ(currentChoiceIndex(steps, qint64(30)), 3);
    EXPECT_EQ(currentChoiceIndex(steps, qint64(20)), std::nullopt);
    EXPECT_EQ(currentChoiceIndex(std::vector<qint64>{}, qint64(5)), std::nullopt);
}

TEST(SettingsRules, AStepperFocusesItsFirstEnabledButtonAndAChipGroupItsFirstChip)
{
    struct Case {
        bool autofocus, canDecrement, canIncrement;
        StepperFocus expected;
    };
    // Without autofocus the answer is none, whatever the buttons allow. With it minus comes first,
    // plus takes over when the value cannot go down, and none is left when both buttons are
    // disabled.
    const Case cases[] = {
        {true, true, true, StepperFocus::minus}, {true, true, false, StepperFocus::minus},
        {true, false, true, StepperFocus::plus}, {true, false, false, StepperFocus::none},
        {false, true, true, StepperFocus::none}, {false, false, true, StepperFocus::none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.autofocus << c.canDecrement << c.canIncrement);
        EXPECT_EQ(stepperInitialFocus(c.autofocus, c.canDecrement, c.canIncrement), c.expected);
    }
    EXPECT_EQ(choiceGroupInitialFocus(true, 4), 0);
    EXPECT_EQ(choiceGroupInitialFocus(false, 4), std::nullopt);
    // An empty group has no chip 0, so asking for autofocus must not produce that index.
    EXPECT_EQ(choiceGroupInitialFocus(true, 0), std::nullopt);
}

TEST(SettingsRules, ASectionDrawsDividersOnlyBetweenConsecutiveRows)
{
    EXPECT_EQ(settingsDividerCount(0), 0);
    EXPECT_EQ(settingsDividerCount(1), 0);
    EXPECT_EQ(settingsDividerCount(4), 3);
    // The question is asked for the row below the divider, so row 0 has none. Four rows have
    // dividers above 1, 2 and 3, which makes three; index 3 of three rows is past the end and has
    // none either.
    EXPECT_FALSE(settingsDividerAbove(0, 1));
    EXPECT_FALSE(settingsDividerAbove(0, 3));
    EXPECT_TRUE(settingsDividerAbove(1, 3));
    EXPECT_TRUE(settingsDividerAbove(2, 3));
    EXPECT_FALSE(settingsDividerAbove(3, 3));
}

TEST(SettingsRules, TheHomeSplitsFrom840AndThePlaybackScreenFrom988)
{
    EXPECT_FALSE(settingsHomeTwoColumns(839));
    EXPECT_TRUE(settingsHomeTwoColumns(840));
    // The first column takes the larger half: 3 sections split into 2 and 1, and a single one
    // stays in the first column.
    EXPECT_EQ(settingsHomeFirstColumnCount(4), 2);
    EXPECT_EQ(settingsHomeFirstColumnCount(3), 2);
    EXPECT_EQ(settingsHomeFirstColumnCount(1), 1);
    EXPECT_EQ(settingsHomeFirstColumnCount(0), 0);

    struct Case {
        qreal width, content;
        bool twoColumns;
    };
    // The content is the width less 32 below 840 and less 64 from 840 on, so 839 leaves 807 while
    // 840 leaves only 776. It is capped at 1120 (2000 gives 1120) and does not go below 0 (20 less
    // 32 gives 0). Two columns begin where 924 is left, at a width of 988.
    const Case cases[] = {
        {987, 923, false},  {988, 924, true},   {839, 807, false}, {840, 776, false},
        {1184, 1120, true}, {2000, 1120, true}, {20, 0, false},    {0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(settingsPageContentWidth(c.width), c.content);
        EXPECT_EQ(playbackTwoColumns(c.width), c.twoColumns);
    }
}

} // namespace
} // namespace torvel
