/*
 * Turns a message and a count into finished interface text in English, French or Arabic. A count
 * goes through one path: a named wrapper calls counted, which fetches the language's row from a
 * static table, selects a plural form and fills in the number and the caller's value. Texts
 * without a count are chosen in place by pick. The message list and the three text tables are all
 * indexed by the number of the CountedMessage value, so their rows must keep the same order. Code
 * holding a QML object reaches its language through AppLocalizations::of, while code holding a
 * locale tag goes through the delegate, which reduces the tag to a language code first.
 */
#include "frame/l10n/app_localizations.h"

#include "frame/l10n/l10n_bridge.h"

#include <QQmlEngine>

#include <array>

namespace torvel {

namespace {

// Row i must describe the enumerator with value i, because countedMessageInfo indexes this array
// instead of searching it. The size is written out: a surplus row fails to compile, but a row too
// few would leave a last element with a null name, so the number must grow with the enum.
constexpr std::array<CountedMessageInfo, 21> kMessages{{
    {CountedMessage::categoryCount, "categoryCountText", ExtraValue::frame},
    {CountedMessage::wrongPinTries, "wrongPinTriesText", ExtraValue::none},
    {CountedMessage::hiddenCategories, "hiddenCategoriesText", ExtraValue::none},
    {CountedMessage::removedCategories, "removedCategoriesText", ExtraValue::names},
    {CountedMessage::checksNeedAttention, "checksNeedAttentionText", ExtraValue::none},
    {CountedMessage::catchupDays, "catchupDaysText", ExtraValue::none},
    {CountedMessage::addedDaysAgo, "addedDaysAgoText", ExtraValue::none},
    {CountedMessage::numberMismatch, "numberMismatchText", ExtraValue::none},
    {CountedMessage::minutesLeft, "minutesLeftText", ExtraValue::none},
    {CountedMessage::seasonCount, "seasonCountText", ExtraValue::none},
    {CountedMessage::retryInSeconds, "retryInSecondsText", ExtraValue::none},
    {CountedMessage::episodeCount, "episodeCountText", ExtraValue::none},
    {CountedMessage::itemCount, "itemCountText", ExtraValue::none},
    {CountedMessage::dayCount, "dayCountText", ExtraValue::none},
    {CountedMessage::channelCount, "channelCountText", ExtraValue::none},
    {CountedMessage::minutesAgo, "minutesAgoText", ExtraValue::none},
    {CountedMessage::daysAgo, "daysAgoText", ExtraValue::none},
    {CountedMessage::hoursAgo, "hoursAgoText", ExtraValue::none},
    {CountedMessage::movieCount, "movieCountText", ExtraValue::none},
    {CountedMessage::seriesCount, "seriesCountText", ExtraValue::none},
    {CountedMessage::guideSourceCount, "guideSourceCountText", ExtraValue::count},
}};

// The texts of each language, in the order of CountedMessage. English and
// French retryInSecondsText are not counted: one text for every number.
const CountedText kEnTexts[] = {
    // categoryCountText
    {.forms = {.zero = u"No categories", .one = u"1 category", .other = u"{n} categories"},
     .infix = u" · ",
     .suffix = u" hidden"},
    // wrongPinTriesText
    {.forms = {.one = u"Wrong PIN. 1 try left before a short wait.",
               .other = u"Wrong PIN. {n} tries left before a short wait."}},
    // hiddenCategoriesText
    {.forms = {.zero = u"None hidden", .one = u"1 hidden category", .other = u"{n} hidden categories"}},
    // removedCategoriesText
    {.forms = {.one = u"1 category is no longer offered by your provider: {names}",
               .other = u"{n} categories are no longer offered by your provider: {names}"}},
    // checksNeedAttentionText
    {.forms = {.one = u"1 check needs attention", .other = u"{n} checks need attention"}},
    // catchupDaysText
    {.forms = {.zero = u"Catch-up: 0 days", .one = u"Catch-up: 1 day", .other = u"Catch-up: {n} days"}},
    // addedDaysAgoText
    {.forms = {.one = u"Added 1 day ago", .other = u"Added {n} days ago"}},
    // numberMismatchText
    {.forms = {.one = u"That number does not match. 1 try left.",
               .other = u"That number does not match. {n} tries left."}},
    // minutesLeftText
    {.forms = {.one = u"1 min left", .other = u"{n} min left"}},
    // seasonCountText
    {.forms = {.zero = u"No seasons", .one = u"1 season", .other = u"{n} seasons"}},
    // retryInSecondsText
    {.forms = {.other = u"Try again in {n} s"}},
    // episodeCountText
    {.forms = {.zero = u"No episodes", .one = u"1 episode", .other = u"{n} episodes"}},
    // itemCountText
    {.forms = {.zero = u"No items", .one = u"1 item", .other = u"{n} items"}},
    // dayCountText
    {.forms = {.zero = u"0 days", .one = u"1 day", .other = u"{n} days"}},
    // channelCountText
    {.forms = {.zero = u"No channels", .one = u"1 channel", .other = u"{n} channels"}},
    // minutesAgoText
    {.forms = {.one = u"1 min ago", .other = u"{n} min ago"}},
    // daysAgoText
    {.forms = {.one = u"1 day ago", .other = u"{n} days ago"}},
    // hoursAgoText
    {.forms = {.one = u"1 h ago", .other = u"{n} h ago"}},
    // movieCountText
    {.forms = {.zero = u"No movies", .one = u"1 movie", .other = u"{n} movies"}},
    // seriesCountText
    {.forms = {.zero = u"No series", .one = u"1 series", .other = u"{n} series"}},
    // guideSourceCountText
    {.forms = {.zero = u"No guide sources", .one = u"{count} guide source", .other = u"{count} guide sources"}},
};

// Messages without a zero form, such as minutesLeftText, show 0 through the other form, giving "0
// min restantes". The frame of categoryCountText has no suffix here, so the caller's value ends
// the text: 3 with "2" gives "3 catégories · masquées : 2".
const CountedText kFrTexts[] = {
    // categoryCountText
    {.forms = {.zero = u"Aucune catégorie", .one = u"1 catégorie", .other = u"{n} catégories"},
     .infix = u" · masquées : "},
    // wrongPinTriesText
    {.forms = {.one = u"Code PIN incorrect. Il reste 1 essai avant une courte attente.",
               .other = u"Code PIN incorrect. Il reste {n} essais avant une courte attente."}},
    // hiddenCategoriesText
    {.forms = {.zero = u"Aucune catégorie masquée",
               .one = u"1 catégorie masquée",
               .other = u"{n} catégories masquées"}},
    // removedCategoriesText
    {.forms = {.one = u"1 catégorie n'est plus proposée par votre fournisseur : {names}",
               .other = u"{n} catégories ne sont plus proposées par votre fournisseur : {names}"}},
    // checksNeedAttentionText
    {.forms = {.zero = u"Aucun test ne demande votre attention",
               .one = u"1 test demande votre attention",
               .other = u"{n} tests demandent votre attention"}},
    // catchupDaysText
    {.forms = {.zero = u"Replay : 0 jour", .one = u"Replay : 1 jour", .other = u"Replay : {n} jours"}},
    // addedDaysAgoText
    {.forms = {.one = u"Ajouté il y a 1 jour", .other = u"Ajouté il y a {n} jours"}},
    // numberMismatchText
    {.forms = {.one = u"Ce numéro ne correspond pas. Encore 1 essai.",
               .other = u"Ce numéro ne correspond pas. Encore {n} essais."}},
    // minutesLeftText
    {.forms = {.one = u"1 min restante", .other = u"{n} min restantes"}},
    // seasonCountText
    {.forms = {.zero = u"Aucune saison", .one = u"1 saison", .other = u"{n} saisons"}},
    // retryInSecondsText
    {.forms = {.other = u"Réessayez dans {n} s"}},
    // episodeCountText
    {.forms = {.zero = u"Aucun épisode", .one = u"1 épisode", .other = u"{n} épisodes"}},
    // itemCountText
    {.forms = {.zero = u"Aucun élément", .one = u"1 élément", .other = u"{n} éléments"}},
    // dayCountText
    {.forms = {.zero = u"0 jour", .one = u"1 jour", .other = u"{n} jours"}},
    // channelCountText
    {.forms = {.zero = u"Aucune chaîne", .one = u"1 chaîne", .other = u"{n} chaînes"}},
    // minutesAgoText
    {.forms = {.one = u"il y a 1 min", .other = u"il y a {n} min"}},
    // daysAgoText
    {.forms = {.one = u"il y a 1 jour", .other = u"il y a {n} jours"}},
    // hoursAgoText
    {.forms = {.one = u"il y a 1 h", .other = u"il y a {n} h"}},
    // movieCountText
    {.forms = {.zero = u"Aucun film", .one = u"1 film", .other = u"{n} films"}},
    // seriesCountText
    {.forms = {.zero = u"Aucune série", .one = u"1 série", .other = u"{n} séries"}},
    // guideSourceCountText
    {.forms = {.zero = u"Aucune source de guide",
               .one = u"{count} source de guide",
               .other = u"{count} sources de guide"}},
};

// Each row gives all six forms, as Arabic uses every plural category. The one and two forms carry
// the number in the word itself, without "{n}" or "{count}". Where a sentence surrounds the count,
// the opening sits in prefix and the ending in infix, which works because those messages append no
// extra value between infix and suffix.
const CountedText kArTexts[] = {
    // categoryCountText
    {.forms = {.zero = u"لا فئات",
               .one = u"فئة واحدة",
               .two = u"فئتان",
               .few = u"{n} فئات",
               .many = u"{n} فئة",
               .other = u"{n} فئة"},
     .infix = u" · المخفية: "},
    // wrongPinTriesText
    {.forms = {.zero = u"لا محاولات",
               .one = u"محاولة واحدة",
               .two = u"محاولتان",
               .few = u"{n} محاولات",
               .many = u"{n} محاولة",
               .other = u"{n} محاولة"},
     .prefix = u"الرمز غير صحيح. تبقّى ",
     .infix = u" قبل فترة الانتظار."},
    // hiddenCategoriesText
    {.forms = {.zero = u"لا توجد فئات مخفية",
               .one = u"فئة مخفية واحدة",
               .two = u"فئتان مخفيتان",
               .few = u"{n} فئات مخفية",
               .many = u"{n} فئة مخفية",
               .other = u"{n} فئة مخفية"}},
    // removedCategoriesText
    {.forms = {.zero = u"لم تُحذف أي فئة",
               .one = u"فئة واحدة لم يعد مزوّد الخدمة يقدّمها: {names}",
               .two = u"فئتان لم يعد مزوّد الخدمة يقدّمهما: {names}",
               .few = u"{n} فئات لم يعد مزوّد الخدمة يقدّمها: {names}",
               .many = u"{n} فئة لم يعد مزوّد الخدمة يقدّمها: {names}",
               .other = u"{n} فئة لم يعد مزوّد الخدمة يقدّمها: {names}"}},
    // checksNeedAttentionText
    {.forms = {.zero = u"لا توجد فحوصات تحتاج انتباهك",
               .one = u"فحص واحد يحتاج انتباهك",
               .two = u"فحصان يحتاجان انتباهك",
               .few = u"{n} فحوصات تحتاج انتباهك",
               .many = u"{n} فحصًا يحتاج انتباهك",
               .other = u"{n} فحص يحتاج انتباهك"}},
    // catchupDaysText
    {.forms = {.zero = u"إعادة المشاهدة: 0 يوم",
               .one = u"إعادة المشاهدة: يوم واحد",
               .two = u"إعادة المشاهدة: يومان",
               .few = u"إعادة المشاهدة: {n} أيام",
               .many = u"إعادة المشاهدة: {n} يومًا",
               .other = u"إعادة المشاهدة: {n} يوم"}},
    // addedDaysAgoText
    {.forms = {.zero = u"أُضيف اليوم",
               .one = u"أُضيف قبل يوم واحد",
               .two = u"أُضيف قبل يومين",
               .few = u"أُضيف قبل {n} أيام",
               .many = u"أُضيف قبل {n} يومًا",
               .other = u"أُضيف قبل {n} يوم"}},
    // numberMismatchText
    {.forms = {.zero = u"لم تبقَ محاولات",
               .one = u"بقيت محاولة واحدة",
               .two = u"بقيت محاولتان",
               .few = u"بقيت {n} محاولات",
               .many = u"بقيت {n} محاولة",
               .other = u"بقيت {n} محاولة"},
     .prefix = u"الرقم غير مطابق. ",
     .infix = u"."},
    // minutesLeftText
    {.forms = {.zero = u"لم يتبقَّ شيء",
               .one = u"تبقّت دقيقة واحدة",
               .two = u"تبقّت دقيقتان",
               .few = u"تبقّت {n} دقائق",
               .many = u"تبقّت {n} دقيقة",
               .other = u"تبقّت {n} دقيقة"}},
    // seasonCountText
    {.forms = {.zero = u"لا توجد مواسم",
               .one = u"موسم واحد",
               .two = u"موسمان",
               .few = u"{n} مواسم",
               .many = u"{n} موسمًا",
               .other = u"{n} موسم"}},
    // retryInSecondsText
    {.forms = {.zero = u"أعد المحاولة الآن",
               .one = u"أعد المحاولة بعد ثانية واحدة",
               .two = u"أعد المحاولة بعد ثانيتين",
               .few = u"أعد المحاولة بعد {n} ثوانٍ",
               .many = u"أعد المحاولة بعد {n} ثانية",
               .other = u"أعد المحاولة بعد {n} ثانية"}},
    // episodeCountText
    {.forms = {.zero = u"لا توجد حلقات",
               .one = u"حلقة واحدة",
               .two = u"حلقتان",
               .few = u"{n} حلقات",
               .many = u"{n} حلقة",
               .other = u"{n} حلقة"}},
    // itemCountText
    {.forms = {.zero = u"لا عناصر",
               .one = u"عنصر واحد",
               .two = u"عنصران",
               .few = u"{n} عناصر",
               .many = u"{n} عنصرًا",
               .other = u"{n} عنصر"}},
    // dayCountText
    {.forms = {.zero = u"0 يوم",
               .one = u"يوم واحد",
               .two = u"يومان",
               .few = u"{n} أيام",
               .many = u"{n} يومًا",
               .other = u"{n} يوم"}},
    // channelCountText
    {.forms = {.zero = u"لا قنوات",
               .one = u"قناة واحدة",
               .two = u"قناتان",
               .few = u"{n} قنوات",
               .many = u"{n} قناة",
               .other = u"{n} قناة"}},
    // minutesAgoText
    {.forms = {.zero = u"الآن",
               .one = u"قبل دقيقة",
               .two = u"قبل دقيقتين",
               .few = u"قبل {n} دقائق",
               .many = u"قبل {n} دقيقة",
               .other = u"قبل {n} دقيقة"}},
    // daysAgoText
    {.forms = {.zero = u"اليوم",
               .one = u"قبل يوم",
               .two = u"قبل يومين",
               .few = u"قبل {n} أيام",
               .many = u"قبل {n} يومًا",
               .other = u"قبل {n} يوم"}},
    // hoursAgoText
    {.forms = {.zero = u"الآن",
               .one = u"قبل ساعة",
               .two = u"قبل ساعتين",
               .few = u"قبل {n} ساعات",
               .many = u"قبل {n} ساعة",
               .other = u"قبل {n} ساعة"}},
    // movieCountText
    {.forms = {.zero = u"لا توجد أفلام",
               .one = u"فيلم واحد",
               .two = u"فيلمان",
               .few = u"{n} أفلام",
               .many = u"{n} فيلمًا",
               .other = u"{n} فيلم"}},
    // seriesCountText
    {.forms = {.zero = u"لا توجد مسلسلات",
               .one = u"مسلسل واحد",
               .two = u"مسلسلان",
               .few = u"{n} مسلسلات",
               .many = u"{n} مسلسلًا",
               .other = u"{n} مسلسل"}},
    // guideSourceCountText
    {.forms = {.zero = u"لا مصادر دليل",
               .one = u"مصدر دليل واحد",
               .two = u"مصدرا دليل",
               .few = u"{count} مصادر دليل",
               .many = u"{count} مصدر دليل",
               .other = u"{count} مصدر دليل"}},
};
// These checks catch a message added to the list but not to a language, or the reverse. They
// compare lengths only: two swapped rows still compile and would show each other's text.
static_assert(std::size(kEnTexts) == kMessages.size());
static_assert(std::size(kFrTexts) == kMessages.size());
static_assert(std::size(kArTexts) == kMessages.size());

// Maps a null pointer to an empty string, so counted can append a prefix, infix or suffix that a
// message lacks without testing each one.
QString textOrEmpty(const char16_t *text) { return text ? QString::fromUtf16(text) : QString(); }

// Deprecated language subtags and their current replacements.
struct LanguageAlias {
    // Compared with a code that is already lower case, so entries must be lower case to match.
    const char16_t *deprecated;
    const char16_t *current;
};
// The replacement is applied once and is not looked up again, so each row must name the final code
// directly.
constexpr LanguageAlias kLanguageAliases[] = {
    {u"iw", u"he"}, {u"in", u"id"}, {u"ji", u"yi"}, {u"jw", u"jv"}, {u"mo", u"ro"},
};

} // namespace

// The span refers to a constant with static storage, so callers may keep it for the life of the
// program.
std::span<const CountedMessageInfo> countedMessages() { return kMessages; }

// The value is used as an index without a range check, so it must be a declared enumerator. For
// text from outside, countedMessageByName gives a checked way in.
const CountedMessageInfo &countedMessageInfo(CountedMessage message) { return kMessages[static_cast<size_t>(message)]; }

// Finds a message by the full, case-sensitive method name: "channelCountText" gives channelCount,
// while "channelCount" without the ending gives nullopt. The search is linear over a short list.
std::optional<CountedMessage> countedMessageByName(QStringView name)
{
    for (const auto &info : kMessages) {
        // The view wraps the char name without allocating. Latin-1 is enough as long as the names
        // stay plain ASCII identifiers.
        if (name == QLatin1StringView(info.name))
            return info.id;
    }
    return std::nullopt;
}

// Returns a pointer to one of the given forms, not a copy, with its placeholders still unfilled.
// It can be null when neither the selected form nor other is given.
const char16_t *selectCountedForm(const CountedForms &forms, AppLanguage language, qint64 n)
{
    // Exact matches must come before the plural category. English plural rules put 0 in the other
    // category, so without this test "No seasons" would never appear and 0 would read "0 seasons".
    if (n == 0 && forms.zero)
        return forms.zero;
    if (n == 1 && forms.one)
        return forms.one;
    // Counts that pass all three tests, including negative ones, are decided by the language's
    // plural category below.
    if (n == 2 && forms.two)
        return forms.two;

    // Reached by larger counts and by 0, 1 or 2 when their exact form is missing. For French
    // minutesAgoText, 0 has no zero form; left in the one category it would read "il y a 1 min",
    // so it is moved to other and reads "il y a 0 min".
    PluralCategory category = pluralCategory(language, n);
    // French puts 0 in the one category, but every French one form spells out
    // "1"; without a zero form, 0 shows the other form with its number.
    if (language == AppLanguage::fr && n == 0)
        category = PluralCategory::other;

    // Makes other the last resort, so a language may leave out forms it does not distinguish,
    // provided it gives other.
    const auto orOther = [&](const char16_t *form) { return form ? form : forms.other; };
    switch (category) {
    case PluralCategory::zero: return orOther(forms.zero);
    // English retryInSecondsText has no one form, so a count of 1 passes the exact test, arrives
    // here and falls back to other: "Try again in 1 s".
    case PluralCategory::one: return orOther(forms.one);
    case PluralCategory::two: return forms.two ? forms.two : orOther(forms.few);
    case PluralCategory::few: return orOther(forms.few);
    case PluralCategory::many: return orOther(forms.many);
    case PluralCategory::other: break;
    }
    return forms.other;
}

// Copies only the chosen text into a new string, so the views need to stay valid just for the
// duration of the call.
QString AppLocalizations::pick(QStringView fr, QStringView en, QStringView ar) const
{
    switch (language()) {
    case AppLanguage::fr: return fr.toString();
    case AppLanguage::en: return en.toString();
    // Leaving the switch instead of returning here makes Arabic the result for any value not
    // handled above, and gives the function a return on every path.
    case AppLanguage::ar: break;
    }
    return ar.toString();
}

// Builds prefix, form, infix, optional extra value and suffix, in that order. English
// categoryCount with 3 and "2" selects "{n} categories", which becomes "3 categories", then adds "
// · ", "2" and " hidden": "3 categories · 2 hidden".
QString AppLocalizations::counted(CountedMessage message, qint64 n, const QString &extra) const
{
    const CountedText &text = countedText(message);
    // The place of the extra value belongs to the message, not the language, so all three tables
    // must use the same placeholder for a given message.
    const ExtraValue place = countedMessageInfo(message).extra;

    // The count first, then the caller's value: a value that happens to hold
    // "{n}" stays as the caller wrote it.
    QString form = textOrEmpty(selectCountedForm(text.forms, language(), n));
    // QString::number writes plain digits without grouping in every language, so 1200 appears as
    // "1200". A form without "{n}" is left as it is.
    form.replace(QStringLiteral("{n}"), QString::number(n));
    if (place == ExtraValue::names)
        form.replace(QStringLiteral("{names}"), extra);
    else if (place == ExtraValue::count)
        form.replace(QStringLiteral("{count}"), extra);

    // The frame is joined after the replacements, so placeholders written in a prefix, infix or
    // suffix would be shown literally.
    QString out = textOrEmpty(text.prefix);
    out += form;
    out += textOrEmpty(text.infix);
    // The infix and suffix are added whether or not the value is empty, so an empty extra leaves
    // the words around it standing.
    if (place == ExtraValue::frame)
        out += extra;
    out += textOrEmpty(text.suffix);
    return out;
}

// The hidden count arrives as ready text and is inserted unchanged. Only n takes part in choosing
// the plural form.
QString AppLocalizations::categoryCountText(qint64 n, const QString &hidden) const
{
    return counted(CountedMessage::categoryCount, n, hidden);
}
// English and French have no zero form here, so 0 is shown as a digit: "Wrong PIN. 0 tries left
// before a short wait."
QString AppLocalizations::wrongPinTriesText(qint64 n) const { return counted(CountedMessage::wrongPinTries, n); }
QString AppLocalizations::hiddenCategoriesText(qint64 n) const { return counted(CountedMessage::hiddenCategories, n); }
// The caller joins the names into one string beforehand. The Arabic zero form has no "{names}", so
// for 0 the list is left out in that language.
QString AppLocalizations::removedCategoriesText(qint64 n, const QString &names) const
{
    return counted(CountedMessage::removedCategories, n, names);
}
QString AppLocalizations::checksNeedAttentionText(qint64 n) const
{
    return counted(CountedMessage::checksNeedAttention, n);
}
QString AppLocalizations::catchupDaysText(qint64 n) const { return counted(CountedMessage::catchupDays, n); }
// For 0 days Arabic gives the same words as addedTodayText, while English gives "Added 0 days
// ago". Callers wanting the today wording in every language need addedTodayText.
QString AppLocalizations::addedDaysAgoText(qint64 n) const { return counted(CountedMessage::addedDaysAgo, n); }
QString AppLocalizations::numberMismatchText(qint64 n) const { return counted(CountedMessage::numberMismatch, n); }
QString AppLocalizations::minutesLeftText(qint64 n) const { return counted(CountedMessage::minutesLeft, n); }
QString AppLocalizations::seasonCountText(qint64 n) const { return counted(CountedMessage::seasonCount, n); }
QString AppLocalizations::retryInSecondsText(qint64 n) const { return counted(CountedMessage::retryInSeconds, n); }
QString AppLocalizations::episodeCountText(qint64 n) const { return counted(CountedMessage::episodeCount, n); }
QString AppLocalizations::itemCountText(qint64 n) const { return counted(CountedMessage::itemCount, n); }
QString AppLocalizations::dayCountText(qint64 n) const { return counted(CountedMessage::dayCount, n); }
QString AppLocalizations::channelCountText(qint64 n) const { return counted(CountedMessage::channelCount, n); }
// For 0 minutes Arabic has the same word as justNowText, while English and French show the digit
// 0.
QString AppLocalizations::minutesAgoText(qint64 n) const { return counted(CountedMessage::minutesAgo, n); }
QString AppLocalizations::daysAgoText(qint64 n) const { return counted(CountedMessage::daysAgo, n); }
QString AppLocalizations::hoursAgoText(qint64 n) const { return counted(CountedMessage::hoursAgo, n); }
QString AppLocalizations::movieCountText(qint64 n) const { return counted(CountedMessage::movieCount, n); }
QString AppLocalizations::seriesCountText(qint64 n) const { return counted(CountedMessage::seriesCount, n); }
// Here n only selects the form and count is what the reader sees, so the caller can format the
// number: 1200 with "1,200" gives "1,200 guide sources". Both must describe the same number. The
// zero forms, and Arabic one and two, do not show count at all.
QString AppLocalizations::guideSourceCountText(qint64 n, const QString &count) const
{
    return counted(CountedMessage::guideSourceCount, n, count);
}

// The fixed texts from here on have no row in the message list, so countedMessageByName does not
// find them.
QString AppLocalizations::addedTodayText() const { return pick(u"Ajouté aujourd’hui", u"Added today", u"أُضيف اليوم"); }

QString AppLocalizations::addedYesterdayText() const { return pick(u"Ajouté hier", u"Added yesterday", u"أُضيف أمس"); }

QString AppLocalizations::notUpdatedYetText() const
{
    return pick(u"Pas encore mis à jour", u"Not updated yet", u"لم يُحدَّث بعد");
}

// Every language's text ends with a space, so the time phrase can be appended directly: "Updated "
// and "just now" give "Updated just now".
QString AppLocalizations::updatedPrefixText() const { return pick(u"Mis à jour ", u"Updated ", u"آخر تحديث "); }

QString AppLocalizations::justNowText() const { return pick(u"à l’instant", u"just now", u"الآن"); }

// Goes from the object to its QML engine, then to the engine's L10n singleton, and from there to
// the localisations. Each missing step throws, so callers get a usable reference without a null
// check.
const AppLocalizations &AppLocalizations::of(const QObject *context)
{
    // A null context is treated like an object without an engine, and both end in the exception
    // below.
    QQmlEngine *engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        throw MissingLocalizationsError("AppLocalizations.of: the screen context belongs to no QML engine");
    }
    // The module name, version and type name must match the registration of the singleton exactly.
    // Qt returns -1 when nothing matches, which is why the id is tested before it is used.
    const int typeId = qmlTypeId("Torvel", 1, 0, "L10n");
    // The result is also null when the registered singleton is not an L10nBridge, so one test
    // covers both a missing and a mismatched registration.
    auto *bridge = typeId >= 0 ? engine->singletonInstance<L10nBridge *>(typeId) : nullptr;
    if (!bridge) {
        throw MissingLocalizationsError(
            "AppLocalizations.of: the screen context carries no localisations (Torvel.L10n)");
    }
    return bridge->localizations();
}

