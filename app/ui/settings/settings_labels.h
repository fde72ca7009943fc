#pragma once
// The labels the settings screens show for stored values: language names,
// the start screen, the seek step and the number of guide sources.

#include "frame/l10n/app_localizations.h"
#include "frame/settings/setting_descriptors.h"

#include <QString>
#include <QStringList>

namespace torvel {

// The language codes with a native name, in the order the language choices
// list them: en, ar, fr, es, de, it, pt, tr, ru, hi, ur, fa.
const QStringList &namedLanguageCodes();
// The language's own name ("Français" for "fr"), the same in every
// interface language; the code itself when it has no entry.
QString languageDisplayName(const QString &code);
// "Device language" for "system", else the language's own name.
QString languageChoiceLabel(const AppLocalizations &l10n, const QString &locale);
QString startScreenLabel(const AppLocalizations &l10n, StartScreen screen);
// The number with "," separators in a left-to-right isolate, then " s" (in
// Arabic the Arabic abbreviation of seconds).
QString seekStepLabel(const AppLocalizations &l10n, qint64 seconds);
// The same for minutes (" min", Arabic " د") and hours (" h", Arabic " س").
QString minutesLabel(const AppLocalizations &l10n, qint64 minutes);
QString hoursLabel(const AppLocalizations &l10n, qint64 hours);
// A guide source's shift: "0", else signed ("+30", "-90", "+1,440"), in its
// isolate, then the minutes' unit.
QString shiftLabel(const AppLocalizations &l10n, qint64 minutes);
// "No guide sources" for 0, else the language's plural form for the count,
// the count written with "," separators in a left-to-right isolate.
QString guideSourcesLabel(const AppLocalizations &l10n, qint64 count);

} // namespace torvel
