/*
 * Holds the wording of the update screens in French, English and Arabic. updateText passes an
 * identifier and the values to insert to the shared catalogue lookup, which works on the rows
 * registered here for the UpdateText enum. The view code chooses the identifier and formats sizes,
 * percentages and versions beforehand, so wording can change here without touching that logic as
 * long as the placeholders stay.
 */
#include "ui/update/update_texts.h"

namespace torvel {

// A row gives the identifier, then the French, English and Arabic texts in that order, and the
// rows follow the order of the enumerators; keep both when adding one. %1 marks the caller's
// value: a size in spaceMessage, a percentage in downloading, a version in requiredMessage and
// optionalMessage, the address in requiredPageMessage. A translation without its %1 would lose
// that value. The percent sign belongs to the text, so the caller passes a bare number: 42 reads
// "Downloading… 42%". The French text has a no-break space there, so the sign cannot wrap onto a
// line alone.
TORVEL_TEXT_CATALOGUE(
    UpdateText,
    {
        {checking, u"Recherche de mises à jour…", u"Checking for updates…", u"جارٍ البحث عن تحديثات…"},
        {upToDate, u"Vous avez la dernière version.", u"You have the latest version.", u"لديك أحدث إصدار."},
        {back, u"Retour", u"Back", u"رجوع"},
        {updateRequired, u"Mise à jour requise", u"Update required", u"التحديث مطلوب"},
        {newVersion, u"Nouvelle version disponible", u"New version available", u"يتوفر إصدار جديد"},
        {cancelledMessage, u"Mise à jour annulée. Torvel Player continue de fonctionner.",
         u"Update cancelled. Torvel Player keeps running.", u"أُلغي التحديث. يواصل Torvel Player العمل."},
        {damagedMessage, u"Le téléchargement est endommagé. Réessayez.", u"The download is damaged. Try again.",
         u"الملف الذي نُزّل تالف. حاول مرة أخرى."},
        {signatureMessage, u"Le programme d’installation n’est pas signé par Torvel : il n’a pas été ouvert.",
         u"The installer is not signed by Torvel, so it was not opened.",
         u"برنامج التثبيت غير موقّع من Torvel، لذلك لم يُفتح."},
        {spaceMessage, u"Espace libre insuffisant. %1 nécessaires.", u"Not enough free space. %1 needed.",
         u"لا توجد مساحة خالية كافية. يلزم %1."},
        {installMessage, u"Le programme d’installation n’a pas pu démarrer.", u"The installer could not start.",
         u"تعذّر بدء برنامج التثبيت."},
        {networkMessage, u"Le téléchargement a échoué. Vérifiez votre connexion Internet et réessayez.",
         u"The download failed. Check your internet and try again.",
         u"فشل التنزيل. تحقّق من اتصالك بالإنترنت وحاول مرة أخرى."},
        {tryAgain, u"Réessayer", u"Try again", u"إعادة المحاولة"},
        {later, u"Plus tard", u"Later", u"لاحقًا"},
        {waitingInstaller, u"En attente du programme d’installation… Acceptez la demande de Windows pour continuer.",
         u"Waiting for the installer… Accept the Windows prompt to continue.",
         u"في انتظار برنامج التثبيت… وافق على طلب Windows للمتابعة."},
        {installing, u"Ouverture du programme d’installation…", u"Opening the installer…", u"جارٍ فتح برنامج التثبيت…"},
        {permissionTitle, u"Autoriser l’installation des mises à jour", u"Allow installing updates",
         u"السماح بتثبيت التحديثات"},
        {permissionMessage,
         u"Android a besoin de votre autorisation pour installer les mises à jour de Torvel Player. Activez "
         u"« Autoriser cette source », puis revenez.",
         u"Android needs your permission to install updates from Torvel Player. Turn on \"Allow from this source\", "
         u"then come back.",
         u"يحتاج Android إلى إذنك لتثبيت التحديثات من Torvel Player. فعّل \"السماح من هذا المصدر\"، ثم عُد."},
        {fireTvLine,
         u"Sur Fire TV : Paramètres > Ma Fire TV > Options pour les développeurs > Installer des applis inconnues > "
         u"Torvel Player > Activé.",
         u"On Fire TV: Settings > My Fire TV > Developer options > Install unknown apps > Torvel Player > On.",
         u"على Fire TV: الإعدادات > My Fire TV > خيارات المطوّر > تثبيت التطبيقات غير المعروفة > Torvel Player > "
         u"تشغيل."},
        {fireTvHiddenLine,
         u"Si vous ne voyez pas Options pour les développeurs : Paramètres > Ma Fire TV > À propos, puis cliquez 7 fois "
         u"sur le nom de l’appareil.",
         u"If you don't see Developer options: Settings > My Fire TV > About, then click the device name 7 times.",
         u"إذا لم تظهر خيارات المطوّر: الإعدادات > My Fire TV > حول، ثم انقر على اسم الجهاز 7 مرات."},
        {androidTvLine,
         u"Sur Android TV / Google TV : Paramètres > Applications > Sécurité et restrictions > Sources inconnues > "
         u"Torvel Player > Activé.",
         u"On Android TV / Google TV: Settings > Apps > Security & restrictions > Unknown sources > Torvel Player > On.",
         u"على Android TV / Google TV: الإعدادات > التطبيقات > الأمان والقيود > مصادر غير معروفة > Torvel Player > "
         u"تشغيل."},
        {openSettings, u"Ouvrir les paramètres", u"Open settings", u"فتح الإعدادات"},
        {verifying, u"Vérification du téléchargement…", u"Checking the download…", u"جارٍ التحقق من الملف الذي نُزّل…"},
        {downloading, u"Téléchargement… %1\u00a0%", u"Downloading… %1%", u"جارٍ التنزيل… %1%"},
        {cancel, u"Annuler", u"Cancel", u"إلغاء"},
        {requiredMessage, u"Cette version n’est plus prise en charge. Installez la version %1 pour continuer.",
         u"This version is no longer supported. Install version %1 to continue.",
         u"لم يعد هذا الإصدار مدعومًا. ثبّت الإصدار %1 للمتابعة."},
        {optionalMessage, u"Torvel Player %1 est prêt à être téléchargé.", u"Torvel Player %1 is ready to download.",
         u"Torvel Player %1 جاهز للتنزيل."},
        {windowsLine, u"Torvel Player se ferme pendant l’installation et se rouvre ensuite.",
         u"Torvel Player closes while the installer runs and opens again afterwards.",
         u"يُغلَق Torvel Player أثناء عمل برنامج التثبيت ثم يُفتح مجددًا بعد ذلك."},
        {downloadAndInstall, u"Télécharger et installer", u"Download and install", u"تنزيل وتثبيت"},
        {requiredPageMessage, u"Cette version n’est plus prise en charge. Téléchargez la nouvelle version sur %1.",
         u"This version is no longer supported. Download the new version from %1.",
         u"لم يعد هذا الإصدار مدعومًا. نزّل الإصدار الجديد من %1."},
        {requiredPageMessageNoSite,
         u"Cette version n’est plus prise en charge. Téléchargez la nouvelle version sur le site de Torvel Player.",
         u"This version is no longer supported. Download the new version from the Torvel Player website.",
         u"لم يعد هذا الإصدار مدعومًا. نزّل الإصدار الجديد من موقع Torvel Player."},
        {checkForUpdates, u"Rechercher des mises à jour", u"Check for updates", u"البحث عن تحديثات"},
        {help, u"Aide", u"Help", u"المساعدة"},
        {about, u"À propos", u"About", u"حول"},
        {refusedMessage,
         u"Le serveur de mises à jour a envoyé des informations plus anciennes que les précédentes : elles ont été "
         u"ignorées.",
         u"The update server sent older information than before, so it was ignored.",
         u"أرسل خادم التحديثات معلومات أقدم من السابقة، لذلك تم تجاهلها."},
        {systemPackages,
         u"Torvel Player ne se met pas à jour lui-même sur ce système : ses mises à jour viennent des paquets du "
         u"système.",
         u"Torvel Player does not update itself on this system: its updates come from the system's packages.",
         u"لا يحدّث Torvel Player نفسه على هذا النظام: تأتي تحديثاته من حزم النظام."},
    });

} // namespace torvel
