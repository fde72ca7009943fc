/*
 * Holds the wording of the parental-control screens in French, English and Arabic as one table
 * keyed by ParentalText. parentalText() takes an id and the values for its placeholders and hands
 * them to the catalogue lookup. pinPromptTitle() and pinPromptMessage() choose entries by the
 * purpose of the prompt, pinNoticeFor() by the state of the check, and the settings page fills its
 * labels and its turn-off dialog from the later rows. The wrong-PIN texts are split over several
 * ids because the plural form is chosen in code and not inside the text.
 */
#include "ui/settings/parental_texts.h"

namespace torvel {

// Each row gives the id, then French, English and Arabic, in the enum's order. A %1 must stand in
// all three languages or in none, as the caller passes the same values for each. wrongPinOneTry
// has none, its number being part of the sentence. The other try counts follow plural categories:
// 3 is "few" in Arabic and takes wrongPinFewTries, but "other" in English and takes
// wrongPinOtherTries, so French and English repeat one sentence across these rows. The PIN's
// length is written out as 4 in setupChooseTitle and introText, which must change together with
// PinCodeEntry::kDigits. Pieces of a split text need their own joining space.
TORVEL_TEXT_CATALOGUE(
    ParentalText,
    {
        {unlockCategory, u"Déverrouiller %1", u"Unlock %1", u"فتح قفل %1"},
        {unlockThisCategory, u"Déverrouiller cette catégorie", u"Unlock this category", u"فتح قفل هذه الفئة"},
        {enterPin, u"Saisissez votre code", u"Enter your PIN", u"أدخل رمز PIN"},
        {openCategoryMessage,
         u"Saisissez votre code parental pour l’ouvrir. Elle reste ouverte jusqu’à ce que vous quittiez l’application.",
         u"Enter your parental PIN to open it. It stays open until you leave the app.",
         u"أدخل رمز PIN للرقابة الأبوية لفتحها. تبقى مفتوحة حتى تغادر التطبيق."},
        {parentalSettingsMessage, u"Confirmez votre identité pour modifier le contrôle parental.",
         u"Confirm it's you to change parental settings.", u"أكّد هويتك لتغيير إعدادات الرقابة الأبوية."},
        {changeLocksMessage, u"Confirmez votre identité pour modifier les verrous des catégories.",
         u"Confirm it's you to change category locks.", u"أكّد هويتك لتغيير أقفال الفئات."},
        {restoreBackupMessage, u"Restaurer une sauvegarde remplace vos données. Confirmez avec votre code.",
         u"Restoring a backup replaces your data. Confirm with your PIN.",
         u"استعادة نسخة احتياطية تستبدل بياناتك. أكّد برمز PIN."},
        {disableParentalMessage, u"Confirmez avec votre code pour désactiver le contrôle parental.",
         u"Confirm with your PIN to turn parental control off.", u"أكّد برمز PIN لإيقاف الرقابة الأبوية."},
        {checking, u"Vérification…", u"Checking…", u"جارٍ التحقق…"},
        {lockedOut, u"Trop d’essais. Réessayez dans %1", u"Too many tries. Try again in %1",
         u"محاولات كثيرة جدًا. حاول مرة أخرى بعد %1"},
        {wrongPinOneTry, u"Code incorrect. 1 essai restant avant une courte attente.",
         u"Wrong PIN. 1 try left before a short wait.", u"رمز PIN غير صحيح. بقيت محاولة واحدة قبل انتظار قصير."},
        {wrongPinTwoTries, u"Code incorrect. %1 essais restants avant une courte attente.",
         u"Wrong PIN. %1 tries left before a short wait.", u"رمز PIN غير صحيح. بقيت %1 محاولتان قبل انتظار قصير."},
        {wrongPinFewTries, u"Code incorrect. %1 essais restants avant une courte attente.",
         u"Wrong PIN. %1 tries left before a short wait.", u"رمز PIN غير صحيح. بقيت %1 محاولات قبل انتظار قصير."},
        {wrongPinManyTries, u"Code incorrect. %1 essais restants avant une courte attente.",
         u"Wrong PIN. %1 tries left before a short wait.", u"رمز PIN غير صحيح. بقيت %1 محاولة قبل انتظار قصير."},
        {wrongPinOtherTries, u"Code incorrect. %1 essais restants avant une courte attente.",
         u"Wrong PIN. %1 tries left before a short wait.", u"رمز PIN غير صحيح. بقيت %1 محاولة قبل انتظار قصير."},
        {setupChooseTitle, u"Choisissez un code à 4 chiffres", u"Choose a 4-digit PIN", u"اختر رمز PIN من 4 أرقام"},
        {setupConfirmTitle, u"Saisissez-le à nouveau", u"Type it again", u"اكتبه مرة أخرى"},
        {setupMessage, u"Vous saisirez ce code pour déverrouiller des catégories et modifier les réglages.",
         u"You'll enter this PIN to unlock categories and change settings.",
         u"ستُدخل هذا الرمز لفتح قفل الفئات وتغيير الإعدادات."},
        {setupMismatch, u"Les codes ne correspondent pas. Réessayez.", u"The PINs don't match. Try again.",
         u"الرمزان غير متطابقين. حاول مرة أخرى."},
        {setupWeak, u"Ce code est facile à deviner.", u"This PIN is easy to guess.", u"هذا الرمز سهل التخمين."},
        {setupChooseAnother, u"En choisir un autre", u"Choose another", u"اختر رمزًا آخر"},
        {setupKeepIt, u"Le garder", u"Keep it", u"احتفظ به"},
        {settingsTitle, u"Contrôle parental", u"Parental control", u"الرقابة الأبوية"},
        {introTitle, u"Réservez certaines catégories aux adultes", u"Keep some categories for grown-ups",
         u"احتفظ ببعض الفئات للكبار"},
        {introText,
         u"Verrouillez les catégories que les enfants ne doivent pas parcourir et masquez automatiquement les chaînes "
         u"pour adultes. Une catégorie verrouillée affiche un cadenas et demande le code avant de s’ouvrir ; ses chaînes "
         u"restent hors de Tout, de la recherche et des favoris. C’est un simple verrou familial, pas une protection "
         u"forte — un code à 4 chiffres peut être deviné avec assez d’essais.",
         u"Lock categories you don't want children to browse, and hide adult channels automatically. A locked category "
         u"shows a padlock and asks for the PIN before it opens; its channels stay out of All, search and favorites. "
         u"It's a simple household lock, not strong security — a 4-digit PIN can be guessed with enough tries.",
         u"اقفل الفئات التي لا تريد أن يتصفحها الأطفال، وأخفِ قنوات البالغين تلقائيًا. تعرض الفئة المقفلة قفلًا وتطلب "
         u"رمز PIN قبل أن تُفتح؛ وتبقى قنواتها خارج الكل والبحث والمفضلة. إنه قفل منزلي بسيط وليس حماية قوية — "
         u"يمكن تخمين رمز من 4 أرقام بمحاولات كافية."},
        {setUpPin, u"Définir un code", u"Set up a PIN", u"إعداد رمز PIN"},
        {onTitle, u"Le contrôle parental est activé", u"Parental control is on", u"الرقابة الأبوية مفعّلة"},
        {onText,
         u"Les catégories verrouillées affichent un cadenas et demandent le code avant de s’ouvrir ; leurs chaînes "
         u"restent hors de Tout, de la recherche et des favoris. Quitter l’application les verrouille à nouveau.",
         u"Locked categories show a padlock and ask for the PIN before they open; their channels stay out of All, "
         u"search and favorites. Leaving the app locks them again.",
         u"تعرض الفئات المقفلة قفلًا وتطلب رمز PIN قبل أن تُفتح؛ وتبقى قنواتها خارج الكل والبحث والمفضلة. مغادرة "
         u"التطبيق تقفلها من جديد."},
        {adultLockTitle, u"Verrouiller automatiquement les catégories pour adultes",
         u"Lock adult categories automatically", u"قفل فئات البالغين تلقائيًا"},
        {adultLockText, u"Masque les catégories et chaînes pour adultes dès qu’un code est défini.",
         u"Hide categories and channels meant for adults as soon as a PIN is set.",
         u"يخفي الفئات والقنوات المخصصة للبالغين بمجرد إعداد رمز PIN."},
        {changePinTitle, u"Changer le code", u"Change PIN", u"تغيير رمز PIN"},
        {changePinText, u"Saisissez votre code actuel, puis choisissez-en un nouveau.",
         u"Enter your current PIN, then choose a new one.", u"أدخل رمزك الحالي، ثم اختر رمزًا جديدًا."},
        {turnOffTitle, u"Désactiver le contrôle parental", u"Turn off parental control", u"إيقاف الرقابة الأبوية"},
        {turnOffText, u"Tout redevient visible. Vos verrous de catégories sont conservés.",
         u"Everything becomes visible again. Your category locks are kept.",
         u"يصبح كل شيء مرئيًا من جديد. تبقى أقفال الفئات محفوظة."},
        {turnOffConfirmTitle, u"Désactiver le contrôle parental ?", u"Turn off parental control?",
         u"إيقاف الرقابة الأبوية؟"},
        {turnOffConfirmMessage,
         u"Toutes les catégories seront visibles. Vos verrous de catégories sont conservés et s’appliquent de nouveau "
         u"quand vous définissez un nouveau code.",
         u"Every category will be visible. Your category locks are kept and apply again when you set a new PIN.",
         u"ستكون كل الفئات مرئية. تبقى أقفال الفئات محفوظة وتُطبَّق من جديد عند إعداد رمز PIN جديد."},
        {turnOffConfirm, u"Désactiver", u"Turn off", u"إيقاف"},
    });

} // namespace torvel
