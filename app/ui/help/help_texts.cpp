#include "ui/help/help_texts.h"

namespace torvel {

TORVEL_TEXT_CATALOGUE(
    HelpText,
    {
        // about, what's new and update pages
        {back, u"Retour", u"Back", u"رجوع"},
        {about, u"À propos", u"About", u"حول"},
        {tagline, u"Un lecteur ouvert pour vos propres listes IPTV.", u"An open player for your own IPTV playlists.",
         u"مشغّل مفتوح لقوائم IPTV الخاصة بك."},
        {versionLabel, u"Version", u"Version", u"الإصدار"},
        {platformLabel, u"Plateforme", u"Platform", u"المنصة"},
        {deviceTypeLabel, u"Type d’appareil", u"Device type", u"نوع الجهاز"},
        {unknown, u"Inconnu", u"Unknown", u"غير معروف"},
        {platformLinux, u"Linux", u"Linux", u"Linux"},
        {platformAndroid, u"Android", u"Android", u"Android"},
        {platformWindows, u"Windows", u"Windows", u"Windows"},
        {platformOther, u"Autre", u"Other", u"أخرى"},
        {deviceTv, u"Téléviseur", u"TV", u"تلفزيون"},
        {devicePhone, u"Téléphone ou tablette", u"Phone or tablet", u"هاتف أو جهاز لوحي"},
        {deviceDesktop, u"Ordinateur", u"Desktop", u"حاسوب مكتبي"},
        {licenceLine,
         u"Torvel Player est un logiciel libre sous licence GNU GPL, version 3 ou ultérieure (GPL-3.0-or-later).",
         u"Torvel Player is free software under the GNU GPL, version 3 or later (GPL-3.0-or-later).",
         u"Torvel Player برنامج حر مرخّص بموجب \u2066GNU GPL\u2069، الإصدار 3 أو أي إصدار لاحق "
         u"(\u2066GPL-3.0-or-later\u2069)."},
        {openSourceLicences, u"Licences open source", u"Open-source licences", u"تراخيص المصادر المفتوحة"},
        {privacyPolicy, u"Politique de confidentialité", u"Privacy policy", u"سياسة الخصوصية"},
        {termsOfUse, u"Conditions d’utilisation", u"Terms of use", u"شروط الاستخدام"},
        {whatsNew, u"Nouveautés", u"What's new", u"ما الجديد"},
        {checkForUpdates, u"Rechercher des mises à jour", u"Check for updates", u"البحث عن تحديثات"},
        {whatsNewHeading, u"Nouveautés de la version %1", u"What's new in %1", u"ما الجديد في الإصدار %1"},
        {whatsNewLine, u"La première version de Torvel Player", u"The first release of Torvel Player",
         u"الإصدار الأول من Torvel Player"},
        {featurePlaylistsTitle, u"Vos propres listes", u"Your own playlists", u"قوائمك الخاصة"},
        {featurePlaylistsText,
         u"Connectez-vous avec n’importe quel identifiant Xtream, ou ajoutez un lien ou un fichier M3U. Les liens de "
         u"guide XMLTV remplissent le guide TV.",
         u"Sign in with any Xtream login, or add an M3U link or file. XMLTV guide links fill the TV guide.",
         u"سجّل الدخول بأي حساب Xtream، أو أضف رابط M3U أو ملفًا. تملأ روابط دليل XMLTV دليل التلفزيون."},
        {featureGuideTitle, u"Guide TV et replay", u"TV guide and replay", u"دليل التلفزيون والإعادة"},
        {featureGuideText,
         u"Voyez ce qui passe maintenant et ensuite, parcourez le guide complet et revoyez les programmes passés "
         u"quand votre fournisseur propose le rattrapage.",
         u"See what's on now and next, browse the full guide and replay past programmes when your provider offers "
         u"catch-up.",
         u"شاهد ما يُعرض الآن وما يليه، وتصفّح الدليل كاملًا، وأعد مشاهدة البرامج السابقة عندما يوفّر مزوّدك خدمة "
         u"الإعادة."},
        {featureScreensTitle, u"Sur tous vos écrans", u"On all your screens", u"على جميع شاشاتك"},
        {featureScreensText, u"Ordinateurs Linux et PC de salon, à la souris, au toucher ou à la télécommande.",
         u"Linux desktops and living-room PCs, with a mouse, touch or a remote.",
         u"حواسيب Linux المكتبية وأجهزة الكمبيوتر في غرفة المعيشة، بالفأرة أو اللمس أو جهاز التحكم عن بُعد."},
        {featureLanguagesTitle, u"Trois langues", u"Three languages", u"ثلاث لغات"},
        {featureLanguagesText,
         u"Anglais, arabe et français, avec une mise en page entièrement de droite à gauche en arabe.",
         u"English, Arabic and French, with a full right-to-left layout in Arabic.",
         u"الإنجليزية والعربية والفرنسية، مع تخطيط كامل من اليمين إلى اليسار بالعربية."},
        {help, u"Aide", u"Help", u"المساعدة"},
        {upToDate, u"Vous avez la dernière version.", u"You have the latest version.", u"لديك أحدث إصدار."},
        // licences page
        {licencesChoose, u"Choisissez une bibliothèque pour lire les textes de sa licence.",
         u"Choose a library to read its licence texts.", u"اختر مكتبة لقراءة نصوص ترخيصها."},
        {licencesUnreadable, u"Les textes de cette licence n’ont pas pu être lus.",
         u"The licence texts of this library could not be read.", u"تعذّرت قراءة نصوص ترخيص هذه المكتبة."},
    });

} // namespace torvel
