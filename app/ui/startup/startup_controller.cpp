/*
 * Drives the start-up screen: it runs a StartupLoader, turns its result into one navigation, or
 * offers choices when offline or after an error. Services come through the constructor or, for an
 * object made in QML, from the container in componentComplete; both lead to begin. Each change of
 * the loader arrives in onLoaderChanged, which signals QML and decides whether to leave. The
 * panel, step, icon and text getters store nothing and derive their answers from the loader's
 * state on each call.
 */
#include "ui/startup/startup_controller.h"

#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/route_table.h"
#include "ui/startup/startup_texts.h"

namespace torvel {

namespace {

QString startupText(const L10nTexts *texts, StartupText text)
{
    return texts ? catalogueText(texts->localizations(), text) : QString();
}

} // namespace

StartupController::StartupController(QObject *parent) : QObject(parent) {}

StartupController::StartupController(StartupServices services, QObject *parent) : QObject(parent)
{
    begin(std::move(services));
}

StartupController::~StartupController()
{
    // Disposes of the loader explicitly before the member's destructor frees it.
    if (loader_)
        loader_->dispose();
}

void StartupController::componentComplete()
{
    // The constructor that takes services has already begun; a second loader would repeat the
    // work.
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
    // Connected before start, so that a change signalled during start is not missed.
    connect(loader_.get(), &StartupLoader::changed, this, &StartupController::onLoaderChanged);
    loader_->start();
}

void StartupController::onLoaderChanged()
{
    emit changed();
    // The loader can signal more than once, and navigated_ keeps a later signal from navigating
    // again. Without a result, while loading or after an error, the screen stays.
    if (navigated_ || !loader_ || !loader_->result())
        return;
    // A copy, so the playlist id stays valid whatever the calls below do to the loader.
    const StartupResult result = *loader_->result();
    switch (decideStartup(result)) {
    case StartupDecision::welcome: navigate(QStringLiteral("/welcome")); break;
    case StartupDecision::offlineWithCache:
    // Offline, the screen stays and panel() offers the choices.
    case StartupDecision::offlineNoCache: break;
    case StartupDecision::firstSync:
        // Set before requestSync, so a change signalled during that call cannot enter this switch
        // again. This case needs an active playlist id, which is dereferenced unchecked.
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
    // Comes last because replacing the location can take this screen down; the flag and the signal
    // are done by then.
    services_.go(location);
}

void StartupController::continueWithSavedData() { navigate(services_.startLocation()); }

void StartupController::tryAgain()
{
    if (!loader_)
        return;
    // Cleared so that the result of the new run may navigate again.
    navigated_ = false;
    emit changed();
    loader_->start();
}

void StartupController::managePlaylists() { navigate(QStringLiteral("/playlists")); }

void StartupController::activate(const QString &action)
{
    // These are the names primaryAction and secondaryAction return; any other string does nothing.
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
    // An error is looked at before any result. An online result still shows progress, since the
    // screen is about to be left.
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
    // -1 means that all steps are done, and stepState and progress both read it so.
    if (loader_->result())
        return -1;
    return static_cast<int>(loader_->phase());
}

double StartupController::progress() const
{
    const int step = currentStep();
    // Steps 0, 1 and 2 give 0.25, 0.5 and 0.75; a finished load counts as step 3 and gives 1.0.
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
    // With a saved catalogue, continuing comes first and trying again second; otherwise trying
    // again moves up and managing playlists takes second place.
    return panel() == QLatin1String("offlineWithCache") ? QStringLiteral("continue") : QStringLiteral("tryAgain");
}

QString StartupController::secondaryAction() const
{
    return panel() == QLatin1String("offlineWithCache") ? QStringLiteral("tryAgain")
                                                        : QStringLiteral("managePlaylists");
}

QString StartupController::stepState(int step, int current)
{
    // With current = 1, step 0 is done, 1 is current and 2 is later; with -1 each step is done.
    if (current < 0 || step < current)
        return QStringLiteral("done");
    return step == current ? QStringLiteral("current") : QStringLiteral("later");
}

QString StartupController::stepLabel(int step, L10nTexts *texts) const
{
    switch (step) {
    case 0: return startupText(texts, StartupText::openingLibrary);
    case 1: return startupText(texts, StartupText::checkingPlaylists);
    case 2: return startupText(texts, StartupText::checkingConnection);
    default: return {};
    }
}

QString StartupController::title(L10nTexts *texts) const
{
    if (panel() == QLatin1String("error"))
        return startupText(texts, StartupText::errorTitle);
    // Both offline panels share this title; only their messages differ.
    return startupText(texts, StartupText::offlineTitle);
}

QString StartupController::message(L10nTexts *texts) const
{
    const QString p = panel();
    if (p == QLatin1String("error"))
        return startupText(texts, StartupText::errorMessage);
    if (p == QLatin1String("offlineWithCache"))
        return startupText(texts, StartupText::offlineWithCacheMessage);
    return startupText(texts, StartupText::offlineMessage);
}

QString StartupController::actionLabel(const QString &action, L10nTexts *texts) const
{
    if (action == QLatin1String("continue"))
        return startupText(texts, StartupText::continueWithSavedData);
    if (action == QLatin1String("tryAgain"))
        return startupText(texts, StartupText::tryAgain);
    if (action == QLatin1String("managePlaylists"))
        return startupText(texts, StartupText::managePlaylists);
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
