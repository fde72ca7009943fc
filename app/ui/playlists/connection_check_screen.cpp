#include "ui/playlists/connection_check_screen.h"

#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "frame/provider_container.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

namespace torvel {

QVariantList checkRows(const AppLocalizations &l10n, const CheckResults &results, bool running)
{
    QVariantList out;
    for (CheckItem item : kCheckItems) {
        const auto found = results.find(item);
        const std::optional<CheckStepResult> result =
            found != results.end() ? std::optional<CheckStepResult>(found->second) : std::nullopt;
        const CheckStatus status = shownCheckStatus(results, item, running);
        const CheckItemFace face = checkItemFace(item);
        const CheckChipFace chip = checkChipFace(status);
        CheckRowView row;
        row.item = enumText(item);
        row.label = catalogueText(l10n, face.label);
        row.icon = face.icon;
        row.tone = checkItemTone(status);
        row.detail = checkDetailText(l10n, result);
        row.status = enumText(status);
        row.chipText = catalogueText(l10n, chip.text);
        row.chipIcon = chip.icon;
        row.chipTone = chip.tone;
        row.time = checkTimeText(l10n, result).value_or(QString());
        out.push_back(QVariant::fromValue(row));
    }
    return out;
}

ConnectionCheckScreen::ConnectionCheckScreen(QObject *parent)
    : QObject(parent), choice_(this, [this](const std::optional<Playlist> &) { onChoice(); })
{}

ConnectionCheckScreen::~ConnectionCheckScreen()
{
    // Leaving the page cancels the checks still running.
    run_.reset();
    choice_.dispose();
    scope_.dispose();
}

void ConnectionCheckScreen::componentComplete()
{
    complete_ = true;
    maybeStart();
}

// The page's location is set once the component is complete.
void ConnectionCheckScreen::maybeStart()
{
    if (!complete_ || pageLocation_.isEmpty() || container_)
        return;
    if (ProviderContainer *container = UiServices::containerOf(this))
        start(*container);
    else
        logLine(QStringLiteral("ui: the connection check page has no container"));
}

void ConnectionCheckScreen::start(ProviderContainer &container)
{
    if (container_ || scope_.disposed())
        return;
    container_ = &container;
    router_ = container.read(appRouterProvider());
    check_ = container.read(connectionCheckProvider());
    choice_.start(container, resolveLocation(pageLocation_).args.playlistId);
}

void ConnectionCheckScreen::setPageLocation(const QString &location)
{
    if (location == pageLocation_)
        return;
    pageLocation_ = location;
    emit pageChanged();
    maybeStart();
}

void ConnectionCheckScreen::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit pageChanged();
    emit changed();
}

const AppLocalizations &ConnectionCheckScreen::l10n() const
{
    return texts_ ? texts_->localizations() : appLocalizationsFor(AppLanguage::en);
}

QString ConnectionCheckScreen::title() const { return catalogueText(l10n(), PlaylistsText::connectionCheckAction); }

QString ConnectionCheckScreen::noPlaylistTitle() const
{
    return catalogueText(l10n(), PlaylistsText::accountNoPlaylistTitle);
}

QString ConnectionCheckScreen::addPlaylistLabel() const { return catalogueText(l10n(), PlaylistsText::tabAddPlaylist); }

QString ConnectionCheckScreen::emptyMessage() const
{
    return catalogueText(l10n(), PlaylistsText::checkNoPlaylistMessage);
}

QString ConnectionCheckScreen::runAgainLabel() const { return catalogueText(l10n(), PlaylistsText::checkRunAgain); }

QString ConnectionCheckScreen::body() const
{
    switch (accountBodyFor(choice_.state())) {
    case AccountBody::account:
    case AccountBody::notXtream: return QStringLiteral("check");
    case AccountBody::loading: return QStringLiteral("loading");
    case AccountBody::failed: return QStringLiteral("failed");
    case AccountBody::empty: break;
    }
    return QStringLiteral("empty");
}

QString ConnectionCheckScreen::subtitle() const
{
    const auto &playlist = choice_.state().playlist;
    return playlist ? playlist->name : QString();
}

QString ConnectionCheckScreen::subtitleDirection() const
{
    return textDirectionOf(subtitle()) == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

CheckSummaryView ConnectionCheckScreen::summary() const
{
    const CheckSummaryFace face = checkSummaryFace(l10n(), results_, running_);
    return {face.tone, face.toned, face.filled, face.icon, face.title, face.message};
}

QVariantList ConnectionCheckScreen::rows() const { return checkRows(l10n(), results_, running_); }

void ConnectionCheckScreen::onChoice()
{
    if (scope_.disposed())
        return;
    const auto &playlist = choice_.state().playlist;
    // Another playlist (the active one changed, or it went): its run and
    // results go at once.
    if (lastStartedPlaylistId_ && (!playlist || playlist->id != *lastStartedPlaylistId_)) {
        dropRun();
        if (!playlist)
            lastStartedPlaylistId_.reset();
    }
    emit changed();
    if (body() != QStringLiteral("check") || !playlist || playlist->id == lastStartedPlaylistId_)
        return;
    lastStartedPlaylistId_ = playlist->id;
    const qint64 id = playlist->id;
    afterOwnerFrame(this, [this, id, alive = scope_.token()] {
        const auto &shown = choice_.state().playlist;
        if (alive.alive() && shown && shown->id == id)
            startRun();
    });
}

void ConnectionCheckScreen::dropRun()
{
    run_.reset();
    results_.clear();
    running_ = false;
}

void ConnectionCheckScreen::startRun()
{
    const auto &playlist = choice_.state().playlist;
    if (scope_.disposed() || !check_ || !playlist)
        return;
    run_.reset();
    results_.clear();
    running_ = true;
    lastStartedPlaylistId_ = playlist->id;
    run_ = check_->run(*playlist);
    ConnectionCheckRun *run = run_.get();
    connect(run, &ConnectionCheckRun::stepFinished, this, [this, run](const CheckStepResult &result) {
        if (scope_.disposed() || run != run_.get())
            return;
        results_[result.item] = result;
        emit changed();
    });
    connect(run, &ConnectionCheckRun::finished, this, [this, run] {
        if (scope_.disposed() || run != run_.get())
            return;
        running_ = false;
        emit changed();
    });
    emit changed();
    run->start();
}

void ConnectionCheckScreen::runAgain()
{
    if (running_ || body() != QStringLiteral("check"))
        return;
    startRun();
}

void ConnectionCheckScreen::addPlaylist()
{
    if (auto router = router_.lock(); router && !scope_.disposed())
        router->pushLocation(QStringLiteral("/playlists/add"));
}

void ConnectionCheckScreen::retry() { choice_.retry(); }

} // namespace torvel