// Like the other helpers that take a context, this throws MissingLocalizationsError when the
// context has no localisations, instead of assuming left to right.
Qt::LayoutDirection ambientDirectionOf(const QObject *context)
{
    return AppLocalizations::of(context).language() == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight;
}

Qt::LayoutDirection textDirectionFor(const QObject *context, QStringView text)
{
    // The first argument is now a direction, so this selects the overload from l10n.h and does not
    // call itself. startTextAlign works the same way.
    return textDirectionFor(ambientDirectionOf(context), text);
}

Qt::Alignment startTextAlign(const QObject *context) { return startTextAlign(ambientDirectionOf(context)); }

QString localDateText(const QObject *context, const QDateTime &date)
{
    // The locale name is the bare language code, such as "fr", so no country preference reaches
    // the date formatting.
    return localDateText(AppLocalizations::of(context).localeName(), date);
}

// The reference points into a static table and stays valid after the call. As in
// countedMessageInfo, the enumerator is the index and is not checked.
const CountedText &AppLocalizationsAr::countedText(CountedMessage message) const
{
    return kArTexts[static_cast<size_t>(message)];
}

const CountedText &AppLocalizationsEn::countedText(CountedMessage message) const
{
    return kEnTexts[static_cast<size_t>(message)];
}

