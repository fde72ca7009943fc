/*
 * Holds the wording of the backup and restore screens in French, English and Arabic, and turns a
 * kind of backup failure into a title and a sentence for the user. The catalogue is keyed by
 * BackupText. Callers reach it through the backupText template in the header, which passes the
 * language object, the key and the placeholder values on to catalogueText. backupErrorTexts sits
 * on top of that: it picks the keys for a BackupError and looks them up the same way, so a
 * failure's wording is edited in the table and its choice of rows in the switch.
 */
#include "ui/backup/backup_texts.h"

#include "frame/l10n/l10n.h"

namespace torvel {

// Each row is a key followed by its French, English and Arabic text, in that order, and the rows
// run in the same order as the enum in the header. A new key needs an enumerator there and a row
// here. A placeholder has to appear in all three languages: undoRowSubtitle takes %1 and %2 in
// each. Adjacent literals join with nothing between them, so a wrapped sentence keeps its space
// before the closing quote. Two rows quote another row's label: summaryUndoHint repeats
// undoRowTitle and notABackupLine repeats exportTitle, so renaming either label means editing the
// sentence too, in each language.
TORVEL_TEXT_CATALOGUE(
    BackupText,
    {
        {pageTitle, u"Sauvegarde et restauration", u"Backup and restore", u"النسخ الاحتياطي والاستعادة"},
        {pageSubtitle,
         u"Gardez vos playlists, favoris et réglages en sécurité dans un seul fichier, et retrouvez-les sur "
         u"n’importe quel appareil.",
         u"Keep your playlists, favorites and settings safe in one file, and bring them back on any device.",
         u"احفظ قوائم التشغيل والمفضلة والإعدادات بأمان في ملف واحد، واستعدها على أي جهاز."},
        {exportTitle, u"Faire une sauvegarde", u"Make a backup", u"إنشاء نسخة احتياطية"},
        {exportSubtitle,
         u"Playlists avec leurs identifiants, favoris, progression de lecture, ordre des catégories, contrôle "
         u"parental et réglages de l’application.",
         u"Playlists with their logins, favorites, watch progress, category order, parental control and app "
         u"settings.",
         u"قوائم التشغيل مع بيانات الدخول، والمفضلة، وتقدّم المشاهدة، وترتيب الفئات، والرقابة الأبوية، "
         u"وإعدادات التطبيق."},
        {protectTitle, u"Protéger par un mot de passe", u"Protect with a password", u"الحماية بكلمة مرور"},
        {protectSubtitle, u"Recommandé. Seule une personne qui a ce mot de passe peut ouvrir le fichier.",
         u"Recommended. Only someone with this password can open the file.",
         u"يُنصح به. لا يمكن فتح الملف إلا لمن يعرف كلمة المرور هذه."},
        {plainTitle, u"Ce fichier ne sera pas protégé", u"This file will not be protected", u"لن يكون هذا الملف محميًا"},
        {plainLine,
         u"Les mots de passe de vos playlists seront enregistrés en clair. Toute personne qui obtient le fichier "
         u"peut les lire et utiliser vos abonnements.",
         u"Your playlist passwords will be stored as plain text. Anyone who gets the file can read them and use "
         u"your subscriptions.",
         u"ستُحفظ كلمات مرور قوائم التشغيل كنص عادي. يستطيع أي شخص يحصل على الملف قراءتها واستخدام "
         u"اشتراكاتك."},
        {passwordLabel, u"Mot de passe", u"Password", u"كلمة المرور"},
        {passwordHint, u"Au moins %1 caractères", u"At least %1 characters", u"%1 أحرف على الأقل"},
        {passwordShort, u"Utilisez au moins %1 caractères.", u"Use at least %1 characters.",
         u"استخدم %1 أحرف على الأقل."},
        {confirmLabel, u"Répétez le mot de passe", u"Repeat the password", u"أعد كتابة كلمة المرور"},
        {passwordsDiffer, u"Les deux mots de passe ne sont pas identiques.", u"The two passwords are not the same.",
         u"كلمتا المرور غير متطابقتين."},
        {tvPhoneHint, u"Le plus simple sur une TV : votre téléphone reçoit la sauvegarde par le Wi-Fi de votre maison.",
         u"Easiest on a TV: your phone receives the backup over your home Wi-Fi.",
         u"الأسهل على التلفاز: يستلم هاتفك النسخة الاحتياطية عبر شبكة Wi-Fi المنزلية."},
        {usePhone, u"Utiliser votre téléphone", u"Use your phone", u"استخدم هاتفك"},
        {saveOnDevice, u"Enregistrer sur cet appareil", u"Save on this device", u"الحفظ على هذا الجهاز"},
        {createAndSave, u"Créer et enregistrer", u"Create and save", u"إنشاء وحفظ"},
        {createAndShare, u"Créer et partager", u"Create and share", u"إنشاء ومشاركة"},
        {exporting, u"Création de la sauvegarde. La protéger peut prendre quelques secondes.",
         u"Creating the backup. Protecting it can take a few seconds.",
         u"جارٍ إنشاء النسخة الاحتياطية. قد تستغرق حمايتها بضع ثوانٍ."},
        {saveFailedTitle, u"Le fichier n’a pas pu être enregistré", u"The file could not be saved", u"تعذّر حفظ الملف"},
        {saveFailedLine, u"Vérifiez l’espace libre et réessayez. Rien n’a été modifié sur cet appareil.",
         u"Check the free space and try again. Nothing on this device was changed.",
         u"تحقق من المساحة الفارغة وحاول مجددًا. لم يتغير شيء على هذا الجهاز."},
        {shareFailedTitle, u"Le menu de partage n’a pas pu s’ouvrir", u"The share menu could not open",
         u"تعذّر فتح قائمة المشاركة"},
        {shareFailedLine, u"Réessayez dans un instant.", u"Try again in a moment.", u"حاول مجددًا بعد قليل."},
        {backupReady, u"Sauvegarde prête", u"Backup ready", u"النسخة الاحتياطية جاهزة"},
        {pillProtected, u"Protégé par mot de passe", u"Password protected", u"محمي بكلمة مرور"},
        {pillNotProtected, u"Non protégé", u"Not protected", u"غير محمي"},
        {savedTo, u"Enregistré dans %1", u"Saved to %1", u"حُفظ في %1"},
        {sentToShare, u"Envoyé au menu de partage.", u"Sent to the share menu.", u"أُرسل إلى قائمة المشاركة."},
        {m3uOmitted, u"Fichier de playlist laissé de côté, trop volumineux : %1",
         u"Playlist file left out, too large: %1", u"ملف قائمة تشغيل مستبعد لأنه كبير جدًا: %1"},
        {itemsSkipped, u"Éléments endommagés laissés de côté : %1", u"Damaged items left out: %1",
         u"عناصر تالفة مستبعدة: %1"},
        {saveDialogTitle, u"Enregistrer la sauvegarde", u"Save the backup", u"حفظ النسخة الاحتياطية"},
        {safetyTitle, u"Copie de sécurité", u"Safety copy", u"نسخة الأمان"},
        {nothingToUndo,
         u"Rien à annuler. Une copie de sécurité est faite chaque fois qu’une sauvegarde remplace les données "
         u"de cet appareil.",
         u"Nothing to undo. A safety copy is made each time a backup replaces this device’s data.",
         u"لا شيء للتراجع عنه. تُنشأ نسخة أمان في كل مرة تستبدل فيها نسخة احتياطية بيانات هذا الجهاز."},
        {undoRowTitle, u"Annuler la dernière restauration", u"Undo last restore", u"التراجع عن آخر استعادة"},
        {undoRowSubtitle, u"Ramène cet appareil à son état du %1 (%2).",
         u"Brings this device back to how it was on %1 (%2).", u"يعيد هذا الجهاز إلى حالته في %1 (%2)."},
        {restoringBusy, u"Restauration…", u"Restoring…", u"جارٍ الاستعادة…"},
        {undoConfirmTitle, u"Annuler la dernière restauration ?", u"Undo the last restore?",
         u"التراجع عن آخر استعادة؟"},
        {undoConfirmMessage,
         u"Cet appareil revient à son état d’avant la dernière restauration. Les changements faits depuis sont "
         u"perdus.",
         u"This device goes back to how it was before the last restore. Changes made since then are lost.",
         u"يعود هذا الجهاز إلى حالته قبل آخر استعادة. تضيع التغييرات التي أُجريت منذ ذلك الحين."},
        {undoConfirmLabel, u"Revenir en arrière", u"Undo", u"تراجع"},
        // Not "Annuler", which is the French for undoing as well.
        {undoCancelLabel, u"Ne rien changer", u"Cancel", u"إلغاء"},
        {undoneTitle, u"Dernière restauration annulée", u"Last restore undone", u"تم التراجع عن آخر استعادة"},
        {restoreTitle, u"Restaurer une sauvegarde", u"Restore a backup", u"استعادة نسخة احتياطية"},
        {restoreSubtitleTv,
         u"Envoyez une sauvegarde depuis votre téléphone, ou ouvrez-en une enregistrée sur cet appareil.",
         u"Send a backup from your phone, or open one saved on this device.",
         u"أرسل نسخة احتياطية من هاتفك، أو افتح نسخة محفوظة على هذا الجهاز."},
        {restoreSubtitle,
         u"Choisissez un fichier de sauvegarde Torvel Player. Vous verrez ce qu’il contient avant tout "
         u"changement.",
         u"Choose a Torvel Player backup file. You will see what it contains before anything changes.",
         u"اختر ملف نسخة احتياطية من Torvel Player. سترى محتواه قبل أن يتغير أي شيء."},
        {chooseFile, u"Choisir un fichier de sauvegarde", u"Choose a backup file", u"اختيار ملف نسخة احتياطية"},
        {checkingFile, u"Vérification du fichier…", u"Checking the file…", u"جارٍ فحص الملف…"},
        {restoredTitle, u"Sauvegarde restaurée", u"Backup restored", u"تمت استعادة النسخة الاحتياطية"},
        {protectedTitle, u"Cette sauvegarde est protégée par mot de passe", u"This backup is password protected",
         u"هذه النسخة الاحتياطية محمية بكلمة مرور"},
        {enterPasswordLine, u"Saisissez le mot de passe utilisé lors de sa création.",
         u"Enter the password that was used when it was made.", u"أدخل كلمة المرور التي استُخدمت عند إنشائها."},
        {wrongPasswordError, u"Mot de passe incorrect, ou fichier endommagé.",
         u"Wrong password, or the file is damaged.", u"كلمة مرور خاطئة، أو أن الملف تالف."},
        {open, u"Ouvrir", u"Open", u"فتح"},
        {cancel, u"Annuler", u"Cancel", u"إلغاء"},
        {howToRestore, u"Comment restaurer", u"How to restore", u"طريقة الاستعادة"},
        {merge, u"Fusionner", u"Merge", u"دمج"},
        {replace, u"Remplacer", u"Replace", u"استبدال"},
        {mergeHelp, u"Ajoute ce qui manque. Tout ce qui est déjà sur cet appareil reste.",
         u"Adds what is missing. Everything already on this device stays.",
         u"يضيف ما ينقص. يبقى كل ما هو موجود على هذا الجهاز."},
        {replaceHelp,
         u"Efface d’abord les playlists, favoris et l’historique de cet appareil. Une copie de sécurité est "
         u"gardée pour pouvoir annuler.",
         u"Erases the playlists, favorites and history on this device first. A safety copy is kept so you can "
         u"undo.",
         u"يمحو أولًا قوائم التشغيل والمفضلة والسجل على هذا الجهاز. تُحفظ نسخة أمان لتتمكن من التراجع."},
        {alsoSettingsTitle, u"Restaurer aussi les réglages de l’application", u"Also restore app settings",
         u"استعادة إعدادات التطبيق أيضًا"},
        {alsoSettingsSubtitle, u"Langue, lecture, guide et autres préférences de la sauvegarde.",
         u"Language, playback, guide and other preferences from the backup.",
         u"اللغة والتشغيل والدليل والتفضيلات الأخرى من النسخة الاحتياطية."},
        {restoreNow, u"Restaurer maintenant", u"Restore now", u"الاستعادة الآن"},
        {replaceConfirmTitle, u"Remplacer les données de cet appareil ?", u"Replace this device’s data?",
         u"استبدال بيانات هذا الجهاز؟"},
        {replaceConfirmMessage,
         u"Les playlists, favoris et l’historique de cet appareil seront remplacés par la sauvegarde. Une copie "
         u"de sécurité est gardée, et vous pouvez annuler sur cet écran.",
         u"The playlists, favorites and watch history on this device will be replaced by the backup. A safety "
         u"copy is kept, and you can undo it on this screen.",
         u"ستُستبدل قوائم التشغيل والمفضلة وسجل المشاهدة على هذا الجهاز بالنسخة الاحتياطية. تُحفظ نسخة أمان، "
         u"ويمكنك التراجع من هذه الشاشة."},
        {unreadableTitle, u"Ce fichier n’a pas pu être lu", u"This file could not be read", u"تعذّرت قراءة هذا الملف"},
        {unreadableGoneLine, u"Il a peut-être été déplacé ou supprimé. Choisissez-le à nouveau.",
         u"It may have been moved or deleted. Choose it again.", u"ربما نُقل أو حُذف. اختره مرة أخرى."},
        {checkAgain, u"Vérifier à nouveau le fichier", u"Check the file again", u"افحص الملف مجددًا"},
        {tryAgain, u"Réessayer", u"Try again", u"حاول مجددًا"},
        {chooseAnother, u"Choisir un autre fichier", u"Choose another file", u"اختيار ملف آخر"},
        {summaryPlaylistsAdded, u"Playlists ajoutées : %1", u"Playlists added: %1", u"قوائم التشغيل المضافة: %1"},
        {summaryPlaylistsMerged, u"Playlists fusionnées : %1", u"Playlists merged: %1", u"قوائم التشغيل المدمجة: %1"},
        {summaryFavoritesAdded, u"Favoris ajoutés : %1", u"Favorites added: %1", u"المفضلة المضافة: %1"},
        {summaryHistory, u"Entrées de l’historique : %1", u"Watch history entries: %1", u"إدخالات سجل المشاهدة: %1"},
        {summarySettings, u"Réglages de l’application restaurés", u"App settings restored",
         u"تمت استعادة إعدادات التطبيق"},
        {summaryParental, u"Contrôle parental restauré", u"Parental control restored", u"تمت استعادة الرقابة الأبوية"},
        {summaryUndoHint, u"Vous avez changé d’avis ? Utilisez Annuler la dernière restauration sur cet écran.",
         u"Changed your mind? Use Undo last restore on this screen.",
         u"غيّرت رأيك؟ استخدم التراجع عن آخر استعادة في هذه الشاشة."},
        {savedHeading, u"Enregistrées sur cet appareil", u"Saved on this device", u"محفوظة على هذا الجهاز"},
        {noSavedTitle, u"Aucun fichier de sauvegarde ici pour l’instant", u"No backup files here yet",
         u"لا توجد ملفات نسخ احتياطية هنا بعد"},
        {noSavedMessage, u"Les sauvegardes que vous enregistrez sur cet appareil apparaissent ici.",
         u"Backups you save on this device appear here.", u"تظهر هنا النسخ الاحتياطية التي تحفظها على هذا الجهاز."},
        {contentsHeading, u"Contenu de cette sauvegarde", u"What this backup contains", u"محتوى هذه النسخة الاحتياطية"},
        {createdLine, u"Créée le %1", u"Created %1", u"أُنشئت في %1"},
        {appLine, u"Torvel Player %1", u"Torvel Player %1", u"Torvel Player %1"},
        {appLineWithDevice, u"Torvel Player %1 · %2", u"Torvel Player %1 · %2", u"Torvel Player %1 · %2"},
        {pillParental, u"Contrôle parental", u"Parental control", u"الرقابة الأبوية"},
        {pillSettings, u"Réglages de l’application", u"App settings", u"إعدادات التطبيق"},
        {tilePlaylists, u"Playlists", u"Playlists", u"قوائم التشغيل"},
        {tileMatched, u"Déjà présentes", u"Already here", u"موجودة مسبقًا"},
        {tileFavorites, u"Favoris", u"Favorites", u"المفضلة"},
        {tileHistory, u"Historique", u"Watch history", u"سجل المشاهدة"},
        {tileM3uFiles, u"Fichiers de playlist", u"Playlist files", u"ملفات قوائم التشغيل"},
        {sizeKilobytes, u"%1 Ko", u"%1 KB", u"%1 كيلوبايت"},
        {sizeMegabytes, u"%1 Mo", u"%1 MB", u"%1 ميغابايت"},
        {unavailableTitle, u"La sauvegarde n’est pas disponible ici", u"Backup is not available here",
         u"النسخ الاحتياطي غير متاح هنا"},
        {unavailableLine,
         u"Cette version de l’application ne peut pas faire ni restaurer de sauvegardes sur cet appareil.",
         u"This version of the app cannot make or restore backups on this device.",
         u"لا يمكن لهذا الإصدار من التطبيق إنشاء نسخ احتياطية أو استعادتها على هذا الجهاز."},
        {busyTitle, u"Une autre tâche de sauvegarde est en cours", u"Another backup task is running",
         u"مهمة نسخ احتياطي أخرى قيد التشغيل"},
        {busyLine, u"Attendez qu’elle se termine, puis réessayez.", u"Wait for it to finish, then try again.",
         u"انتظر حتى تنتهي، ثم حاول مجددًا."},
        {tooLargeTitle, u"Ce fichier est trop volumineux", u"This file is too large", u"هذا الملف كبير جدًا"},
        {tooLargeLine,
         u"Les sauvegardes font au plus \u206620 Mo\u2069. Ce n’est probablement pas une sauvegarde Torvel Player.",
         u"Backups are at most \u206620 MB\u2069. This is probably not a Torvel Player backup.",
         u"لا يتجاوز حجم النسخ الاحتياطية \u206620 ميغابايت\u2069. على الأرجح ليس هذا نسخة احتياطية من Torvel "
         u"Player."},
        {notABackupTitle, u"Ce n’est pas une sauvegarde Torvel Player", u"This is not a Torvel Player backup",
         u"هذه ليست نسخة احتياطية من Torvel Player"},
        {notABackupLine, u"Choisissez un fichier créé avec Faire une sauvegarde.",
         u"Choose a file made with Make a backup.", u"اختر ملفًا أُنشئ باستخدام إنشاء نسخة احتياطية."},
        {tooNewTitle, u"Créée par une version plus récente", u"Made by a newer version", u"أُنشئت بإصدار أحدث"},
        {tooNewLine, u"Mettez à jour Torvel Player sur cet appareil, puis réessayez.",
         u"Update Torvel Player on this device, then try again.", u"حدّث Torvel Player على هذا الجهاز، ثم حاول مجددًا."},
        {needsPasswordTitle, u"Mot de passe nécessaire", u"Password needed", u"كلمة المرور مطلوبة"},
        {needsPasswordLine, u"Cette sauvegarde est protégée. Saisissez son mot de passe.",
         u"This backup is protected. Enter its password.", u"هذه النسخة الاحتياطية محمية. أدخل كلمة مرورها."},
        {badHeaderTitle, u"Le fichier est endommagé", u"The file is damaged", u"الملف تالف"},
        {badHeaderLine,
         u"Ses informations de protection manquent ou ne sont pas valides. Essayez une autre copie de la "
         u"sauvegarde.",
         u"Its protection details are missing or invalid. Try another copy of the backup.",
         u"تفاصيل حمايته مفقودة أو غير صالحة. جرّب نسخة أخرى من النسخة الاحتياطية."},
        {wrongPasswordTitle, u"Mot de passe incorrect, ou fichier endommagé", u"Wrong password, or the file is damaged",
         u"كلمة مرور خاطئة، أو أن الملف تالف"},
        {wrongPasswordLine, u"Vérifiez le mot de passe et réessayez.", u"Check the password and try again.",
         u"تحقق من كلمة المرور وحاول مجددًا."},
        {invalidContentTitle, u"Le contenu de la sauvegarde n’est pas valide", u"The backup content is not valid",
         u"محتوى النسخة الاحتياطية غير صالح"},
        {invalidContentLine, u"Le fichier a été modifié ou endommagé. Essayez une autre copie.",
         u"The file was changed or damaged. Try another copy.", u"تم تغيير الملف أو إتلافه. جرّب نسخة أخرى."},
        {passwordTooShortTitle, u"Le mot de passe est trop court", u"The password is too short",
         u"كلمة المرور قصيرة جدًا"},
        {pinRequiredTitle, u"Code PIN nécessaire", u"PIN needed", u"رمز PIN مطلوب"},
        {pinRequiredLine, u"Saisissez le code PIN parental pour restaurer une sauvegarde.",
         u"Enter the parental PIN to restore a backup.", u"أدخل رمز PIN الأبوي لاستعادة نسخة احتياطية."},
        {noSnapshotTitle, u"Rien à annuler", u"Nothing to undo", u"لا شيء للتراجع عنه"},
        {noSnapshotLine, u"Il n’y a pas de copie de sécurité sur cet appareil.",
         u"There is no safety copy on this device.", u"لا توجد نسخة أمان على هذا الجهاز."},
        {storageTitle, u"Un problème est survenu pendant l’enregistrement", u"Something went wrong while saving",
         u"حدث خطأ أثناء الحفظ"},
        {storageLine, u"Rien n’a été modifié. Vérifiez l’espace libre et réessayez.",
         u"Nothing was changed. Check the free space and try again.",
         u"لم يتغير شيء. تحقق من المساحة الفارغة وحاول مجددًا."},
        {previewExpiredTitle, u"Cette vérification a expiré", u"This check has expired", u"انتهت صلاحية هذا الفحص"},
        {previewExpiredLine, u"Plus de 10 minutes se sont écoulées. Vérifiez à nouveau le fichier pour continuer.",
         u"More than 10 minutes have passed. Check the file again to continue.",
         u"مرّت أكثر من 10 دقائق. افحص الملف مجددًا للمتابعة."},
    });

// Chooses two catalogue keys from the failure kind and looks both up in the language of l10n. In
// English, BackupError::busy gives the title "Another backup task is running" and the explanation
// "Wait for it to finish, then try again." The result holds finished strings and no keys, so text
// already on screen stays in the old language until this is called again. backupErrorNotice in
// backup_values.cpp wraps the result in a notice for display.
BackupErrorTexts backupErrorTexts(const AppLocalizations &l10n, BackupError kind)
{
    // Looks up both keys without passing any values, so it suits only rows that have no %1. The
    // rows handed to it below all meet that. A failure whose sentence needs a number has to build
    // its result by hand, as passwordTooShort does. Capturing by reference is fine because the
    // lambda is used only during this call.
    const auto pair = [&](BackupText title, BackupText line) {
        // The braces fill the struct by position, title first and explanation second. Both are
        // QString, so swapping them would still compile and would show the long sentence as the
        // heading.
        return BackupErrorTexts{backupText(l10n, title), backupText(l10n, line)};
    };
    using enum BackupText;
    // There is no default label, so a compiler that checks switches over enums can point out a
    // BackupError value that has no case. The cases spell out BackupError:: because the using enum
    // above brings in only the BackupText names, which serve as the lookup keys.
    switch (kind) {
    // This wording says that neither making nor restoring a backup works on this device, and it
    // offers no next step. It fits a lasting condition, not one that a retry could clear.
    case BackupError::unavailable: return pair(unavailableTitle, unavailableLine);
    // The user only has to wait here: nothing is wrong with the file or the password, and the same
    // action can be repeated once the running task has ended.
    case BackupError::busy: return pair(busyTitle, busyLine);
    case BackupError::tooLarge: return pair(tooLargeTitle, tooLargeLine);
    // The explanation sends the user to a file made with "Make a backup", the label stored under
    // exportTitle. It reads properly only while that label keeps the same words.
    case BackupError::notABackup: return pair(notABackupTitle, notABackupLine);
    // The advice is to update the app, since another copy of the same backup would be just as new.
    // That sets this kind apart from the damaged-file kinds below, which suggest trying another
    // copy.
    case BackupError::tooNew: return pair(tooNewTitle, tooNewLine);
    // Asks for a password without saying that one was wrong. A password that was entered and did
    // not open the file belongs to wrongPasswordOrDamaged instead.
    case BackupError::needsPassword: return pair(needsPasswordTitle, needsPasswordLine);
    // Covers protection details that are missing or invalid. No password can help with that, so
    // the text suggests another copy of the backup and does not ask for the password again.
    case BackupError::badHeader: return pair(badHeaderTitle, badHeaderLine);
    // One kind stands for two causes, so the title names both while the explanation starts with
    // the one the user can check, the password. The title has the same words as
    // wrongPasswordError, apart from that row's closing full stop, in all three languages. A
    // change to one row should be carried over to the other.
    case BackupError::wrongPasswordOrDamaged: return pair(wrongPasswordTitle, wrongPasswordLine);
    // Differs from badHeader in what is at fault: here it is the backup's content, there the
    // protection details. The remedy is the same, another copy, because reading the same file
    // again would give the same result.
    case BackupError::invalidContent: return pair(invalidContentTitle, invalidContentLine);
    // Handled without pair because the sentence has a placeholder. passwordShort is "Use at least
    // %1 characters." and the value 6 turns it into "Use at least 6 characters." The 6 is a
    // literal here and again in backupLabels, where it fills passwordHint. Both have to change
    // together, or the hint under the field and the error would name different minimum lengths.
    case BackupError::passwordTooShort:
        return BackupErrorTexts{backupText(l10n, passwordTooShortTitle),
                                backupText(l10n, passwordShort, isolateLtr(u"6"))};
    // The sentence speaks only of restoring, so it would mislead if this kind were reported for
    // making a backup. It asks for the parental PIN, which is separate from the backup's own
    // password.
    case BackupError::pinRequired: return pair(pinRequiredTitle, pinRequiredLine);
    // Here the failure is the absence of a safety copy to go back to. The title is a short form of
    // the nothingToUndo row, whose longer text also explains when such a copy is made.
    case BackupError::noSnapshot: return pair(noSnapshotTitle, noSnapshotLine);
    // The explanation promises that nothing was changed. An operation should therefore report this
    // kind only when the user's data is still as it was before the attempt.
    case BackupError::storage: return pair(storageTitle, storageLine);
    // The 10 minutes are written into the three strings, so they have to follow the lifetime that
    // the preview is really given. The user is told to check the file again, in English with the
    // same words as the checkAgain label.
    case BackupError::previewExpired: return pair(previewExpiredTitle, previewExpiredLine);
    }
    // Reached only when kind matches none of the cases, for example a value cast from a number
    // outside the enum. Without this return the function would run off its end, which is undefined
    // behaviour for a function that returns a value. The user then sees the general saving failure
    // instead of an empty notice.
    return pair(storageTitle, storageLine);
}

} // namespace torvel
