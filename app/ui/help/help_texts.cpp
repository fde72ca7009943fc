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
        // device information and report
        {deviceInfoTitle, u"Informations sur l’appareil", u"Device information", u"معلومات الجهاز"},
        {deviceInfoSubtitle, u"Détails sur cet appareil, utiles si vous contactez l’assistance.",
         u"Details about this device, useful when you contact support.",
         u"تفاصيل عن هذا الجهاز، مفيدة عند التواصل مع الدعم."},
        {loginStorageCaption, u"Comment vos identifiants sont conservés", u"How your logins are stored",
         u"كيف تُحفَظ بيانات دخولك"},
        {storageUnchecked, u"Le stockage n’a pas pu être vérifié", u"Storage could not be checked",
         u"تعذّر التحقق من التخزين"},
        {storageUncheckedText,
         u"Torvel Player n’a pas pu déterminer comment les mots de passe sont conservés pour l’instant. Rouvrez "
         u"cette page dans un moment.",
         u"Torvel Player could not tell how passwords are stored right now. Open this page again in a moment.",
         u"لم يتمكن Torvel Player من معرفة طريقة حفظ كلمات المرور الآن. افتح هذه الصفحة مجددًا بعد قليل."},
        {storageFallback, u"Masqués, pas chiffrés", u"Obfuscated, not encrypted", u"مموّهة وليست مشفّرة"},
        {storageFallbackText,
         u"Le stockage sécurisé de cet appareil n’a pas fonctionné : certains mots de passe sont donc conservés "
         u"masqués dans la base de données de l’application. Le masquage n’est pas un chiffrement : une personne "
         u"capable de lire les fichiers de l’application sur cet appareil pourrait les retrouver.",
         u"This device's secure storage did not work, so some passwords are kept in the app's database with "
         u"obfuscation. Obfuscation is not encryption: someone who can read this device's app files could recover "
         u"them.",
         u"لم يعمل التخزين الآمن في هذا الجهاز، لذا تُحفَظ بعض كلمات المرور مموّهةً في قاعدة بيانات التطبيق. "
         u"التمويه ليس تشفيرًا: يمكن لمن يستطيع قراءة ملفات التطبيق على هذا الجهاز استعادتها."},
        {fallbackInUse, u"Solution de repli active", u"Fallback in use", u"الحل البديل قيد الاستخدام"},
        {storageProtected, u"Protégés par le système", u"Protected by the system", u"محمية بواسطة النظام"},
        {storageLinuxText,
         u"Les mots de passe sont conservés dans le trousseau de votre bureau (Secret Service), pas dans la base "
         u"de données de l’application.",
         u"Passwords are kept in your desktop's keyring (Secret Service), not in the app's database.",
         u"تُحفَظ كلمات المرور في حلقة مفاتيح سطح المكتب (\u2066Secret Service\u2069)، وليس في قاعدة بيانات "
         u"التطبيق."},
        {storageAndroidText,
         u"Les mots de passe sont conservés dans le stockage sécurisé d’Android (Keystore), pas dans la base de "
         u"données de l’application.",
         u"Passwords are kept in Android's secure storage (Keystore), not in the app's database.",
         u"تُحفَظ كلمات المرور في التخزين الآمن لنظام Android (\u2066Keystore\u2069)، وليس في قاعدة بيانات "
         u"التطبيق."},
        {storageWindowsText,
         u"Les mots de passe sont protégés par la protection des données de Windows (DPAPI), pas conservés dans la "
         u"base de données de l’application.",
         u"Passwords are protected by Windows Data Protection (DPAPI), not kept in the app's database.",
         u"كلمات المرور محمية بحماية بيانات Windows (\u2066DPAPI\u2069)، ولا تُحفَظ في قاعدة بيانات التطبيق."},
        {storageOtherText,
         u"Les mots de passe sont conservés dans le stockage sécurisé du système, pas dans la base de données de "
         u"l’application.",
         u"Passwords are kept in the system's secure storage, not in the app's database.",
         u"تُحفَظ كلمات المرور في التخزين الآمن للنظام، وليس في قاعدة بيانات التطبيق."},
        {rowDevice, u"Appareil", u"Device", u"الجهاز"},
        {rowSystem, u"Système", u"System", u"النظام"},
        {rowType, u"Type", u"Type", u"النوع"},
        {rowDisplay, u"Écran", u"Display", u"الشاشة"},
        {rowMemory, u"Mémoire", u"Memory", u"الذاكرة"},
        {rowPictureInPicture, u"Image dans l’image", u"Picture-in-picture", u"صورة داخل صورة"},
        {rowFilePicker, u"Sélecteur de fichiers", u"File picker", u"منتقي الملفات"},
        {rowAppVersion, u"Version de l’application", u"App version", u"إصدار التطبيق"},
        {available, u"Disponible", u"Available", u"متاح"},
        {notAvailable, u"Non disponible", u"Not available", u"غير متاح"},
        {panel4k, u"Dalle 4K", u"4K panel", u"شاشة 4K"},
        {displayUpTo, u"%1 (jusqu’à %2)", u"%1 (up to %2)", u"%1 (حتى %2)"},
        {memoryGigabytes, u"%1 Go", u"%1 GB", u"%1 غيغابايت"},
        {lowMemorySuffix, u"%1, appareil à mémoire limitée", u"%1, low-memory device", u"%1، جهاز ذو ذاكرة محدودة"},
        {lowMemoryDevice, u"Appareil à mémoire limitée", u"Low-memory device", u"جهاز ذو ذاكرة محدودة"},
        {androidWithApi, u"Android (%1)", u"Android (%1)", u"Android (%1)"},
        // legal pages
        {legalNeutralMaker, u"son développeur", u"its developer", u"مطوّره"},
        {legalNeutralCountry, u"celui où son développeur est établi", u"the country where its developer is established",
         u"البلد الذي يقيم فيه مطوّره"},
        {legalNeutralSite, u"la page où vous avez téléchargé l’application", u"the page where you downloaded the app",
         u"الصفحة التي نزّلت منها التطبيق"},
        // licences page
        {licencesChoose, u"Choisissez une bibliothèque pour lire les textes de sa licence.",
         u"Choose a library to read its licence texts.", u"اختر مكتبة لقراءة نصوص ترخيصها."},
        {licencesUnreadable, u"Les textes de cette licence n’ont pas pu être lus.",
         u"The licence texts of this library could not be read.", u"تعذّرت قراءة نصوص ترخيص هذه المكتبة."},
        // contact card
        {contactTitle, u"Contacter Torvel", u"Contact Torvel", u"تواصل مع Torvel"},
        {contactMessage, u"Scannez un code avec l’appareil photo de votre téléphone pour nous joindre.",
         u"Scan a code with your phone's camera to reach us.", u"امسح رمزًا بكاميرا هاتفك للتواصل معنا."},
        {contactEmptyTitle, u"Les liens d’assistance arrivent bientôt", u"Support links are on the way",
         u"روابط الدعم في الطريق"},
        {contactEmptyMessage, u"Ils apparaîtront ici avec une prochaine mise à jour.",
         u"They will appear here with a coming update.", u"ستظهر هنا مع تحديث قادم."},
        {channelWebsite, u"Site web", u"Website", u"الموقع الإلكتروني"},
        {channelWhatsapp, u"WhatsApp", u"WhatsApp", u"WhatsApp"},
        {channelEmail, u"E-mail", u"Email", u"البريد الإلكتروني"},
    });

} // namespace torvel
