/*
 * Turns stored setting values into the texts the settings screens show. Language names come from
 * one fixed table and stay the same in any interface language, while the other labels are looked
 * up through settingsText. Numbers are first grouped by formatThousands, then wrapped by
 * isolateLtr, so that right-to-left text around them can't reorder their digits, separators or
 * sign.
 */
#include "ui/settings/settings_labels.h"

#include "frame/l10n/l10n.h"
#include "ui/settings/settings_texts.h"

#include <array>
#include <utility>

namespace torvel {

namespace {

struct NamedLanguage {
    const char16_t *code;
    const char16_t *name;
};

// This order is the one namedLanguageCodes hands out. The size is written by hand: a new entry
// needs a larger number, and a number too large would leave entries with null pointers at the end.
constexpr std::array<NamedLanguage, 12> kNamedLanguages{{
    {u"en", u"English"},
    {u"ar", u"العربية"},
    {u"fr", u"Français"},
    {u"es", u"Español"},
    {u"de", u"Deutsch"},
    {u"it", u"Italiano"},
    {u"pt", u"Português"},
    {u"tr", u"Türkçe"},
    {u"ru", u"Русский"},
    {u"hi", u"हिन्दी"},
    {u"ur", u"اردو"},
    {u"fa", u"فارسی"},
}};

} // namespace

// Built from the table on the first call and kept, so the returned reference stays valid between
// calls.
const QStringList &namedLanguageCodes()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const NamedLanguage &language : kNamedLanguages)
            out << QString::fromUtf16(language.code);
        return out;
    }();
    return codes;
}

// Compares the whole code exactly: "pt" gives "Português", but "pt-BR" or "PT" matches no entry
// and comes back as it is.
QString languageDisplayName(const QString &code)
{
    for (const NamedLanguage &language : kNamedLanguages) {
        if (code == QStringView(language.code))
            return QString::fromUtf16(language.name);
    }
    return code;
}

QString languageChoiceLabel(const AppLocalizations &l10n, const QString &locale)
{
    if (locale == u"system")
        return settingsText(l10n, SettingsText::deviceLanguage);
    return languageDisplayName(locale);
}

QString startScreenLabel(const AppLocalizations &l10n, StartScreen screen)
{
    switch (screen) {
    case StartScreen::home: return settingsText(l10n, SettingsText::startHome);
    case StartScreen::live: return settingsText(l10n, SettingsText::startLive);
    case StartScreen::movies: return settingsText(l10n, SettingsText::startMovies);
    case StartScreen::series: return settingsText(l10n, SettingsText::startSeries);
    case StartScreen::favorites: return settingsText(l10n, SettingsText::startFavorites);
    }
    // Reached when the value is none of the enumerators; it then reads as the home screen.
    return settingsText(l10n, SettingsText::startHome);
}

QString seekStepLabel(const AppLocalizations &l10n, qint64 seconds)
{
    return settingsText(l10n, SettingsText::seekSeconds, isolateLtr(formatThousands(seconds)));
}

QString minutesLabel(const AppLocalizations &l10n, qint64 minutes)
{
    return settingsText(l10n, SettingsText::minutesValue, isolateLtr(formatThousands(minutes)));
}

QString hoursLabel(const AppLocalizations &l10n, qint64 hours)
{
    return settingsText(l10n, SettingsText::hoursValue, isolateLtr(formatThousands(hours)));
}

QString shiftLabel(const AppLocalizations &l10n, qint64 minutes)
{
    // Just the plus is added here, since a negative number brings its own minus: 30 gives "+30"
    // and -90 gives "-90". The sign goes inside the isolate with the digits.
    const QString number =
        minutes == 0 ? QStringLiteral("0") : (minutes > 0 ? QStringLiteral("+") : QString()) + formatThousands(minutes);
    return settingsText(l10n, SettingsText::minutesValue, isolateLtr(number));
}

QString guideSourcesLabel(const AppLocalizations &l10n, qint64 count)
{
    if (count == 0)
        return settingsText(l10n, SettingsText::noGuideSources);
    // Zero has returned above with its own text. The language's plural rule picks the form for
    // other counts, and the categories zero and other both keep this starting value.
    SettingsText form = SettingsText::otherGuideSources;
    switch (l10n.pluralCategory(count)) {
    case PluralCategory::one: form = SettingsText::oneGuideSource; break;
    case PluralCategory::two: form = SettingsText::twoGuideSources; break;
    case PluralCategory::few: form = SettingsText::fewGuideSources; break;
    case PluralCategory::many: form = SettingsText::manyGuideSources; break;
    case PluralCategory::zero:
    case PluralCategory::other: break;
    }
    return settingsText(l10n, form, isolateLtr(formatThousands(count)));
}

} // namespace torvel
