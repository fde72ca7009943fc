/*
 * Shows the stored guide sources with their time shifts and moves a shift by one step per press.
 * start() and retry() lead to load(), whose result applyList() turns into state_ and list_;
 * sources() and source() answer the view from these two. A press runs from shift() through
 * shiftFlow() to shiftGuideSource(), and a written shift calls load() again instead of editing
 * list_. The flow functions catch and log database failures, so the page only sees an empty
 * optional or false.
 */
#include "ui/settings/guide_settings_page.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/uri.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/settings_texts.h"

#include <algorithm>

namespace torvel {

std::optional<QString> guideSourceHost(const QString &url)
{
    const std::optional<QUrl> parsed = parseUri(url);
    // Text can parse as an address and still name no host; source() then shows the invalid address
    // text instead of a blank title.
    if (!parsed || parsed->host().isEmpty())
        return std::nullopt;
    return parsed->host();
}

QCoro::Task<void> shiftGuideSource(EpgDao &dao, EpgSourceState row, qint64 step)
{
    auto read = dao.sourceState(row.id);
    const std::optional<EpgSourceState> stored = co_await read;
    // The stored value wins over the row's because the row may date from before an earlier press.
    // With 0 in the row, 30 stored and a step of 30, the result is 60, not 30.
    const qint64 base = stored ? stored->shiftMin : row.shiftMin;
    // At 1430 a step of 30 gives 1440. At 1440 the same step gives 1440 again, which equals the
    // base, so nothing is written.
    const qint64 next = std::clamp(base + step, -GuideSettingsPage::kShiftLimit, GuideSettingsPage::kShiftLimit);
    if (next != base) {
        auto write = dao.setShiftMin(row.id, next);
        co_await write;
    }
}

namespace {

using T = SettingsText;

// Every stored guide source; none when the read failed.
QCoro::Task<std::optional<std::vector<EpgSourceState>>> guideSourcesFlow(std::shared_ptr<GuideSourcesQuery> query)
{
    try {
        auto read = (*query)();
        std::vector<EpgSourceState> list = co_await read;
        co_return list;
    } catch (...) {
        logLine(QStringLiteral("settings: reading the guide sources failed: %1")
                    .arg(failureText(std::current_exception())));
    }
    co_return std::nullopt;
}

// One press written; false when it failed.
QCoro::Task<bool> shiftFlow(std::shared_ptr<CatalogDatabase> db, EpgSourceState row, qint64 step)
{
    try {
        // The coroutine's own copy of the shared pointer keeps the database alive under the dao
        // until the write ends, even when the page has gone.
        EpgDao dao(*db);
        auto shifted = shiftGuideSource(dao, std::move(row), step);
        co_await shifted;
        co_return true;
    } catch (...) {
        logLine(
            QStringLiteral("settings: shifting a guide source failed: %1").arg(failureText(std::current_exception())));
    }
    co_return false;
}

} // namespace

GuideSettingsPage::GuideSettingsPage(QObject *parent) : ScreenPage(parent) {}

GuideSettingsPage::~GuideSettingsPage() { dispose(); }

void GuideSettingsPage::start()
{
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    // When this read fails active_ stays null, and openPlaylistOptions() then acts as if no
    // playlist were active.
    try {
        active_ = container()->read(activePlaylistIdProvider());
    } catch (const std::exception &) {}
    load();
}

GuideSettingsPage::Sources GuideSettingsPage::sources() const
{
    switch (state_) {
    case Load::loading: return Sources::Loading;
    case Load::error: return Sources::Error;
    case Load::ready: return list_.empty() ? Sources::Empty : Sources::List;
    }
    return Sources::Loading;
}

// Leaves state_ and list_ alone until the result arrives, so after a shift the old rows stay on
// screen during the read. A provider that throws ends in the error state, like a failed read.
void GuideSettingsPage::load()
{
    if (!container() || scope().disposed())
        return;
    std::shared_ptr<GuideSourcesQuery> query;
    try {
        query = container()->read(guideSourcesProvider());
    } catch (const std::exception &) {
        applyList(std::nullopt);
        return;
    }
    scope().run(0, guideSourcesFlow(std::move(query)),
                [this](std::optional<std::vector<EpgSourceState>> list) { applyList(std::move(list)); });
}

void GuideSettingsPage::applyList(std::optional<std::vector<EpgSourceState>> list)
{
    if (list) {
        state_ = Load::ready;
        list_ = std::move(*list);
    } else {
        state_ = Load::error;
        list_.clear();
    }
    ++revision_;
    emit sourcesChanged();
}

GuideSettingsLabels GuideSettingsPage::labels() const
{
    const AppLocalizations &l10n = localizationsOf(texts());
    // The texts fill the members of GuideSettingsLabels by position. They are all strings, so a
    // swapped pair would still compile.
    return {settingsText(l10n, T::epgTitle),
            settingsText(l10n, T::epgSubtitle),
            settingsText(l10n, T::guideSourcesSection),
            settingsText(l10n, T::noGuideSourcesYet),
            settingsText(l10n, T::noGuideSourcesMessage),
            settingsText(l10n, T::playlistOptionsAction),
            settingsText(l10n, T::matchGuideChannels),
            settingsText(l10n, T::matchGuideChannelsSubtitle)};
}

GuideSourceRowView GuideSettingsPage::source(int index, L10nTexts *texts, int) const
{
    if (index < 0 || index >= int(list_.size()))
        return {};
    const EpgSourceState &s = list_[size_t(index)];
    const AppLocalizations &l10n = localizationsOf(texts);
    // A stored shift beyond the limit is shown at the limit: 1500 appears as 1440 with plus
    // disabled and minus enabled. The next press clamps the written value as well.
    const qint64 shift = std::clamp(s.shiftMin, -kShiftLimit, kShiftLimit);
    const std::optional<QString> host = guideSourceHost(s.url);
    return {QStringLiteral("settings-epg-source-") + QString::number(s.id),
            host ? isolateLtr(*host) : settingsText(l10n, T::invalidAddress),
            settingsText(l10n, T::shiftSubtitle),
            shiftLabel(l10n, shift),
            shift > -kShiftLimit,
            shift < kShiftLimit};
}

void GuideSettingsPage::shift(int index, int direction)
{
    if (!container() || scope().disposed() || index < 0 || index >= int(list_.size()) || direction == 0)
        return;
    std::shared_ptr<CatalogDatabase> db;
    std::shared_ptr<SnackbarService> snackbar;
    try {
        db = container()->read(catalogDatabaseProvider());
        snackbar = container()->read(snackbarServiceProvider());
    } catch (const std::exception &) {}
    const QString failed = settingsText(AppLocalizations::of(this), T::couldNotSave);
    // The lambda captures nothing and takes its values as parameters, because parameters live in
    // the coroutine's frame while captures would end with the temporary lambda at the first
    // suspension.
    [](GuideSettingsPage *self, ScreenScope::Token alive, std::shared_ptr<CatalogDatabase> db,
       std::shared_ptr<SnackbarService> snackbar, EpgSourceState row, qint64 step,
       QString failed) -> QCoro::Task<void> {
        bool saved = false;
        if (db) {
            auto shifted = shiftFlow(std::move(db), std::move(row), step);
            saved = co_await shifted;
        }
        // The write goes on when the page closes, but self may be used only while the token is
        // alive.
        if (!alive.alive())
            co_return;
        if (saved)
            self->load();
        else if (snackbar)
            snackbar->replace(failed);
    }(this, scope().token(), std::move(db), std::move(snackbar), list_[size_t(index)],
                       direction > 0 ? kShiftStep : -kShiftStep, failed);
}

void GuideSettingsPage::retry()
{
    // Unlike the reload after a shift, this drops the rows first, so the view shows loading
    // instead of the old error.
    state_ = Load::loading;
    list_.clear();
    ++revision_;
    emit sourcesChanged();
    load();
}

QString GuideSettingsPage::playlistOptionsLocation(std::optional<qint64> activePlaylist)
{
    return activePlaylist ? playlistEditLocation(*activePlaylist) : QStringLiteral("/playlists/add");
}

void GuideSettingsPage::openPlaylistOptions()
{
    push(playlistOptionsLocation(active_ && active_->known() ? active_->value() : std::nullopt));
}

void GuideSettingsPage::openMapping() { push(QStringLiteral("/settings/epg/mapping")); }

void GuideSettingsPage::push(const QString &location)
{
    if (!container() || scope().disposed())
        return;
    if (std::shared_ptr<AppRouter> router = container()->read(appRouterProvider()))
        router->pushLocation(location);
}

} // namespace torvel
