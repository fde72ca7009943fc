/*
 * Shows the space used and the space free, and runs three maintenance actions: clearing images,
 * clearing history and refreshing a catalog. start() reads the providers and ties their signals to
 * bump(), which raises the revision so that view() can be read again. Each action asks for
 * confirmation, then goes on in a coroutine that may outlive the page, so it checks a scope token
 * after a wait before it touches the page. The two clearing flows log a failure and return false
 * instead of throwing.
 */
#include "ui/settings/storage_settings_page.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/user_daos.h"
#include "frame/async/async_completer.h"
#include "frame/device_profile.h"
#include "frame/images/art_image_provider.h"
#include "frame/images/image_providers.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "sources/all_playlists.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/settings/settings_texts.h"

namespace torvel {

// Picks the active playlist if it is still listed, otherwise the first one. With ids 3 and 7, an
// active 7 gives 7, while an active 9 or none gives 3; an empty list gives nothing.
std::optional<qint64> storageRefreshTarget(const QList<Playlist> &playlists, std::optional<qint64> active)
{
    if (playlists.isEmpty())
        return std::nullopt;
    if (active) {
        for (const Playlist &p : playlists) {
            if (p.id == *active)
                return p.id;
        }
    }
    return playlists.front().id;
}

// Takes the pointer by value, so the coroutine keeps the database alive across its waits. A failed
// transaction is thrown to the caller.
QCoro::Task<void> clearEveryPlaylistHistory(std::shared_ptr<CatalogDatabase> db)
{
    auto clearing = db->transaction([](SqlConnection &c) {
        for (const Playlist &p : PlaylistsDao::listPlaylists(c))
            HistoryDao::clearPlaylist(c, p.id);
    });
    co_await clearing;
    // The history is already cleared by now. A failure to shrink the file is therefore only
    // logged, and clearHistoryFlow() still reports success.
    try {
        auto vacuum = db->incrementalVacuum();
        co_await vacuum;
    } catch (...) {
        logLine(
            QStringLiteral("storage: giving back free pages failed: %1").arg(failureText(std::current_exception())));
    }
}

namespace {

using T = SettingsText;

// A confirmation of the page; the clears are destructive.
DialogRequest storageConfirmation(const AppLocalizations &l10n, T title, T message, T confirm, bool danger)
{
    DialogRequest request;
    request.title = settingsText(l10n, title);
    request.message = settingsText(l10n, message);
    request.confirmLabel = settingsText(l10n, confirm);
    request.cancelLabel = settingsText(l10n, T::cancel);
    request.look.danger = danger;
    return request;
}

// Clears the image cache: records and files, shown pictures asked for again.
// False when any of it failed.
QCoro::Task<bool> clearImagesFlow(ProviderContainer *container)
{
    // Reading the provider is inside the try as well, so a cache that cannot be had also ends as
    // false and confirmThenClear() gets to show its message.
    try {
        std::shared_ptr<ImageCache> cache = container->read(imageCacheManagerProvider());
        auto clearing = clearImageCache(*cache);
        co_await clearing;
        co_return true;
    } catch (...) {
        logLine(QStringLiteral("storage: clearing the images failed: %1").arg(failureText(std::current_exception())));
    }
    co_return false;
}

// Has the same shape as clearImagesFlow(), so confirmThenClear() can take either one as its
// ClearFlow.
QCoro::Task<bool> clearHistoryFlow(ProviderContainer *container)
{
    try {
        std::shared_ptr<CatalogDatabase> db = container->read(catalogDatabaseProvider());
        auto clearing = clearEveryPlaylistHistory(std::move(db));
        co_await clearing;
        co_return true;
    } catch (...) {
        logLine(QStringLiteral("storage: clearing the history failed: %1").arg(failureText(std::current_exception())));
    }
    co_return false;
}

} // namespace

StorageSettingsPage::StorageSettingsPage(QObject *parent) : ScreenPage(parent) {}

// Disposes here because the members of this class are gone by the time the base destructor runs.
StorageSettingsPage::~StorageSettingsPage() { dispose(); }

// Each provider is read in its own try, so one that throws leaves its member null and the others
// still work.
void StorageSettingsPage::start()
{
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    try {
        usage_ = container()->read(storageUsageProvider());
        // Connected before the reload, so a change emitted from inside reload() is not missed.
        follow(usage_.get());
        // Measured afresh on every visit too: the files grow between them.
        usage_->reload();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("storage: the usage cannot be measured: %1").arg(QString::fromUtf8(e.what())));
    }
    try {
        free_ = container()->read(freeSpaceProvider());
        follow(free_.get());
        // The free space is measured afresh on every visit.
        free_->reload();
    } catch (const std::exception &e) {
        logLine(QStringLiteral("storage: the free space cannot be measured: %1").arg(QString::fromUtf8(e.what())));
    }
    // Without the list, refreshTarget() finds no playlist and the refresh stays disabled.
    try {
        playlists_ = container()->read(allPlaylistsProvider());
        scope().own(QObject::connect(playlists_.get(), &AllPlaylists::changed, this, [this] { bump(); }));
    } catch (const std::exception &) {}
    // Without the active id, refreshTarget() falls back to the first playlist.
    try {
        active_ = container()->read(activePlaylistIdProvider());
        scope().own(QObject::connect(active_.get(), &ActivePlaylistId::idChanged, this, [this] { bump(); }));
    } catch (const std::exception &) {}
    // Shows what was read above even if no signal follows.
    bump();
}

