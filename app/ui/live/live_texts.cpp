#include "ui/live/live_texts.h"

#include <array>

namespace torvel {

TORVEL_TEXT_CATALOGUE(
    LiveText,
    {
        {noPlaylistTitle, u"Pas encore de liste", u"No playlist yet", u"لا توجد قائمة بعد"},
        {noPlaylistMessage, u"Ajoutez un identifiant Xtream ou un lien M3U et vos chaînes en direct apparaîtront ici.",
         u"Add an Xtream login or an M3U link and your live channels appear here.",
         u"أضف حساب Xtream أو رابط M3U لتظهر قنواتك المباشرة هنا."},
        {addPlaylist, u"Ajouter une liste", u"Add a playlist", u"إضافة قائمة"},
        {title, u"TV en direct", u"Live TV", u"البث المباشر"},
        {fullGuide, u"Guide complet", u"Full guide", u"الدليل الكامل"},
        {search, u"Recherche", u"Search", u"البحث"},
        {guide, u"Guide", u"Guide", u"الدليل"},
        {selectToPreview, u"Sélectionnez pour l'aperçu", u"Select to preview", u"اختر للمعاينة"},
        {pickTitle, u"Choisissez une chaîne", u"Pick a channel", u"اختر قناة"},
        {pickText, u"Parcourez la liste pour voir les programmes, puis appuyez sur OK pour lire.",
         u"Move through the list to see what is on, then press OK to play.",
         u"تنقّل في القائمة لترى ما يُعرض، ثم اضغط موافق للتشغيل."},
        {drmTitle, u"DRM : non pris en charge", u"DRM: not supported", u"DRM: غير مدعوم"},
        {drmText, u"Cette chaîne est protégée. Torvel Player ne peut pas lire les flux DRM.",
         u"This channel is protected. Torvel Player cannot play DRM streams.",
         u"هذه القناة محمية. لا يستطيع Torvel Player تشغيل بثوث DRM."},
        {drm, u"DRM", u"DRM", u"DRM"},
        {radio, u"Radio", u"Radio", u"إذاعة"},
        {favorites, u"Mes favoris", u"My favorites", u"مفضلتي"},
        {favorite, u"Favori", u"Favorite", u"مفضّلة"},
        {locked, u"Verrouillée", u"Locked", u"مقفلة"},
        {fullScreen, u"Plein écran", u"Full screen", u"ملء الشاشة"},
        {noInfoTitle, u"Aucune information sur le programme", u"No programme information",
         u"لا توجد معلومات عن البرنامج"},
        {noInfoText, u"Le guide n'a aucun détail pour cette chaîne pour le moment.",
         u"The guide has no details for this channel right now.",
         u"لا يحتوي دليل البرامج على تفاصيل لهذه القناة الآن."},
        {now, u"En ce moment", u"Now", u"الآن"},
        {upNext, u"À suivre", u"Up next", u"التالي"},
        {noLiveTitle, u"Aucune chaîne en direct", u"No live channels yet", u"لا توجد قنوات مباشرة بعد"},
        {noLiveText, u"Cette liste n'a aucune chaîne en direct. Actualisez-la ou choisissez une autre liste.",
         u"This playlist has no live channels. Refresh it or pick another playlist.",
         u"هذه القائمة لا تحتوي على قنوات مباشرة. حدّثها أو اختر قائمة أخرى."},
        {managePlaylists, u"Gérer les listes", u"Manage playlists", u"إدارة القوائم"},
        {noHereTitle, u"Aucune chaîne ici", u"No channels here", u"لا توجد قنوات هنا"},
        {noHereText, u"Essayez une autre catégorie, ou affichez toutes les chaînes de cette liste.",
         u"Try another category, or show every channel in this playlist.",
         u"جرّب فئة أخرى، أو اعرض كل القنوات في هذه القائمة."},
        {showAll, u"Afficher toutes les chaînes", u"Show all channels", u"عرض كل القنوات"},
        {all, u"Tout", u"All", u"الكل"},
        {recent, u"Regardées récemment", u"Recently watched", u"شوهد مؤخرًا"},
        {minutesLeft, u"%1 min restantes", u"%1 min left", u"متبقٍ %1 دقيقة"},
        {favoriteAdded, u"Ajouté à Mes favoris", u"Added to My favorites", u"أُضيفت إلى المفضلة"},
        {favoriteRemoved, u"Retiré de Mes favoris", u"Removed from My favorites", u"أُزيلت من المفضلة"},
        {noChannel, u"Aucune chaîne %1", u"No channel %1", u"لا توجد قناة %1"},
        {channelsPanelTitle, u"Chaînes", u"Channels", u"القنوات"},
        {goneTitle, u"Cette liste n'existe plus", u"This playlist no longer exists",
         u"لم تعد قائمة التشغيل هذه موجودة"},
        {goneMessage, u"Elle a peut-être été supprimée. Choisissez une autre liste pour continuer.",
         u"It may have been removed. Pick another playlist to continue.",
         u"ربما تمت إزالتها. اختر قائمة تشغيل أخرى للمتابعة."},
        {progressTitle, u"Progression du téléchargement", u"Download progress", u"تقدّم التنزيل"},
        {readyTitle, u"Les chaînes sont prêtes", u"Channels are ready", u"القنوات جاهزة"},
        {readyMessage, u"La télé en direct est prête à regarder.", u"Live TV is ready to watch.",
         u"البث المباشر جاهز للمشاهدة."},
        {switchOpen, u"Changer et ouvrir la télé", u"Switch and open Live TV", u"تبديل وفتح البث المباشر"},
        {keepCurrent, u"Garder la liste actuelle", u"Keep current playlist", u"الاحتفاظ بالقائمة الحالية"},
        {background, u"Continuer en arrière-plan", u"Continue in the background", u"المتابعة في الخلفية"},
        {retry, u"Réessayer", u"Retry", u"إعادة المحاولة"},
        {changeLogin, u"Modifier l'identifiant", u"Change login", u"تغيير بيانات الدخول"},
        {editPlaylist, u"Modifier la liste", u"Edit playlist", u"تعديل قائمة التشغيل"},
        {playlists, u"Listes de lecture", u"Playlists", u"قوائم التشغيل"},
        {sectionLive, u"Télé en direct", u"Live TV", u"البث المباشر"},
        {sectionMovies, u"Films", u"Movies", u"الأفلام"},
        {sectionSeries, u"Séries", u"Series", u"المسلسلات"},
        {stateReady, u"Prêt", u"Ready", u"جاهز"},
        {stateLoading, u"Chargement", u"Loading", u"جارٍ التحميل"},
        {stateWaiting, u"En attente", u"Waiting", u"بانتظار الدور"},
        {loginRefusedTitle, u"Connexion refusée", u"Login refused", u"تم رفض تسجيل الدخول"},
        {noAnswerTitle, u"Le fournisseur ne répond pas", u"The provider did not answer", u"لم يرد المزوّد"},
        {preparingTitle, u"Préparation de vos chaînes", u"Preparing your channels", u"جارٍ تجهيز قنواتك"},
        {loginRefusedMessage,
         u"Le fournisseur a refusé cette connexion. Vérifiez l'identifiant et le mot de passe, puis réessayez.",
         u"The provider refused this login. Check the username and password, then try again.",
         u"رفض المزوّد بيانات الدخول. تحقق من اسم المستخدم وكلمة المرور ثم حاول مجددًا."},
        {noAnswerMessage, u"Le fournisseur n’a pas répondu. Vos contenus précédents sont conservés.",
         u"Provider did not answer. What you had is kept.", u"لم يستجب مزوّد الخدمة. احتفظنا بما كان لديك."},
        {preparingMessage,
         u"La TV en direct s'ouvre dès l'arrivée des chaînes. Les films et séries continuent de se charger en "
         u"arrière-plan.",
         u"Live TV opens as soon as the channels arrive. Movies and series keep loading in the background.",
         u"يُفتح البث المباشر فور وصول القنوات، ويستمر تحميل الأفلام والمسلسلات في الخلفية."},
    });

LiveTexts LiveTexts::make(const AppLocalizations &l10n)
{
    LiveTexts t;
    t.noPlaylistTitle = liveText(l10n, LiveText::noPlaylistTitle);
    t.noPlaylistMessage = liveText(l10n, LiveText::noPlaylistMessage);
    t.addPlaylist = liveText(l10n, LiveText::addPlaylist);
    t.title = liveText(l10n, LiveText::title);
    t.fullGuide = liveText(l10n, LiveText::fullGuide);
    t.search = liveText(l10n, LiveText::search);
    t.guide = liveText(l10n, LiveText::guide);
    t.selectToPreview = liveText(l10n, LiveText::selectToPreview);
    t.pickTitle = liveText(l10n, LiveText::pickTitle);
    t.pickText = liveText(l10n, LiveText::pickText);
    t.drmTitle = liveText(l10n, LiveText::drmTitle);
    t.drmText = liveText(l10n, LiveText::drmText);
    t.drm = liveText(l10n, LiveText::drm);
    t.radio = liveText(l10n, LiveText::radio);
    t.favorites = liveText(l10n, LiveText::favorites);
    t.favorite = liveText(l10n, LiveText::favorite);
    t.locked = liveText(l10n, LiveText::locked);
    t.fullScreen = liveText(l10n, LiveText::fullScreen);
    t.noInfoTitle = liveText(l10n, LiveText::noInfoTitle);
    t.noInfoText = liveText(l10n, LiveText::noInfoText);
    t.now = liveText(l10n, LiveText::now);
    t.upNext = liveText(l10n, LiveText::upNext);
    t.noLiveTitle = liveText(l10n, LiveText::noLiveTitle);
    t.noLiveText = liveText(l10n, LiveText::noLiveText);
    t.managePlaylists = liveText(l10n, LiveText::managePlaylists);
    t.noHereTitle = liveText(l10n, LiveText::noHereTitle);
    t.noHereText = liveText(l10n, LiveText::noHereText);
    t.showAll = liveText(l10n, LiveText::showAll);
    t.all = liveText(l10n, LiveText::all);
    t.recent = liveText(l10n, LiveText::recent);
    t.goneTitle = liveText(l10n, LiveText::goneTitle);
    t.goneMessage = liveText(l10n, LiveText::goneMessage);
    t.progressTitle = liveText(l10n, LiveText::progressTitle);
    t.readyTitle = liveText(l10n, LiveText::readyTitle);
    t.readyMessage = liveText(l10n, LiveText::readyMessage);
    t.switchOpen = liveText(l10n, LiveText::switchOpen);
    t.keepCurrent = liveText(l10n, LiveText::keepCurrent);
    t.background = liveText(l10n, LiveText::background);
    t.retry = liveText(l10n, LiveText::retry);
    t.changeLogin = liveText(l10n, LiveText::changeLogin);
    t.editPlaylist = liveText(l10n, LiveText::editPlaylist);
    t.playlists = liveText(l10n, LiveText::playlists);
    return t;
}

const LiveTexts &LiveTexts::of(const L10nTexts *texts) { return textsMadeFor<LiveTexts>(texts); }

} // namespace torvel
