#include "ui/settings/parental_texts.h"

namespace torvel {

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
    });

} // namespace torvel
