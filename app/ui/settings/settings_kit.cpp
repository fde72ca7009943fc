/*
 * Gives QML the settings rules and texts, and opens a choice setting's picker. The SettingsKit
 * functions keep no state: they forward to settings_rules or look a text up in the language of
 * `texts`. SettingsChoicePicker::open copies its properties into a picker and reports the answer
 * later through `chosen`; saving the value is left to whoever listens.
 */
#include "ui/settings/settings_kit.h"

#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/settings/settings_rules.h"
#include "ui/settings/settings_texts.h"

#include <memory>

namespace torvel {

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

QString SettingsKit::titleInDirection(const QString &title, const QVariant &direction)
{
    // An undefined direction fails the conversion, so the title comes back unchanged.
    bool ok = false;
    const int d = direction.toInt(&ok);
    if (!ok || title.isEmpty())
        return title;
    // The invisible mark U+200E (or U+200F below) is a strong character, so a base direction taken
    // from the first strong character follows the mark, not the name's first letter.
    if (d == Qt::LeftToRight)
        return QChar(0x200E) + title;
    if (d == Qt::RightToLeft)
        return QChar(0x200F) + title;
    return title;
}

QString SettingsKit::previewTitle(L10nTexts *texts)
{
    return settingsText(localizationsOf(texts), SettingsText::livePreview);
}

QString SettingsKit::previewCaption(L10nTexts *texts)
{
    return settingsText(localizationsOf(texts), SettingsText::livePreviewCaption);
}

QString SettingsKit::previewSample(L10nTexts *texts)
{
    return settingsText(localizationsOf(texts), SettingsText::previewSample);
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
    // The answer comes after open has returned, so the token is tested before `this` is touched.
    openChoicePicker(*container, std::move(picker), [this, alive = scope_.token()](const QVariant &value) {
        if (alive.alive())
            emit chosen(value);
    });
}

} // namespace torvel