const CountedText &AppLocalizationsFr::countedText(CountedMessage message) const
{
    return kFrTexts[static_cast<size_t>(message)];
}

// The three objects are created on the first call, which C++ makes thread-safe, and live until the
// program ends. They hold no data of their own, so all callers can share them, and the same
// language always gives the same address.
const AppLocalizations &appLocalizationsFor(AppLanguage language)
{
    static const AppLocalizationsAr ar;
    static const AppLocalizationsEn en;
    static const AppLocalizationsFr fr;
    switch (language) {
    case AppLanguage::en: return en;
    case AppLanguage::fr: return fr;
    case AppLanguage::ar: break;
    }
    return ar;
}

// The message text is stored as UTF-8 for what(), while the locale is also kept separately so that
// a handler can read it without parsing the message.
UnsupportedLocaleError::UnsupportedLocaleError(const QString &locale)
    : std::runtime_error(QStringLiteral("AppLocalizations.delegate failed to load unsupported locale \"%1\". "
                                        "This is likely a fault of the localisation generator: every "
                                        "supported language needs its own text class.")
                             .arg(locale)
                             .toStdString()),
      locale_(locale)
{}

// Cuts the tag at its first separator, lowers the case, then replaces a deprecated code. "iw-IL"
// becomes "iw" and then "he"; "fr_CA.UTF-8" becomes "fr". An empty tag, or one that starts with a
// separator, gives an empty code.
QString canonicalLanguageCode(QStringView localeTag)
{
    // The length test comes first in the condition, so a tag without a separator, such as "EN",
    // stops at its end without reading past it.
    qsizetype end = 0;
    while (end < localeTag.size() && localeTag[end] != u'_' && localeTag[end] != u'-' && localeTag[end] != u'.' &&
           localeTag[end] != u'@')
        ++end;
    // Lowering must precede the alias search, which compares exactly. Qt does this independently
    // of the system locale, so "IN" becomes "in" even under Turkish settings.
    QString code = localeTag.first(end).toString().toLower();
    for (const auto &alias : kLanguageAliases) {
        if (code == QStringView(alias.deprecated))
            return QString::fromUtf16(alias.current);
    }
    // The code is not checked against any list, so unknown languages pass through and are turned
    // down by the callers.
    return code;
}

