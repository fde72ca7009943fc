/*
 * Holds the wording of the help area in French, English and Arabic as a single table, one row for
 * each text. Code elsewhere asks for a text by its `HelpText` key together with the localizations,
 * as the label functions in help_rules.cpp do, and so carries no wording of its own. Some rows are
 * finished sentences, while others are patterns with "%1" or "%2", or phrases meant to stand
 * inside a longer sentence. Several help answers mention other pages by title, so rows can depend
 * on each other's wording.
 */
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
        // help page
        {helpSubtitle,
         u"Solutions rapides, réponses et informations pour l’assistance. Tout ici fonctionne hors ligne.",
         u"Quick fixes, answers and details for support. Everything here works offline.",
         u"حلول سريعة وإجابات وتفاصيل للدعم. كل ما هنا يعمل دون اتصال."},
        {introTitle, u"Reprenons la lecture", u"Let's get you watching", u"لنعد إلى المشاهدة"},
        {introText,
         u"La plupart des problèmes se règlent en une minute. Commencez par la solution rapide ou parcourez "
         u"les questions.",
         u"Most problems are solved in a minute. Start with the quick fix, or browse the questions.",
         u"تُحلّ معظم المشكلات في دقيقة. ابدأ بالحل السريع أو تصفّح الأسئلة."},
        {quickFixTitle, u"Image noire ou figée ?", u"Black or frozen picture?", u"صورة سوداء أو متجمدة؟"},
        {quickFixText,
         u"Du son sans image, un écran noir ou une image figée viennent le plus souvent du décodeur vidéo. "
         u"Essayez ces étapes dans l’ordre :",
         u"Sound without picture, a black screen or a frozen image usually comes from the video decoder. Try "
         u"these steps in order:",
         u"الصوت دون صورة أو الشاشة السوداء أو الصورة المتجمدة تأتي عادةً من مفكّك ترميز الفيديو. جرّب هذه "
         u"الخطوات بالترتيب:"},
        {quickFixStep1, u"Essayez une autre chaîne pour voir si un seul flux est touché.",
         u"Try another channel to see whether only one stream is affected.",
         u"جرّب قناة أخرى لترى هل التأثر يقتصر على بث واحد."},
        {quickFixStep2, u"Changez de décodeur : ouvrez le réglage du décodeur et passez de Par défaut à Logiciel.",
         u"Change the decoder: open the decoder setting and switch from Default to Software.",
         u"غيّر مفكّك الترميز: افتح إعداد مفكّك الترميز وانتقل من الافتراضي إلى البرمجي."},
        {quickFixStep3, u"Vérifiez votre connexion Internet ou redémarrez votre box.",
         u"Check your internet connection, or restart your router.",
         u"تحقّق من اتصالك بالإنترنت أو أعد تشغيل جهاز التوجيه."},
        {quickFixStep4, u"Fermez complètement l’application puis rouvrez-la.",
         u"Close the app completely and open it again.", u"أغلق التطبيق تمامًا ثم افتحه من جديد."},
        {openDecoderSettings, u"Ouvrir les réglages du décodeur", u"Open decoder settings",
         u"فتح إعدادات مفكّك الترميز"},
        {faqTitle, u"Questions fréquentes", u"Frequently asked questions", u"الأسئلة الشائعة"},
        {faq1Question, u"Comment ajouter mes chaînes ?", u"How do I add my channels?", u"كيف أضيف قنواتي؟"},
        {faq1Answer,
         u"Allez dans Listes et choisissez Ajouter. Saisissez l’identifiant Xtream fourni par votre "
         u"fournisseur (serveur, nom d’utilisateur, mot de passe), collez un lien M3U ou ouvrez un fichier "
         u"M3U. Torvel Player télécharge alors le catalogue une fois et le garde sur l’appareil.",
         u"Go to Playlists and choose Add. Enter the Xtream login your provider gave you (server, username, "
         u"password), or paste an M3U link, or open an M3U file. Torvel Player then downloads the catalog once "
         u"and keeps it on the device.",
         u"انتقل إلى القوائم واختر إضافة. أدخل بيانات دخول Xtream التي أعطاك إياها مزوّدك (الخادم واسم "
         u"المستخدم وكلمة المرور)، أو الصق رابط M3U، أو افتح ملف M3U. يُنزّل Torvel Player الكتالوج مرة واحدة "
         u"ويحتفظ به على الجهاز."},
        {faq2Question, u"Quelle différence entre Xtream et M3U ?", u"What is the difference between Xtream and M3U?",
         u"ما الفرق بين Xtream وM3U؟"},
        {faq2Answer,
         u"Un identifiant Xtream donne la TV en direct, les films, les séries, le replay et les détails du "
         u"compte depuis le serveur du fournisseur. Un lien ou un fichier M3U est une simple liste de chaînes "
         u"; il fonctionne partout mais donne en général moins de détails.",
         u"An Xtream login gives live TV, movies, series, catch-up and account details from the provider's "
         u"server. An M3U link or file is a simple list of channels; it works everywhere but usually has fewer "
         u"details.",
         u"تمنحك بيانات دخول Xtream البث المباشر والأفلام والمسلسلات والإعادة وتفاصيل الحساب من خادم المزوّد. "
         u"أما رابط M3U أو ملفه فقائمة قنوات بسيطة؛ تعمل في كل مكان لكنها غالبًا أقل تفصيلًا."},
        {faq3Question, u"Pourquoi le guide TV est-il vide ou à la mauvaise heure ?",
         u"Why is the TV guide empty or at the wrong time?", u"لماذا دليل البرامج فارغ أو بتوقيت خاطئ؟"},
        {faq3Answer,
         u"Le guide vient d’un lien XMLTV (EPG). Vérifiez que votre liste en a un, puis actualisez-la. Si les "
         u"horaires sont décalés, réglez le décalage horaire dans les options EPG de la liste.",
         u"The guide comes from an XMLTV (EPG) link. Check that your playlist has one, then refresh it. If "
         u"times are shifted, set the time shift in the playlist's EPG options.",
         u"يأتي الدليل من رابط XMLTV (EPG). تحقّق من أن قائمتك تتضمن واحدًا ثم حدّثها. إذا كانت الأوقات مُزاحة "
         u"فاضبط فارق التوقيت في خيارات EPG للقائمة."},
        {faq4Question, u"Puis-je réordonner ou masquer des catégories ?", u"Can I reorder or hide categories?",
         u"هل يمكنني إعادة ترتيب الفئات أو إخفاؤها؟"},
        {faq4Answer,
         u"Oui. Dans Gérer les catégories, déplacez une catégorie vers le haut, le bas, en tête ou en fin, et "
         u"masquez celles que vous ne regardez jamais. Votre ordre et vos catégories masquées restent après "
         u"chaque mise à jour du catalogue.",
         u"Yes. In Manage categories, move any category up, down, to the top or to the bottom, and hide the "
         u"ones you never watch. Your order and hidden categories stay after every catalog update.",
         u"نعم. في إدارة الفئات انقل أي فئة إلى الأعلى أو الأسفل أو إلى البداية أو النهاية، وأخفِ ما لا تشاهده "
         u"أبدًا. يبقى ترتيبك والفئات المخفية بعد كل تحديث للكتالوج."},
        {faq5Question, u"Comment tenir certaines catégories à l’écart des enfants ?",
         u"How do I keep some categories away from children?", u"كيف أُبعد بعض الفئات عن الأطفال؟"},
        {faq5Answer,
         u"Définissez un code à 4 chiffres dans le contrôle parental, puis verrouillez des catégories dans "
         u"Gérer les catégories. Les catégories pour adultes peuvent être verrouillées automatiquement. Une "
         u"catégorie verrouillée affiche un cadenas et demande le code avant de s’ouvrir ; ses chaînes restent "
         u"hors de Tout, de la recherche et des favoris.",
         u"Set a 4-digit PIN in parental control, then lock categories in Manage categories. Adult categories "
         u"can be locked automatically. A locked category shows a padlock and asks for the PIN before it "
         u"opens; its channels stay out of All, search and favorites.",
         u"عيّن رمزًا من 4 أرقام في الرقابة الأبوية، ثم اقفل الفئات في إدارة الفئات. يمكن قفل فئات البالغين "
         u"تلقائيًا. تعرض الفئة المقفلة قفلًا وتطلب الرمز قبل فتحها؛ وتبقى قنواتها خارج الكل والبحث والمفضلة."},
        {faq6Question, u"Où sont gardés mes identifiants ?", u"Where are my logins kept?", u"أين تُحفظ بيانات دخولي؟"},
        {faq6Answer,
         u"Uniquement sur cet appareil. Les mots de passe vont dans le stockage sécurisé du système quand il "
         u"est disponible. Informations sur l’appareil montre exactement comment ils sont gardés ici.",
         u"Only on this device. Passwords go to the system's secure storage when it is available. Device "
         u"information shows exactly how they are stored here.",
         u"على هذا الجهاز فقط. تذهب كلمات المرور إلى التخزين الآمن للنظام عند توفره. تعرض معلومات الجهاز "
         u"بالضبط كيف تُحفظ هنا."},
        {faq7Question, u"Une chaîne charge sans fin ou ne démarre pas. Que faire ?",
         u"A channel buffers or will not play. What can I do?", u"قناة تتقطع أو لا تعمل. ماذا أفعل؟"},
        {faq7Answer,
         u"Essayez d’abord une autre chaîne. Si beaucoup de chaînes s’arrêtent, le fournisseur est peut-être "
         u"saturé ou votre compte est utilisé sur un autre appareil. Une connexion filaire ou un Wi-Fi plus "
         u"fort aide pour les flux de haute qualité.",
         u"Try another channel first. If many channels stop, the provider may be busy or your account may be "
         u"in use on another device. A wired or stronger Wi-Fi connection helps with high-quality streams.",
         u"جرّب قناة أخرى أولًا. إذا توقفت قنوات كثيرة فقد يكون المزوّد مشغولًا أو يكون حسابك مستخدمًا على "
         u"جهاز آخر. يساعد الاتصال السلكي أو شبكة Wi-Fi أقوى مع البث عالي الجودة."},
        {faq8Question, u"Torvel vend-il des chaînes ?", u"Does Torvel sell channels?", u"هل يبيع Torvel قنوات؟"},
        {faq8Answer,
         u"Non. Torvel Player est seulement un lecteur : il n’a aucune chaîne à lui. Vous apportez la liste de "
         u"votre propre fournisseur, et le fournisseur est responsable de ce qu’il propose.",
         u"No. Torvel Player is a player only: it has no channels of its own. You bring the playlist from your "
         u"own provider, and the provider is responsible for what it offers.",
         u"لا. Torvel Player مشغّل فقط: لا يملك قنوات خاصة به. أنت تُحضر القائمة من مزوّدك، والمزوّد مسؤول "
         u"عمّا يقدّمه."},
        {faq9Question, u"Puis-je transférer ma configuration sur un autre appareil ?",
         u"Can I move my setup to another device?", u"هل يمكنني نقل إعداداتي إلى جهاز آخر؟"},
        {faq9Answer,
         u"Oui. Une sauvegarde garde vos listes, favoris, historique, ordre des catégories et réglages. "
         u"Protégez-la par un mot de passe, puis restaurez-la sur l’autre appareil.",
         u"Yes. A backup keeps your playlists, favorites, history, category order and settings. Protect it "
         u"with a password, then restore it on the other device.",
         u"نعم. تحفظ النسخة الاحتياطية قوائمك ومفضلتك وسجلّك وترتيب الفئات والإعدادات. احمِها بكلمة مرور ثم "
         u"استعدها على الجهاز الآخر."},
        {manageCategories, u"Gérer les catégories", u"Manage categories", u"إدارة الفئات"},
        {deviceInfoRowSubtitle, u"Modèle, système et façon dont vos identifiants sont gardés",
         u"Model, system and how your logins are stored", u"الطراز والنظام وطريقة حفظ بيانات دخولك"},
        {diagnosticsTitle, u"Diagnostic", u"Diagnostics", u"التشخيص"},
        {diagnosticsMessage,
         u"Envoyez ce résumé à l’assistance. Il ne contient jamais vos identifiants, mots de passe, noms de "
         u"listes ni liens.",
         u"Send this summary to support. It never contains your logins, passwords, playlist names or links.",
         u"أرسل هذا الملخص إلى الدعم. لا يحتوي أبدًا على بيانات دخولك أو كلمات مرورك أو أسماء قوائمك أو "
         u"روابطها."},
        {copy, u"Copier", u"Copy", u"نسخ"},
        {share, u"Partager", u"Share", u"مشاركة"},
        {diagnosticsCopied, u"Diagnostic copié", u"Diagnostics copied", u"تم نسخ التشخيص"},
        {actionFailed, u"Cela n’a pas fonctionné. Veuillez réessayer.", u"That did not work. Please try again.",
         u"لم ينجح ذلك. يُرجى المحاولة مرة أخرى."},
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
