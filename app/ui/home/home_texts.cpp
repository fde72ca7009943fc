#include "ui/home/home_texts.h"

namespace torvel {

TORVEL_TEXT_CATALOGUE(HomeText, {
                                    {seeAll, u"Tout voir", u"See all", u"عرض الكل"},
                                    {previousPage, u"Page précédente", u"Previous page", u"الصفحة السابقة"},
                                    {nextPage, u"Page suivante", u"Next page", u"الصفحة التالية"},
                                    {rowFailed, u"Impossible de charger cette ligne", u"Couldn't load this row",
                                     u"تعذّر تحميل هذا الصف"},
                                    {retry, u"Réessayer", u"Retry", u"إعادة المحاولة"},
                                });

HomeRowTexts HomeRowTexts::of(const L10nTexts *texts)
{
    const AppLocalizations &l10n = texts ? texts->localizations() : appLocalizationsFor(AppLanguage::en);
    HomeRowTexts t;
    t.seeAll = homeText(l10n, HomeText::seeAll);
    t.previousPage = homeText(l10n, HomeText::previousPage);
    t.nextPage = homeText(l10n, HomeText::nextPage);
    t.rowFailed = homeText(l10n, HomeText::rowFailed);
    t.retry = homeText(l10n, HomeText::retry);
    return t;
}

} // namespace torvel