// Expects a code that is already canonical and does no trimming or alias replacement itself. Full
// locale tags belong in AppLocalizationsDelegate::load, which does both.
const AppLocalizations &lookupAppLocalizations(QStringView languageCode)
{
    if (const auto language = appLanguageFromCode(languageCode))
        return appLocalizationsFor(*language);
    throw UnsupportedLocaleError(languageCode.toString());
}

// This list is separate from the test in isSupported, which asks appLanguageFromCode, so a new
// language has to be added in both places to stay consistent.
QStringList AppLocalizationsDelegate::supportedLanguageCodes()
{
    return {QStringLiteral("ar"), QStringLiteral("en"), QStringLiteral("fr")};
}

bool AppLocalizationsDelegate::isSupported(QStringView localeTag)
{
    return appLanguageFromCode(canonicalLanguageCode(localeTag)).has_value();
}

// Passes on the language alone, so script and territory have no influence: every French locale is
// supported, whatever its country.
bool AppLocalizationsDelegate::isSupported(const QLocale &locale)
{
    return isSupported(QLocale::languageToCode(locale.language()));
}

// Accepts the same tags as isSupported, since both reduce the tag in the same way. Calling
// isSupported first avoids the exception.
const AppLocalizations &AppLocalizationsDelegate::load(QStringView localeTag)
{
    const auto language = appLanguageFromCode(canonicalLanguageCode(localeTag));
    // The error carries the tag as the caller wrote it, so a failed "de_AT" is reported as "de_AT"
    // and not as the shortened "de".
    if (!language)
        throw UnsupportedLocaleError(localeTag.toString());
    return appLocalizationsFor(*language);
}

// Repeats the lookup instead of calling the tag overload, because that one would see only the
// language code. This way the error can hold the full locale name, such as "de_DE".
const AppLocalizations &AppLocalizationsDelegate::load(const QLocale &locale)
{
    const auto language = appLanguageFromCode(canonicalLanguageCode(QLocale::languageToCode(locale.language())));
    if (!language)
        throw UnsupportedLocaleError(locale.name());
    return appLocalizationsFor(*language);
}

} // namespace torvel
