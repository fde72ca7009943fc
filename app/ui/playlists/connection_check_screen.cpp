/*
 * Runs the connection check of the chosen playlist and turns its results into rows and a summary
 * for QML. onChoice() reacts to a new playlist and schedules startRun() for after the frame; the
 * run then reports through signals that fill results_ and end running_. rows() and summary() are
 * worked out from those two on each read, so a change to either must be followed by changed().
 * run_ owns the current run, and the handlers ignore signals from a run it no longer holds.
 */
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
        // A missing result stays empty here, so the detail and time texts can tell it from a
        // skipped step.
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

ConnectionCheckPage::ConnectionCheckPage(QObject *parent) : PlaylistPage(parent) {}

ConnectionCheckPage::~ConnectionCheckPage()
{
    // Leaving the page cancels the checks still running.
    run_.reset();
    dispose();
}

void ConnectionCheckPage::startPage(ProviderContainer &container)
{
    check_ = container.read(connectionCheckProvider());
}

QString ConnectionCheckPage::title() const { return catalogueText(l10n(), PlaylistsText::connectionCheckAction); }

QString ConnectionCheckPage::noPlaylistTitle() const
{
    return catalogueText(l10n(), PlaylistsText::accountNoPlaylistTitle);
}

QString ConnectionCheckPage::addPlaylistLabel() const { return catalogueText(l10n(), PlaylistsText::tabAddPlaylist); }

QString ConnectionCheckPage::emptyMessage() const
{
    return catalogueText(l10n(), PlaylistsText::checkNoPlaylistMessage);
}

QString ConnectionCheckPage::runAgainLabel() const { return catalogueText(l10n(), PlaylistsText::checkRunAgain); }

ConnectionCheckPage::Body ConnectionCheckPage::body() const
{
    switch (accountBodyFor(choice())) {
    // A playlist that is not Xtream can be checked too, so it shares the check body.
    case AccountBody::account:
    case AccountBody::notXtream: return Body::Check;
    case AccountBody::loading: return Body::Loading;
    case AccountBody::failed: return Body::Failed;
    case AccountBody::empty: break;
    }
    return Body::Empty;
}

CheckSummaryView ConnectionCheckPage::summary() const
{
    const CheckSummaryFace face = checkSummaryFace(l10n(), results_, running_);
    return {face.tone, face.toned, face.filled, face.icon, face.title, face.message};
}

QVariantList ConnectionCheckPage::rows() const { return checkRows(l10n(), results_, running_); }

void ConnectionCheckPage::onChoice(const std::optional<Playlist> &)
{
    const auto &playlist = choice().playlist;
    // Another playlist (the active one changed, or it went): its run and
    // results go at once.
    if (lastStartedPlaylistId_ && (!playlist || playlist->id != *lastStartedPlaylistId_)) {
        dropRun();
        // With no playlist the id is forgotten, so the same one coming back is checked afresh. On
        // a switch from 3 to 5 the old id stays until 5 takes its place below.
        if (!playlist)
            lastStartedPlaylistId_.reset();
    }
    emit changed();
    if (body() != Body::Check || !playlist || playlist->id == lastStartedPlaylistId_)
        return;
    // Set before the frame comes, so a second notice about the same playlist does not schedule
    // another run.
    lastStartedPlaylistId_ = playlist->id;
    const qint64 id = playlist->id;
    // The choice can change before the callback runs, so the id captured here is compared with the
    // playlist shown by then.
    afterOwnerFrame(this, [this, id, alive = scope().token()] {
        const auto &shown = choice().playlist;
        if (alive.alive() && shown && shown->id == id)
            startRun();
    });
}

void ConnectionCheckPage::dropRun()
{
    run_.reset();
    results_.clear();
    running_ = false;
}

void ConnectionCheckPage::startRun()
{
    const auto &playlist = choice().playlist;
    if (disposed() || !check_ || !playlist)
        return;
    run_.reset();
    results_.clear();
    running_ = true;
    lastStartedPlaylistId_ = playlist->id;
    run_ = check_->run(*playlist);
    // In the handlers this plain pointer only identifies the run: a signal from a replaced one
    // differs from run_ and must not touch the new results.
    ConnectionCheckRun *run = run_.get();
    connect(run, &ConnectionCheckRun::stepFinished, this, [this, run](const CheckStepResult &result) {
        if (disposed() || run != run_.get())
            return;
        results_[result.item] = result;
        emit changed();
    });
    connect(run, &ConnectionCheckRun::finished, this, [this, run] {
        if (disposed() || run != run_.get())
            return;
        running_ = false;
        emit changed();
    });
    // Shows the cleared rows as running before the first result. start() comes last, so that even
    // a step finishing at once finds its handlers connected.
    emit changed();
    run->start();
}

void ConnectionCheckPage::runAgain()
{
    if (running_ || body() != Body::Check)
        return;
    startRun();
}

} // namespace torvel
