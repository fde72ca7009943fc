#include "ui/settings/settings_kit.h"

#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/settings/settings_rules.h"
#include "ui/settings/settings_texts.h"

#include <cmath>
#include <memory>
#include <vector>

namespace torvel {

namespace {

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
    bool ok = false;
    const qreal w = width.toReal(&ok);
    if (!ok || !std::isfinite(w))
        return std::nullopt;
    return w;
}

} // namespace

int SettingsKit::rowLayout(const QVariant &width, bool stacked, bool hasValuePill)
{
    switch (settingsRowLayout(boundedWidth(width), stacked, hasValuePill)) {
    case SettingsRowLayout::stackedColumn: return StackedColumn;
    case SettingsRowLayout::pillUnderSubtitle: return PillUnderSubtitle;
    case SettingsRowLayout::inlineTrailing: return InlineTrailing;
    }
    return InlineTrailing;
}

bool SettingsKit::dividerAbove(int index, int rowCount) { return settingsDividerAbove(index, rowCount); }

int SettingsKit::stepperFocus(bool autofocus, bool canDecrement, bool canIncrement)
{
    switch (stepperInitialFocus(autofocus, canDecrement, canIncrement)) {
    case torvel::StepperFocus::none: return NoStepperFocus;
    case torvel::StepperFocus::minus: return MinusFocus;
    case torvel::StepperFocus::plus: return PlusFocus;
    }
    return NoStepperFocus;
}

int SettingsKit::chipFocus(bool autofocus, int chipCount)
{
    return choiceGroupInitialFocus(autofocus, chipCount).value_or(-1);
}

int SettingsKit::currentIndex(const QVariantList &options, const QVariant &value)
{
    return currentChoiceIndex(optionValuesOf(options), ChoiceValue{value}).value_or(-1);
}

QString SettingsKit::currentLabel(const QVariantList &options, const QVariant &value)
{
    const int index = currentIndex(options, value);
    return index < 0 ? QString() : options[index].value<SettingsChoiceOption>().label;
}

QString SettingsKit::titleInDirection(const QString &title, const QVariant &direction)
{
    bool ok = false;
    const int d = direction.toInt(&ok);
    if (!ok || title.isEmpty())
        return title;
    if (d == Qt::LeftToRight)
        return QChar(0x200E) + title;
    if (d == Qt::RightToLeft)
        return QChar(0x200F) + title;
    return title;
}

QString SettingsKit::previewTitle(L10nTexts *texts)
{
    return settingsText(settingsLanguageOf(texts), SettingsText::livePreview);
}

QString SettingsKit::previewCaption(L10nTexts *texts)
{
    return settingsText(settingsLanguageOf(texts), SettingsText::livePreviewCaption);
}

QString SettingsKit::previewSample(L10nTexts *texts)
{
    return settingsText(settingsLanguageOf(texts), SettingsText::previewSample);
}

bool SettingsKit::playbackTwoColumns(qreal screenWidth) { return torvel::playbackTwoColumns(screenWidth); }

void SettingsChoicePicker::open()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    ChoicePicker picker{.title = title_, .choices = {}, .current = value_};
    for (const QVariant &item : options_) {
        const auto option = item.value<SettingsChoiceOption>();
        picker.choices.push_back({option.label, option.value, option.subtitle});
    }
    openChoicePicker(*container, std::move(picker), [this, alive = scope_.token()](const QVariant &value) {
        if (alive.alive())
            emit chosen(value);
    });
}

} // namespace torvel
