/*
 * Holds the wording of the start-up screen in French, English and Arabic, one row for each
 * StartupText value, which the page looks up through catalogueText().
 */
#include "ui/startup/startup_texts.h"

namespace torvel {

// The columns after the name are French, English and Arabic, told apart by position alone, so a
// new row must keep that order. Long texts are written as adjacent literals that the compiler
// joins without adding anything: the space that ends "les chaînes " is what separates it from
// "enregistrées" on the next line. The apostrophes and Arabic letters need the file to be read as
// UTF-8.
TORVEL_TEXT_CATALOGUE(
    StartupText,
    {
        {openingLibrary, u"Ouverture de votre bibliothèque", u"Opening your library", u"جارٍ فتح مكتبتك"},
        {checkingPlaylists, u"Vérification des listes", u"Checking playlists", u"جارٍ فحص قوائم التشغيل"},
        {checkingConnection, u"Vérification de la connexion", u"Checking the connection", u"جارٍ فحص الاتصال"},
        {errorTitle, u"Une erreur s’est produite", u"Something went wrong", u"حدث خطأ ما"},
        {offlineTitle, u"Vous êtes hors ligne", u"You are offline", u"أنت غير متصل"},
        {errorMessage, u"Impossible d'ouvrir votre bibliothèque. Réessayez ou gérez vos listes.",
         u"Your library could not be opened. Try again, or manage your playlists.",
         u"تعذّر فتح مكتبتك. حاول مرة أخرى أو أدِر قوائم التشغيل."},
        {offlineWithCacheMessage,
         u"Aucune connexion pour le moment. Vous pouvez continuer à regarder avec les chaînes "
         u"enregistrées sur cet appareil.",
         u"There is no connection right now. You can keep watching with the channels saved on this "
         u"device.",
         u"لا يوجد اتصال حاليًا. يمكنك متابعة المشاهدة بالقنوات المحفوظة على هذا الجهاز."},
        {offlineMessage,
         u"Aucune connexion et rien n'est encore enregistré sur cet appareil. Connectez-vous à internet, "
         u"puis réessayez.",
         u"There is no connection and nothing is saved on this device yet. Connect to the internet, then "
         u"try again.",
         u"لا يوجد اتصال ولا توجد بيانات محفوظة على هذا الجهاز بعد. اتصل بالإنترنت ثم حاول مجددًا."},
        {continueWithSavedData, u"Continuer avec les données enregistrées", u"Continue with saved data",
         u"المتابعة بالبيانات المحفوظة"},
        {tryAgain, u"Réessayer", u"Try again", u"حاول مجددًا"},
        {managePlaylists, u"Gérer les listes", u"Manage playlists", u"إدارة قوائم التشغيل"},
    });

} // namespace torvel
