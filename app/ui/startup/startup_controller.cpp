#include "ui/startup/startup_controller.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/route_table.h"

namespace torvel {

namespace {} // namespace

StartupController::StartupController(QObject *parent) : QObject(parent) {}

StartupController::StartupController(StartupServices services, QObject *parent) : QObject(parent)
{
    begin(std::move(services));
}

StartupController::~StartupController()
{
    if (loader_)
        loader_->dispose();
}

void StartupController::componentComplete()
{
    if (loader_)
        return;
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container) {
        logLine(QStringLiteral("ui: the start-up screen has no container"));
        return;
    }
    begin(startupServicesFor(*container));
}

void StartupController::begin(StartupServices services)
{
    services_ = std::move(services);
    loader_ = std::make_unique<StartupLoader>(services_.sources, services_.network, services_.networkLimit);
    connect(loader_.get(), &StartupLoader::changed, this, &StartupController::onLoaderChanged);
    loader_->start();
}

void StartupController::onLoaderChanged()
{
    emit changed();
    if (navigated_ || !loader_ || !loader_->result())
        return;
    const StartupResult result = *loader_->result();
    switch (decideStartup(result)) {
    case StartupDecision::welcome: navigate(QStringLiteral("/welcome")); break;
    case StartupDecision::offlineWithCache:
    case StartupDecision::offlineNoCache: break;
    case StartupDecision::firstSync:
        navigated_ = true;
        services_.sources->requestSync(*result.activePlaylistId);
        navigate(firstSyncLocation(*result.activePlaylistId));
        break;
    case StartupDecision::startTab: navigate(services_.startLocation()); break;
    }
}

void StartupController::navigate(const QString &location)
{
    navigated_ = true;
    emit changed();
    services_.go(location);
}

void StartupController::continueWithSavedData() { navigate(services_.startLocation()); }

void StartupController::tryAgain()
{
    if (!loader_)
        return;
    navigated_ = false;
    emit changed();
    loader_->start();
}

void StartupController::managePlaylists() { navigate(QStringLiteral("/playlists")); }

void StartupController::activate(const QString &action)
{
    if (action == QLatin1String("continue"))
        continueWithSavedData();
    else if (action == QLatin1String("tryAgain"))
        tryAgain();
    else if (action == QLatin1String("managePlaylists"))
        managePlaylists();
}

QString StartupController::panel() const
{
    if (!loader_)
        return QStringLiteral("progress");
    if (loader_->error())
        return QStringLiteral("error");
    if (const auto &r = loader_->result(); r && !r->online)
        return r->hasLiveCatalog ? QStringLiteral("offlineWithCache") : QStringLiteral("offlineNoCache");
    return QStringLiteral("progress");
}

int StartupController::currentStep() const
{
    if (!loader_)
        return 0;
    if (loader_->result())
        return -1;
    return static_cast<int>(loader_->phase());
}

double StartupController::progress() const
{
    const int step = currentStep();
    return ((step < 0 ? 3 : step) + 1) / 4.0;
}

int StartupController::tone() const
{
    return panel() == QLatin1String("offlineWithCache") ? Theme::Info : Theme::Danger;
}

QString StartupController::icon() const
{
    const QString p = panel();
    if (p == QLatin1String("offlineWithCache"))
        return QStringLiteral("wifiOff");
    if (p == QLatin1String("offlineNoCache"))
        return QStringLiteral("cloudOff");
    return QStringLiteral("error");
}

QString StartupController::primaryAction() const
{
    return panel() == QLatin1String("offlineWithCache") ? QStringLiteral("continue") : QStringLiteral("tryAgain");
}

QString StartupController::secondaryAction() const
{
    return panel() == QLatin1String("offlineWithCache") ? QStringLiteral("tryAgain")
                                                        : QStringLiteral("managePlaylists");
}

QString StartupController::stepState(int step, int current)
{
    if (current < 0 || step < current)
        return QStringLiteral("done");
    return step == current ? QStringLiteral("current") : QStringLiteral("later");
}

QString StartupController::stepLabel(int step, L10nTexts *texts) const
{
    switch (step) {
    case 0: return pickText(texts, u"Ouverture de votre bibliothèque", u"Opening your library", u"جارٍ فتح مكتبتك");
    case 1: return pickText(texts, u"Vérification des listes", u"Checking playlists", u"جارٍ فحص قوائم التشغيل");
    case 2: return pickText(texts, u"Vérification de la connexion", u"Checking the connection", u"جارٍ فحص الاتصال");
    default: return {};
    }
}

QString StartupController::title(L10nTexts *texts) const
{
    if (panel() == QLatin1String("error"))
        return pickText(texts, u"Une erreur s’est produite", u"Something went wrong", u"حدث خطأ ما");
    return pickText(texts, u"Vous êtes hors ligne", u"You are offline", u"أنت غير متصل");
}

QString StartupController::message(L10nTexts *texts) const
{
    const QString p = panel();
    if (p == QLatin1String("error"))
        return pickText(texts, u"Impossible d'ouvrir votre bibliothèque. Réessayez ou gérez vos listes.",
                        u"Your library could not be opened. Try again, or manage your playlists.",
                        u"تعذّر فتح مكتبتك. حاول مرة أخرى أو أدِر قوائم التشغيل.");
    if (p == QLatin1String("offlineWithCache"))
        return pickText(texts,
                        u"Aucune connexion pour le moment. Vous pouvez continuer à regarder avec les chaînes "
                        u"enregistrées sur cet appareil.",
                        u"There is no connection right now. You can keep watching with the channels saved on this "
                        u"device.",
                        u"لا يوجد اتصال حاليًا. يمكنك متابعة المشاهدة بالقنوات المحفوظة على هذا الجهاز.");
    return pickText(texts,
                    u"Aucune connexion et rien n'est encore enregistré sur cet appareil. Connectez-vous à internet, "
                    u"puis réessayez.",
                    u"There is no connection and nothing is saved on this device yet. Connect to the internet, then "
                    u"try again.",
                    u"لا يوجد اتصال ولا توجد بيانات محفوظة على هذا الجهاز بعد. اتصل بالإنترنت ثم حاول مجددًا.");
}

QString StartupController::actionLabel(const QString &action, L10nTexts *texts) const
{
    if (action == QLatin1String("continue"))
        return pickText(texts, u"Continuer avec les données enregistrées", u"Continue with saved data",
                        u"المتابعة بالبيانات المحفوظة");
    if (action == QLatin1String("tryAgain"))
        return pickText(texts, u"Réessayer", u"Try again", u"حاول مجددًا");
    if (action == QLatin1String("managePlaylists"))
        return pickText(texts, u"Gérer les listes", u"Manage playlists", u"إدارة قوائم التشغيل");
    return {};
}

QString StartupController::actionIcon(const QString &action) const
{
    if (action == QLatin1String("continue"))
        return QStringLiteral("play");
    if (action == QLatin1String("tryAgain"))
        return QStringLiteral("refresh");
    return QStringLiteral("list");
}

} // namespace torvel
