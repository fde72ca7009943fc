/*
 * Picks the layout of a settings row from its width and finds the current option of a choice. The
 * plain functions use optionals, and the QML-facing methods translate at the border: unusable
 * widths become "unbounded", and "none" becomes -1 or an empty label.
 */
#include "ui/kit/settings_rows.h"

#include "ui/kit/kit_rules.h"

#include <cmath>
#include <vector>

namespace torvel {

namespace {

// Keeps the order and number of the options, so an index found in the result also fits the
// original list.
std::vector<ChoiceValue> optionValuesOf(const QVariantList &options)
{
    std::vector<ChoiceValue> values;
    values.reserve(size_t(options.size()));
    for (const QVariant &option : options)
        values.push_back({option.value<SettingsChoiceOption>().value});
    return values;
}

std::optional<qreal> boundedWidth(const QVariant &width)
{
    // An undefined width fails the conversion; NaN and infinity pass it and are caught by
    // isfinite.
    bool ok = false;
    const qreal w = width.toReal(&ok);
    if (!ok || !std::isfinite(w))
        return std::nullopt;
    return w;
}

} // namespace

SettingsRowLayout settingsRowLayout(std::optional<qreal> width, bool stacked, bool hasValuePill)
{
    // The bound itself is wide: 383 is narrow, 384 is not.
    const bool narrow = width && *width < kSettingsRowNarrowBelow;
    // Asked first, so a narrow row with both a stacked control and a pill is stacked.
    if (stacked && narrow)
        return SettingsRowLayout::stackedColumn;
    if (hasValuePill && narrow)
        return SettingsRowLayout::pillUnderSubtitle;
    return SettingsRowLayout::inlineTrailing;
}

std::optional<int> choiceGroupInitialFocus(bool autofocus, int chipCount)
{
    if (autofocus && chipCount > 0)
        return 0;
    return std::nullopt;
}

int SettingsRows::rowLayout(const QVariant &width, bool stacked, bool hasValuePill)
{
    switch (settingsRowLayout(boundedWidth(width), stacked, hasValuePill)) {
    case SettingsRowLayout::stackedColumn: return StackedColumn;
    case SettingsRowLayout::pillUnderSubtitle: return PillUnderSubtitle;
    case SettingsRowLayout::inlineTrailing: return InlineTrailing;
    }
    return InlineTrailing;
}

int SettingsRows::chipFocus(bool autofocus, int chipCount)
{
    return choiceGroupInitialFocus(autofocus, chipCount).value_or(-1);
}

int SettingsRows::currentIndex(const QVariantList &options, const QVariant &value)
{
    return currentChoiceIndex(optionValuesOf(options), ChoiceValue{value}).value_or(-1);
}

QString SettingsRows::currentLabel(const QVariantList &options, const QVariant &value)
{
    const int index = currentIndex(options, value);
    // The index must be tested before it is used, since -1 is no valid position.
    return index < 0 ? QString() : options[index].value<SettingsChoiceOption>().label;
}

} // namespace torvel