void StorageSettingsPage::follow(SharedFigureBase *figure)
{
    scope().own(QObject::connect(figure, &SharedFigureBase::changed, this, [this] { bump(); }));
}

// Counts up before emitting, so a handler of changed() already reads the new revision.
void StorageSettingsPage::bump()
{
    ++revision_;
    emit changed();
}

std::optional<qint64> StorageSettingsPage::refreshTarget() const
{
    return storageRefreshTarget(playlists_ ? playlists_->playlists() : QList<Playlist>{},
                                active_ ? active_->value() : std::nullopt);
}

// The texts fill the struct by position and are all strings, so a swapped pair would compile and
// show under the wrong label. Keep this order equal to that of the fields.
StorageSettingsLabels StorageSettingsPage::labels() const
{
    const AppLocalizations &l10n = localizationsOf(texts());
    return {settingsText(l10n, T::storageRow),           settingsText(l10n, T::storageSubtitle),
            settingsText(l10n, T::thisDeviceSection),    settingsText(l10n, T::spaceUsed),
            settingsText(l10n, T::spaceUsedSubtitle),    settingsText(l10n, T::freeSpace),
            settingsText(l10n, T::maintenanceSection),   settingsText(l10n, T::clearImages),
            settingsText(l10n, T::clearImagesSubtitle),  settingsText(l10n, T::clearHistory),
            settingsText(l10n, T::clearHistorySubtitle), settingsText(l10n, T::refreshCatalog)};
}

// The unnamed number does not affect the result; a binding can pass the revision to be evaluated
// again.
StorageSettingsView StorageSettingsPage::view(L10nTexts *texts, int) const
{
    const AppLocalizations &l10n = localizationsOf(texts);
    const AppLanguage language = l10n.language();
    StorageSettingsView v;
    // A figure that could not be read counts as not loading, so its row settles on the "not
    // available" text.
    const auto loading = [](const SharedFigureBase *figure) {
        return figure && figure->state() == SharedFigureBase::State::loading;
    };
    v.loading = loading(usage_.get()) || loading(free_.get());
    const QString none = settingsText(l10n, T::notAvailable);
    // Tests whether a value is there, not its size, and ignores the loading state: a figure that
    // still holds a value while it reloads keeps showing it.
    v.usedValue = usage_ && usage_->value() ? formatStorageSize(language, usage_->value()->totalBytes()) : none;
    v.freeValue = free_ && free_->value() ? formatStorageSize(language, *free_->value()) : none;
    const bool target = refreshTarget().has_value();
    // A running refresh wins over the target, so its text stays even if the last playlist
    // disappears meanwhile.
    v.refreshSubtitle = refreshing_ ? settingsText(l10n, T::refreshingCatalog)
                        : target    ? settingsText(l10n, T::refreshCatalogSubtitle)
                                    : settingsText(l10n, T::addPlaylistFirst);
    v.refreshEnabled = target && !refreshing_;
    return v;
}

void StorageSettingsPage::reloadFigures()
{
    if (usage_)
        usage_->reload();
    if (free_)
        free_->reload();
}

