/*
 * Runs the start-up screen over a loader: begin() builds and starts it, and each notice from it
 * reaches onLoaderChanged(), which passes it on to QML and turns a finished result into a
 * navigation unless one has already happened. The panel, step, tone and action getters are
 * computed from the loader on each call, so a changed() signal is what makes QML read them again.
 * The buttons come back through activate() as the same action names the getters gave out.
 * Navigation uses services_, so begin() must have run before it.
 */
#include "ui/startup/startup_page.h"

#include "frame/l10n/l10n_bridge.h"
#include "ui/kit/theme.h"
#include "ui/routes/route_table.h"
#include "ui/startup/startup_texts.h"

namespace torvel {

namespace {

// Null texts give an empty string, so a label read before its texts exist stays blank.
QString startupText(const L10nTexts *texts, StartupText text)
{
    return texts ? catalogueText(texts->localizations(), text) : QString();
}

} // namespace

StartupPage::StartupPage(QObject *parent) : ScreenPage(parent) {}

StartupPage::StartupPage(StartupServices services, QObject *parent) : ScreenPage(parent) { begin(std::move(services)); }

// Disposes here, while loader_ still exists: a virtual call from the base destructor would no
// longer reach this class's disposing().
StartupPage::~StartupPage() { dispose(); }

void StartupPage::start()
{
    // A loader that begin() has already made is kept, so the container's services are used only
    // when none were given.
    if (!loader_)
        begin(startupServicesFor(*container()));
}

void StartupPage::disposing()
{
    if (loader_)
        loader_->dispose();
}

void StartupPage::begin(StartupServices services)
{
    services_ = std::move(services);
    loader_ = std::make_unique<StartupLoader>(services_.sources, services_.network, services_.networkLimit);
    // Connected before start(), so a notice sent during start() itself is not lost.
    connect(loader_.get(), &StartupLoader::changed, this, &StartupPage::onLoaderChanged);
    loader_->start();
}

void StartupPage::onLoaderChanged()
{
    // Sent before the checks, so QML follows a phase change even when there is nothing to decide
    // yet.
    emit changed();
    if (navigated_ || !loader_ || !loader_->result())
        return;
    // A copy, because the calls below may lead back into the loader while the result is still
    // being read.
    const StartupResult result = *loader_->result();
    switch (decideStartup(result)) {
    case StartupDecision::welcome: navigate(QStringLiteral("/welcome")); break;
    // Both offline cases stay here with navigated_ false; the panel's buttons then decide where to
    // go.
    case StartupDecision::offlineWithCache:
    case StartupDecision::offlineNoCache: break;
    case StartupDecision::firstSync:
        // Set before requestSync(), so a loader notice arriving during that call cannot ask for a
        // second sync. This case needs activePlaylistId to hold a value.
        navigated_ = true;
        services_.sources->requestSync(*result.activePlaylistId);
        navigate(firstSyncLocation(*result.activePlaylistId));
        break;
    case StartupDecision::startTab: navigate(services_.startLocation()); break;
    }
}

void StartupPage::navigate(const QString &location)
{
    // The flag is set and announced before go(), so a notice caused by the route change finds the
    // navigation already made.
    navigated_ = true;
    emit changed();
    services_.go(location);
}

void StartupPage::continueWithSavedData() { navigate(services_.startLocation()); }

void StartupPage::tryAgain()
{
    if (!loader_)
        return;
    // Cleared before the new run; otherwise, after managePlaylists() had set it, the next result
    // would be ignored.
    navigated_ = false;
    emit changed();
    loader_->start();
}

void StartupPage::managePlaylists() { navigate(QStringLiteral("/playlists")); }

void StartupPage::activate(const QString &action)
{
    if (action == QLatin1String("continue"))
        continueWithSavedData();
    else if (action == QLatin1String("tryAgain"))
        tryAgain();
    else if (action == QLatin1String("managePlaylists"))
        managePlaylists();
}

StartupPage::Panel StartupPage::panel() const
{
    if (!loader_)
        return Panel::Progress;
    // An error wins over a result. A result that is online falls through to Progress, since the
    // screen is about to leave.
    if (loader_->error())
        return Panel::Error;
    if (const auto &r = loader_->result(); r && !r->online)
        return r->hasLiveCatalog ? Panel::OfflineWithCache : Panel::OfflineNoCache;
    return Panel::Progress;
}

QString StartupPage::panelKey() const
{
    switch (panel()) {
    case Panel::Error: return QStringLiteral("error");
    case Panel::OfflineWithCache: return QStringLiteral("offlineWithCache");
    case Panel::OfflineNoCache: return QStringLiteral("offlineNoCache");
    case Panel::Progress: break;
    }
    return QStringLiteral("progress");
}

int StartupPage::currentStep() const
{
    if (!loader_)
        return 0;
    if (loader_->result())
        return -1;
    // The phase's integer value is the step number that stepState() and stepLabel() take.
    return static_cast<int>(loader_->phase());
}

double StartupPage::progress() const
{
    const int step = currentStep();
    // Step 0 gives 1 / 4 = 0.25 and step 2 gives 0.75; -1 counts as 3 and gives 1.0. Dividing by
    // 4.0 avoids integer division.
    return ((step < 0 ? 3 : step) + 1) / 4.0;
}

int StartupPage::tone() const { return panel() == Panel::OfflineWithCache ? Theme::Info : Theme::Danger; }

QString StartupPage::icon() const
{
    const Panel p = panel();
    if (p == Panel::OfflineWithCache)
        return QStringLiteral("wifiOff");
    if (p == Panel::OfflineNoCache)
        return QStringLiteral("cloudOff");
    return QStringLiteral("error");
}

QString StartupPage::primaryAction() const
{
    // With saved data "continue" leads and "tryAgain" comes second; without it "tryAgain" moves up
    // and "managePlaylists" fills the second place.
    return panel() == Panel::OfflineWithCache ? QStringLiteral("continue") : QStringLiteral("tryAgain");
}

QString StartupPage::secondaryAction() const
{
    return panel() == Panel::OfflineWithCache ? QStringLiteral("tryAgain") : QStringLiteral("managePlaylists");
}

StartupPage::StepState StartupPage::stepState(int step, int current)
{
    // With current 1, step 0 is Done, 1 is Current and 2 is Later. The negative test comes first
    // because with -1 no step would be smaller than current.
    if (current < 0 || step < current)
        return StepState::Done;
    return step == current ? StepState::Current : StepState::Later;
}

QString StartupPage::stepLabel(int step, L10nTexts *texts) const
{
    switch (step) {
    case 0: return startupText(texts, StartupText::openingLibrary);
    case 1: return startupText(texts, StartupText::checkingPlaylists);
    case 2: return startupText(texts, StartupText::checkingConnection);
    default: return {};
    }
}

QString StartupPage::title(L10nTexts *texts) const
{
    if (panel() == Panel::Error)
        return startupText(texts, StartupText::errorTitle);
    return startupText(texts, StartupText::offlineTitle);
}

QString StartupPage::message(L10nTexts *texts) const
{
    const Panel p = panel();
    if (p == Panel::Error)
        return startupText(texts, StartupText::errorMessage);
    if (p == Panel::OfflineWithCache)
        return startupText(texts, StartupText::offlineWithCacheMessage);
    return startupText(texts, StartupText::offlineMessage);
}

QString StartupPage::actionLabel(const QString &action, L10nTexts *texts) const
{
    if (action == QLatin1String("continue"))
        return startupText(texts, StartupText::continueWithSavedData);
    if (action == QLatin1String("tryAgain"))
        return startupText(texts, StartupText::tryAgain);
    if (action == QLatin1String("managePlaylists"))
        return startupText(texts, StartupText::managePlaylists);
    return {};
}

QString StartupPage::actionIcon(const QString &action) const
{
    if (action == QLatin1String("continue"))
        return QStringLiteral("play");
    if (action == QLatin1String("tryAgain"))
        return QStringLiteral("refresh");
    // Unlike actionLabel(), which leaves an unknown name blank, this gives the list icon to any
    // name not matched above.
    return QStringLiteral("list");
}

} // namespace torvel
