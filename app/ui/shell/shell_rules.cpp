#include "ui/shell/shell_rules.h"

#include <algorithm>

namespace torvel {

QString shellText(const AppLocalizations &l10n, ShellText text)
{
    switch (text) {
    case ShellText::home: return l10n.pick(u"Accueil", u"Home", u"الرئيسية");
    case ShellText::liveTv: return l10n.pick(u"TV en direct", u"Live TV", u"البث المباشر");
    case ShellText::movies: return l10n.pick(u"Films", u"Movies", u"الأفلام");
    case ShellText::series: return l10n.pick(u"Séries", u"Series", u"المسلسلات");
    case ShellText::search: return l10n.pick(u"Recherche", u"Search", u"البحث");
    case ShellText::favorites: return l10n.pick(u"Favoris", u"Favorites", u"المفضلة");
    case ShellText::playlists: return l10n.pick(u"Listes de lecture", u"Playlists", u"قوائم التشغيل");
    case ShellText::settings: return l10n.pick(u"Paramètres", u"Settings", u"الإعدادات");
    case ShellText::profile: return l10n.pick(u"Profil", u"Profile", u"الملف الشخصي");
    case ShellText::account: return l10n.pick(u"Compte", u"Account", u"الحساب");
    case ShellText::help: return l10n.pick(u"Aide", u"Help", u"المساعدة");
    case ShellText::about: return l10n.pick(u"À propos", u"About", u"حول التطبيق");
    case ShellText::categoryOrder: return l10n.pick(u"Ordre des catégories", u"Category order", u"ترتيب الفئات");
    case ShellText::more: return l10n.pick(u"Plus", u"More", u"المزيد");
    case ShellText::explore: return l10n.pick(u"Explorer", u"Explore", u"استكشاف");
    case ShellText::exitTitle:
        return l10n.pick(u"Quitter Torvel Player ?", u"Exit Torvel Player?", u"هل تريد الخروج من Torvel Player؟");
    case ShellText::exitMessage:
        return l10n.pick(u"La lecture s’arrête et l’application se ferme.", u"Playback stops and the app closes.",
                         u"سيتوقف التشغيل ويُغلق التطبيق.");
    case ShellText::stay: return l10n.pick(u"Rester", u"Stay", u"البقاء");
    case ShellText::exit: return l10n.pick(u"Quitter", u"Exit", u"خروج");
    }
    return {};
}

const std::array<ShellEntry, kShellDestinationCount> &shellDestinations()
{
    static const std::array<ShellEntry, kShellDestinationCount> table{{
        {ShellText::home, "home", "/home"},
        {ShellText::liveTv, "liveTv", "/live"},
        {ShellText::movies, "movie", "/movies"},
        {ShellText::series, "series", "/series"},
        {ShellText::search, "search", "/search"},
        {ShellText::favorites, "heart", "/favorites"},
        {ShellText::playlists, "playlistPlay", "/playlists"},
        {ShellText::settings, "settings", "/settings"},
    }};
    return table;
}

const std::array<ShellEntry, 4> &profileMenuEntries()
{
    static const std::array<ShellEntry, 4> table{{
        {ShellText::account, "account", "/account"},
        {ShellText::help, "help", "/help"},
        {ShellText::about, "info", "/about"},
        {ShellText::categoryOrder, "sort", "/categories"},
    }};
    return table;
}

bool desktopRailExtended(qreal windowWidth) { return windowWidth >= kDesktopRailExtendedFrom; }

qreal tvRailItemExtent(qreal availableHeight) { return std::clamp((availableHeight - 8) / 8, 36.0, 52.0); }

int phoneNavSelection(int currentBranch)
{
    return currentBranch >= 0 && currentBranch < 4 ? currentBranch : kPhoneMoreIndex;
}

bool isSearchShortcut(const KeyInput &input)
{
    if (input.phase != KeyPhase::down)
        return false;
    const bool ctrl = input.modifiers.testFlag(Qt::ControlModifier);
    const bool meta = input.modifiers.testFlag(Qt::MetaModifier);
    const bool alt = input.modifiers.testFlag(Qt::AltModifier);
    if (input.key == Qt::Key_F && (ctrl || meta) && !alt)
        return true;
    if (ctrl || meta || alt)
        return false;
    return input.key == Qt::Key_Slash || input.text == QLatin1String("/");
}

NavDirection towardContent(bool rightToLeft) { return rightToLeft ? NavDirection::left : NavDirection::right; }
NavDirection towardRail(bool rightToLeft) { return rightToLeft ? NavDirection::right : NavDirection::left; }

} // namespace torvel