void StorageSettingsPage::notify(const QString &text)
{
    if (!container() || scope().disposed())
        return;
    // A lost message must not stop the caller: an exception leaving here would skip the
    // setRefreshing(false) that follows in refreshCatalog().
    try {
        if (std::shared_ptr<SnackbarService> snackbar = container()->read(snackbarServiceProvider()))
            snackbar->replace(text);
    } catch (const std::exception &) {}
}

void StorageSettingsPage::setRefreshing(bool refreshing)
{
    if (refreshing_ == refreshing)
        return;
    refreshing_ = refreshing;
    bump();
}

void StorageSettingsPage::clearImages()
{
    // The result messages are resolved before the dialog opens, so they keep the language of the
    // moment of the press.
    const AppLocalizations &l10n = AppLocalizations::of(this);
    confirmThenClear(storageConfirmation(l10n, T::clearImagesTitle, T::clearImagesMessage, T::clearImagesConfirm, true),
                     clearImagesFlow, settingsText(l10n, T::imagesCleared), settingsText(l10n, T::imagesNotCleared));
}

void StorageSettingsPage::clearHistory()
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    confirmThenClear(
        storageConfirmation(l10n, T::clearHistoryTitle, T::clearHistoryMessage, T::clearHistoryConfirm, true),
        clearHistoryFlow, settingsText(l10n, T::historyCleared), settingsText(l10n, T::historyNotCleared));
}

void StorageSettingsPage::confirmThenClear(DialogRequest request, ClearFlow clear, QString cleared, QString failed)
{
    if (!container() || scope().disposed())
        return;
    // The lambda captures nothing and gets all it needs as parameters. Those are copied into the
    // coroutine's frame, whereas captures would die with the temporary lambda at the first
    // suspension.
    [](StorageSettingsPage *self, ScreenScope::Token alive, ProviderContainer *container, DialogRequest request,
       ClearFlow clear, QString cleared, QString failed) -> QCoro::Task<void> {
        auto asking = showConfirmDialog(*container, std::move(request));
        const bool confirmed = co_await asking;
        if (!confirmed || !alive.alive())
            co_return;
        // The flow is given the container, not the page, so leaving the page meanwhile only drops
        // the reload and the message.
        auto clearing = clear(container);
        const bool ok = co_await clearing;
        if (!alive.alive())
            co_return;
        // Reloads after a failure too, since part of the data may already be gone.
        self->reloadFigures();
        self->notify(ok ? cleared : failed);
    }(this, scope().token(), container(), std::move(request), clear, std::move(cleared), std::move(failed));
}

void StorageSettingsPage::refreshCatalog()
{
    if (!container() || scope().disposed() || refreshing_ || !refreshTarget())
        return;
    const AppLocalizations &l10n = AppLocalizations::of(this);
    [](StorageSettingsPage *self, ScreenScope::Token alive, ProviderContainer *container, DialogRequest request,
       QString started, QString failed) -> QCoro::Task<void> {
        auto asking = showConfirmDialog(*container, std::move(request));
        const bool confirmed = co_await asking;
        // refreshing_ is set only after the confirmation, so a second call could have passed the
        // first check while this dialog was open.
        if (!confirmed || !alive.alive() || self->refreshing_)
            co_return;
        // Chosen again after the dialog, because the playlists or the active one may have changed
        // while it was open.
        const std::optional<qint64> target = self->refreshTarget();
        if (!target)
            co_return;
        self->setRefreshing(true);
        CompleterPtr done;
        try {
            std::shared_ptr<SyncScheduler> scheduler = container->read(syncSchedulerProvider());
            done = scheduler->requestCatalogSync(*target);
        } catch (...) {
            logLine(QStringLiteral("storage: the catalog refresh could not start: %1")
                        .arg(failureText(std::current_exception())));
        }
        // Reached both when the request threw and when it returned nothing. There is no wait since
        // the last token check, so the page is still there.
        if (!done) {
            self->notify(failed);
            self->setRefreshing(false);
            co_return;
        }
        self->notify(started);
        co_await awaitCompleter(done);
        if (!alive.alive())
            co_return;
        // The sync may have changed the space used, so the figures are measured again before the
        // row is enabled.
        self->reloadFigures();
        self->setRefreshing(false);
    }(this, scope().token(), container(),
                                        storageConfirmation(l10n, T::refreshCatalogTitle, T::refreshCatalogMessage,
                                                            T::refreshCatalogConfirm, false),
                                        settingsText(l10n, T::refreshStarted),
                                        settingsText(l10n, T::refreshNotStarted));
}

} // namespace torvel
