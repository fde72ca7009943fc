#pragma once

// The user interface's texts in English, French and Arabic: one class per
// language behind the abstract AppLocalizations, the counted messages with
// their plural forms, and the delegate that loads the localisations of a
// locale.

#include "frame/l10n/l10n.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <span>
#include <stdexcept>

namespace torvel {

// Every counted message that AppLocalizations offers.
enum class CountedMessage {
    categoryCount,
    wrongPinTries,
    hiddenCategories,
    removedCategories,
    checksNeedAttention,
    catchupDays,
    addedDaysAgo,
    numberMismatch,
    minutesLeft,
    seasonCount,
    retryInSeconds,
    episodeCount,
    itemCount,
    dayCount,
    channelCount,
    minutesAgo,
    daysAgo,
    hoursAgo,
    movieCount,
    seriesCount,
    guideSourceCount,
};

// Where a message puts the value that the caller passes besides the count.
enum class ExtraValue {
    none,
    frame, // after the chosen form, inside the message's fixed frame ({hidden})
    names, // in place of "{names}" inside the form
    count, // in place of "{count}" inside the form
};

struct CountedMessageInfo {
    CountedMessage id;
    const char *name; // the member's name, e.g. "channelCountText"
    ExtraValue extra;
};

// All counted messages in declaration order.
std::span<const CountedMessageInfo> countedMessages();
const CountedMessageInfo &countedMessageInfo(CountedMessage message);
std::optional<CountedMessage> countedMessageByName(QStringView name);

// The forms one language gives for one counted message. "{n}" in a form
// stands for the count's decimal digits; a null form is not given.
struct CountedForms {
    const char16_t *zero = nullptr;
    const char16_t *one = nullptr;
    const char16_t *two = nullptr;
    const char16_t *few = nullptr;
    const char16_t *many = nullptr;
    const char16_t *other = nullptr;
};

// A message's forms in one language and the fixed frame around the chosen
// form: prefix, form, infix, the frame's extra value (if any), suffix.
struct CountedText {
    CountedForms forms;
    const char16_t *prefix = nullptr;
    const char16_t *infix = nullptr;
    const char16_t *suffix = nullptr;
};

// The form a count selects: exact zero/one/two forms first, then the plural
// category with its fallbacks (a missing two form falls back to few, every
// other missing form to other). A French count of 0 without an exact zero form
// takes the other form, since the French one forms spell out a fixed "1".
const char16_t *selectCountedForm(const CountedForms &forms, AppLanguage language, qint64 n);

class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    virtual AppLanguage language() const = 0;
    // "ar", "en" or "fr".
    QString localeName() const { return languageCode(language()); }

    // A text chosen in place: French for French, English for English, Arabic
    // otherwise.
    QString pick(QStringView fr, QStringView en, QStringView ar) const;

    PluralCategory pluralCategory(qint64 n) const { return torvel::pluralCategory(language(), n); }

    // The forms and frame of a message in this language.
    virtual const CountedText &countedText(CountedMessage message) const = 0;
    // The complete text of a counted message; `extra` is the further value of
    // messages that take one (see countedMessageInfo) and ignored by others.
    QString counted(CountedMessage message, qint64 n, const QString &extra = {}) const;

    QString categoryCountText(qint64 n, const QString &hidden) const;
    QString wrongPinTriesText(qint64 n) const;
    QString hiddenCategoriesText(qint64 n) const;
    QString removedCategoriesText(qint64 n, const QString &names) const;
    QString checksNeedAttentionText(qint64 n) const;
    QString catchupDaysText(qint64 n) const;
    QString addedDaysAgoText(qint64 n) const;
    QString numberMismatchText(qint64 n) const;
    QString minutesLeftText(qint64 n) const;
    QString seasonCountText(qint64 n) const;
    QString retryInSecondsText(qint64 n) const;
    QString episodeCountText(qint64 n) const;
    QString itemCountText(qint64 n) const;
    QString dayCountText(qint64 n) const;
    QString channelCountText(qint64 n) const;
    QString minutesAgoText(qint64 n) const;
    QString daysAgoText(qint64 n) const;
    QString hoursAgoText(qint64 n) const;
    QString movieCountText(qint64 n) const;
    QString seriesCountText(qint64 n) const;
    QString guideSourceCountText(qint64 n, const QString &count) const;

    // Fixed texts of the relative-time phrases.
    QString justNowText() const;
    QString notUpdatedYetText() const;
    QString updatedPrefixText() const;
    QString addedTodayText() const;
    QString addedYesterdayText() const;

    // The localisations of a screen: `context` is an object created by a QML
    // engine of the application module. A context without them is a
    // programming error and throws MissingLocalizationsError.
    static const AppLocalizations &of(const QObject *context);
};

// The helpers of l10n.h for a screen context (see AppLocalizations::of): the
// ambient direction of a screen is that of its language.
Qt::LayoutDirection ambientDirectionOf(const QObject *context);
Qt::LayoutDirection textDirectionFor(const QObject *context, QStringView text);
Qt::Alignment startTextAlign(const QObject *context);
// isolateFirstStrong of the date in local time, in the screen's language.
QString localDateText(const QObject *context, const QDateTime &date);

class AppLocalizationsAr final : public AppLocalizations {
public:
    AppLanguage language() const override { return AppLanguage::ar; }
    const CountedText &countedText(CountedMessage message) const override;
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    AppLanguage language() const override { return AppLanguage::en; }
    const CountedText &countedText(CountedMessage message) const override;
};

class AppLocalizationsFr final : public AppLocalizations {
public:
    AppLanguage language() const override { return AppLanguage::fr; }
    const CountedText &countedText(CountedMessage message) const override;
};

// The one instance of each language's class.
const AppLocalizations &appLocalizationsFor(AppLanguage language);

// Raised when localisations are asked for a language that has none.
class UnsupportedLocaleError : public std::runtime_error {
public:
    explicit UnsupportedLocaleError(const QString &locale);
    const QString &locale() const { return locale_; }

private:
    QString locale_;
};

// Raised when a screen context carries no localisations.
class MissingLocalizationsError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The canonical language code of a locale tag ("fr_CA", "iw-IL", "EN"):
// the lower-case language subtag with deprecated codes replaced by their
// current ones ("iw" by "he", "in" by "id", ...).
QString canonicalLanguageCode(QStringView localeTag);

// The localisations by canonical language code; any code but "ar", "en" and
// "fr" throws UnsupportedLocaleError.
const AppLocalizations &lookupAppLocalizations(QStringView languageCode);

// What the application root registers with the toolkit to get the texts of
// the current locale.
class AppLocalizationsDelegate {
public:
    static QStringList supportedLanguageCodes();
    // True when the locale's canonical language code is "ar", "en" or "fr";
    // the country is ignored.
    static bool isSupported(QStringView localeTag);
    static bool isSupported(const QLocale &locale);
    // The localisations of the locale, available at once. Throws
    // UnsupportedLocaleError for other languages.
    static const AppLocalizations &load(QStringView localeTag);
    static const AppLocalizations &load(const QLocale &locale);
};

} // namespace torvel
