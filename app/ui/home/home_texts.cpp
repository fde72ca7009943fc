#include "ui/home/home_texts.h"

namespace torvel {

TORVEL_TEXT_CATALOGUE(HomeText, {
                                    {seeAll, u"Tout voir", u"See all", u"عرض الكل"},
                                    {previousPage, u"Page précédente", u"Previous page", u"الصفحة السابقة"},
                                    {nextPage, u"Page suivante", u"Next page", u"الصفحة التالية"},
                                    {rowFailed, u"Impossible de charger cette ligne", u"Couldn't load this row",
                                     u"تعذّر تحميل هذا الصف"},
                                    {retry, u"Réessayer", u"Retry", u"إعادة المحاولة"},
                                    {newMovie, u"Nouveau film", u"New movie", u"فيلم جديد"},
                                    {newSeries, u"Nouvelle série", u"New series", u"مسلسل جديد"},
                                    {play, u"Lire", u"Play", u"تشغيل"},
                                    {open, u"Ouvrir", u"Open", u"فتح"},
                                    {moreInfo, u"Plus d'infos", u"More info", u"مزيد من المعلومات"},
                                    {pageOf, u"%1 sur %2", u"%1 of %2", u"%1 من %2"},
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

HeroTexts HeroTexts::of(const AppLocalizations &l10n)
{
    HeroTexts t;
    t.newMovie = homeText(l10n, HomeText::newMovie);
    t.newSeries = homeText(l10n, HomeText::newSeries);
    t.play = homeText(l10n, HomeText::play);
    t.open = homeText(l10n, HomeText::open);
    t.moreInfo = homeText(l10n, HomeText::moreInfo);
    t.previousPage = homeText(l10n, HomeText::previousPage);
    t.nextPage = homeText(l10n, HomeText::nextPage);
    return t;
}

} // namespace torvel
