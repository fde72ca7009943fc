/*
 * Holds the wording of the firewall dialog, of its repair confirmation and of its outcome lines in
 * French, English and Arabic. The table ties each LanText value to its three texts, and lanText()
 * looks a text up by that value in the language of the given AppLocalizations. Nothing is computed
 * here. A new text needs both its value in the enum and its entry in this table, with all three
 * languages filled in.
 */
#include "ui/lan/lan_texts.h"

namespace torvel {

// Each entry gives the enum value, then the French, English and Arabic text, in that order;
// swapping two would compile and show the wrong language. Long texts are split into adjacent
// literals, which the language joins without adding anything, so each piece but the last ends in
// its own space: "avec Réseaux " and "privés coché." become one phrase. Only a comma separates two
// languages, and a forgotten one would join them into one text. None of the texts has a %1
// placeholder, so none needs arg(). The settings paths quote the names Windows shows, so users can
// follow them on screen.
TORVEL_TEXT_CATALOGUE(
    LanText,
    {
        {firewallTitleFirstTime, u"Laissez votre téléphone accéder à ce PC", u"Let your phone reach this PC",
         u"اسمح لهاتفك بالوصول إلى هذا الكمبيوتر"},
        {firewallTitleProblem, u"Votre téléphone risque de ne pas pouvoir accéder à ce PC",
         u"Your phone may not reach this PC", u"قد لا يتمكن هاتفك من الوصول إلى هذا الكمبيوتر"},
        {firewallExplainer,
         u"Windows va demander si Torvel Player peut utiliser votre réseau. Choisissez Autoriser, avec Réseaux "
         u"privés coché. Votre téléphone se connecte alors par le Wi-Fi de votre domicile.",
         u"Windows will ask whether Torvel Player may use your network. Choose Allow, with Private networks ticked. "
         u"Your phone then connects over your home Wi-Fi.",
         u"سيسألك Windows عمّا إذا كان يُسمح لـ Torvel Player باستخدام شبكتك. اختر السماح مع تحديد الشبكات الخاصة. "
         u"بعدها يتصل هاتفك عبر شبكة Wi-Fi المنزلية."},
        {firewallChecking, u"Vérification du pare-feu Windows…", u"Checking Windows Firewall…",
         u"جارٍ التحقق من جدار حماية Windows…"},
        {firewallPublicTitle, u"Le réseau est défini comme public — votre téléphone risque d’être bloqué",
         u"Network is set to Public — your phone may be blocked", u"الشبكة مضبوطة على عامة — قد يُحظر هاتفك"},
        {firewallPublicText,
         u"Passez-le en privé : Paramètres › Réseau et Internet › votre Wi-Fi ou Ethernet › Type de profil réseau › "
         u"Privé.",
         u"Switch it to Private: Settings › Network & internet › your Wi-Fi or Ethernet › Network profile type › "
         u"Private.",
         u"حوّلها إلى خاصة: الإعدادات › الشبكة والإنترنت › شبكة Wi-Fi أو Ethernet › نوع ملف تعريف الشبكة › خاصة."},
        {firewallOpenSettings, u"Ouvrir les paramètres réseau", u"Open network settings", u"فتح إعدادات الشبكة"},
        {firewallBlockedTitle, u"Le pare-feu Windows bloque Torvel Player",
         u"Windows Firewall is blocking Torvel Player", u"جدار حماية Windows يحظر Torvel Player"},
        {firewallBlockedText, u"Votre téléphone ne peut pas se connecter tant que ce n’est pas corrigé.",
         u"Your phone can't connect until this is fixed.", u"لا يمكن لهاتفك الاتصال حتى يتم إصلاح ذلك."},
        {firewallFix, u"Corriger", u"Fix", u"إصلاح"},
        {firewallFixing, u"En attente de Windows…", u"Waiting for Windows…", u"في انتظار Windows…"},
        {firewallFixed, u"Corrigé. Votre téléphone peut maintenant se connecter.",
         u"Fixed. Your phone can connect now.", u"تم الإصلاح. يمكن لهاتفك الاتصال الآن."},
        {firewallFixedSwitchNetwork,
         u"La règle du pare-feu est corrigée. Passez le réseau en privé pour que votre téléphone puisse se connecter.",
         u"The firewall rule is fixed. Switch the network to Private so your phone can connect.",
         u"تم إصلاح قاعدة جدار الحماية. حوّل الشبكة إلى خاصة حتى يتمكن هاتفك من الاتصال."},
        {firewallFixCancelled, u"Windows n’a pas obtenu l’autorisation. Rien n’a été modifié.",
         u"Windows did not get permission. Nothing was changed.", u"لم يحصل Windows على الإذن. لم يتم تغيير أي شيء."},
        {firewallFixFailed,
         u"Impossible de modifier le pare-feu. Autorisez Torvel Player dans Sécurité Windows › Pare-feu et protection "
         u"du réseau › Autoriser une application via le pare-feu.",
         u"Could not change the firewall. Allow Torvel Player in Windows Security › Firewall & network protection › "
         u"Allow an app through firewall.",
         u"تعذّر تغيير جدار الحماية. اسمح لـ Torvel Player من أمان Windows › جدار الحماية وحماية الشبكة › السماح "
         u"لتطبيق عبر جدار الحماية."},
        {firewallNotNow, u"Pas maintenant", u"Not now", u"ليس الآن"},
        {firewallContinue, u"Continuer", u"Continue", u"متابعة"},
        {firewallFixConfirmTitle, u"Corriger le pare-feu ?", u"Fix the firewall?", u"هل تريد إصلاح جدار الحماية؟"},
        {firewallFixConfirmText,
         u"Torvel Player va supprimer les règles du pare-feu qui le bloquent et l’autoriser sur les réseaux privés et "
         u"professionnels. Windows demandera l’autorisation d’un administrateur.",
         u"Torvel Player will remove the firewall rules that block it and allow it on private and work networks. "
         u"Windows will ask for administrator permission.",
         u"سيزيل Torvel Player قواعد جدار الحماية التي تحظره ويسمح له بالعمل على الشبكات الخاصة وشبكات العمل. "
         u"سيطلب Windows إذن المسؤول."},
        {firewallFixCancel, u"Annuler", u"Cancel", u"إلغاء"},
        {firewallFixNow, u"Corriger maintenant", u"Fix now", u"إصلاح الآن"},
    });

} // namespace torvel
