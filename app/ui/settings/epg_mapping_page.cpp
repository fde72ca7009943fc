/*
 * Lists the channels of the active playlist with their guide links and lets the user change a link
 * through a picker. follow attaches to a playlist's two inputs, the mapping source and the
 * excluded categories; a change in either leads to refilter, which builds the rows here or on a
 * pool and hands them to applyRows. From there they reach the model through a shared feed that its
 * generator waits on. A saved pick reloads the source at once, while the guide resync is held back
 * until the page is destroyed.
 */
#include "ui/settings/epg_mapping_page.h"

#include "data/user_reads.h"
#include "frame/async/async_completer.h"
#include "frame/async/pool_run.h"
#include "frame/device_profile.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/epg_mapping_source.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"
#include "ui/kit/active_playlist_follow.h"
#include "ui/kit/guide_channel_picker.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"
#include "ui/settings/settings_texts.h"

#include <QCoroAsyncGenerator>

#include <chrono>
#include <utility>

namespace torvel {

namespace {

using T = SettingsText;

const QColor kUnmatchedRed{0xFF, 0x5A, 0x5F};
const QColor kMatchedBlue{0x3D, 0x6B, 0xFF};

} // namespace

// The lists the screen hands its model: each one set is one delivery.
struct EpgMappingRowsFeed {
    // Holds only the newest list: a second push before the model reads replaces the first.
    std::optional<std::vector<EpgMappingRow>> next;
    CompleterPtr wake = makeCompleter();
    void push(std::vector<EpgMappingRow> rows)
    {
        // The list must be in place before the wake-up, because the generator goes back to waiting
        // if it finds none.
        next = std::move(rows);
        wake->complete();
    }
};

namespace {

QCoro::AsyncGenerator<std::vector<EpgMappingRow>> mappingRowsStream(std::shared_ptr<EpgMappingRowsFeed> feed);

} // namespace

// Unmatched channels come first, then matched ones, each group in channel order. With A matched, B
// unmatched and C matched the rows are B, A, C and the counts 1 and 2. The counts cover only the
// channels that pass the filter and the exclusions.
EpgMappingRows epgMappingRowsFor(const EpgMappingData &data, const QString &filter, const std::set<qint64> &excluded)
{
    // A filter of spaces alone becomes empty and lets every name through.
    const QString needle = filter.trimmed().toLower();
    EpgMappingRows out;
    std::vector<EpgMappingRow> matched;
    for (const MappingChannel &ch : data.channels()) {
        if (!needle.isEmpty() && !ch.name.toLower().contains(needle))
            continue;
        if (!excluded.empty() && ch.inAnyOf(excluded))
            continue;
        const auto entry = data.entries().constFind(ch.key);
        if (entry == data.entries().cend()) {
            out.rows.push_back({ch.key, ch.name, QString(), EpgMappingRow::unmatched});
            continue;
        }
        matched.push_back({ch.key, ch.name, data.guideChannelLabel(entry->sourceId, entry->xmlId),
                           entry->manual ? EpgMappingRow::manual : EpgMappingRow::automatic});
    }
    // Counted before the matched rows are appended to the same list.
    out.unmatched = int(out.rows.size());
    out.matched = int(matched.size());
    out.rows.insert(out.rows.end(), std::make_move_iterator(matched.begin()), std::make_move_iterator(matched.end()));
    return out;
}

namespace {

QCoro::AsyncGenerator<std::vector<EpgMappingRow>> mappingRowsStream(std::shared_ptr<EpgMappingRowsFeed> feed)
{
    for (;;) {
        // Each wait gets a new completer, since the previous one is already completed and would
        // not suspend again. A list pushed while no one was waiting is found by the loop condition
        // and delivered without a wait.
        while (!feed->next) {
            feed->wake = makeCompleter();
            co_await awaitCompleter(feed->wake);
        }
        std::vector<EpgMappingRow> rows = std::move(*feed->next);
        // Moving out of the optional leaves it engaged, so without the reset the same entry would
        // be delivered again, emptied.
        feed->next.reset();
        co_yield std::move(rows);
    }
}

// Marks the guide stale and runs a pass; failures end quietly.
QCoro::Task<void> resyncAfterMapping(std::shared_ptr<SettingsStore> settings, std::shared_ptr<SyncScheduler> scheduler)
{
    // The store and scheduler are passed by reference here; the coroutine's own shared pointers
    // keep them alive after the page is gone.
    auto run = markEpgStaleAndRunDueSyncs(*settings, *scheduler);
    co_await run;
}

} // namespace

EpgMappingPage::EpgMappingPage(QObject *parent) : ScreenPage(parent), feed_(std::make_shared<EpgMappingRowsFeed>())
{
    // The model's source captures the feed, not the page, so the generator shares ownership of
    // what it waits on.
    std::shared_ptr<EpgMappingRowsFeed> feed = feed_;
    model_ = new WatchListModel<EpgMappingRow>({.source = [feed](int) { return mappingRowsStream(feed); },
                                                .key = [](const EpgMappingRow &r) { return r.key; },
                                                .roles = {{Qt::UserRole, "key"},
                                                          {Qt::UserRole + 1, "name"},
                                                          {Qt::UserRole + 2, "linkLabel"},
                                                          {Qt::UserRole + 3, "status"}},
                                                .data = [](const EpgMappingRow &r, int role) -> QVariant {
                                                    switch (role) {
                                                    case Qt::UserRole: return r.key;
                                                    case Qt::UserRole + 1: return r.name;
                                                    case Qt::UserRole + 2: return r.linkLabel;
                                                    case Qt::UserRole + 3: return r.status;
                                                    }
                                                    return {};
                                                }},
                                               this);
    model_->start();
}

// Starts the resync put aside by afterPicker, so several picks during one visit cost a single
// pass.
EpgMappingPage::~EpgMappingPage()
{
    dispose();
    QObject::disconnect(sourceConnection_);
    QObject::disconnect(excludedConnection_);
    if (pendingSettings_ && pendingScheduler_)
        resyncAfterMapping(std::move(pendingSettings_), std::move(pendingScheduler_));
}

void EpgMappingPage::start()
{
    tv_ = *container()->read(formFactorProvider()) == FormFactor::tv;
    active_ = followActivePlaylist(this, scope(), "guide mapping", [this](std::optional<qint64> id) { follow(id); });
    emit changed();
}

void EpgMappingPage::follow(std::optional<qint64> playlistId)
{
    // playlistKnown_ separates "not told yet" from "told there is none". The first call with no id
    // must go through, although playlistId_ is just as empty, or the page would stay in Loading.
    if (playlistKnown_ && playlistId == playlistId_)
        return;
    playlistKnown_ = true;
    playlistId_ = playlistId;
    // The old objects are disconnected before they are released, as others may keep them alive and
    // their signals would then mix into the new playlist.
    QObject::disconnect(sourceConnection_);
    QObject::disconnect(excludedConnection_);
    source_.reset();
    excluded_.reset();
    data_.reset();
    if (playlistId_) {
        // If either read throws, source_ stays empty and body answers Error.
        try {
            excluded_ = container()->read(excludedCategoryIdsProvider(*playlistId_));
            source_ = container()->read(epgMappingDataProvider(*playlistId_));
        } catch (const std::exception &e) {
            logLine(QStringLiteral("settings: no guide mapping: %1").arg(QString::fromUtf8(e.what())));
        }
    }
    if (excluded_ && source_)
        excludedConnection_ = QObject::connect(excluded_.get(), &ExcludedCategoryIds::changed, this, [this] {
            emit changed();
            refilter();
        });
    // Connected before loading starts, so a change signalled during ensureLoaded is heard. The
    // followSource call below picks up a state that was already there and sends no signal.
    if (source_) {
        sourceConnection_ =
            QObject::connect(source_.get(), &EpgMappingSource::changed, this, [this] { followSource(); });
        source_->ensureLoaded();
    }
    followSource();
}

void EpgMappingPage::followSource()
{
    if (scope().disposed())
        return;
    if (source_) {
        // Only a finished answer replaces or clears the snapshot.
        switch (source_->state()) {
        case EpgMappingSource::State::value: data_ = source_->data(); break;
        case EpgMappingSource::State::loading: break; // the last snapshot stays while it reloads
        case EpgMappingSource::State::nothing:
        case EpgMappingSource::State::error: data_.reset(); break;
        }
    }
    emit changed();
    refilter();
}

// The order of the tests matters: a later one relies on what the earlier ones ruled out, such as
// source_ and excluded_ being set.
EpgMappingPage::Body EpgMappingPage::body() const
{
    if (!playlistKnown_)
        return Body::Loading;
    if (!playlistId_)
        return Body::NoPlaylist;
    if (!source_ || !excluded_)
        return Body::Error;
    // Nothing is listed before parental control says what it leaves out.
    if (!excluded_->hasValue())
        return excluded_->failed() ? Body::Error : Body::Loading;
    // The source's state decides only while there is no snapshot, so a reload with rows on screen
    // keeps showing Content.
    if (!data_) {
        switch (source_->state()) {
        case EpgMappingSource::State::nothing: return Body::NoPlaylist;
        case EpgMappingSource::State::error: return Body::Error;
        default: return Body::Loading;
        }
    }
    if (!data_->hasGuideChannels())
        return Body::NoGuide;
    if (data_->channels().isEmpty())
        return Body::NoChannels;
    return Body::Content;
}

void EpgMappingPage::setFilter(const QString &text)
{
    if (text == filter_)
        return;
    filter_ = text;
    refilter();
}

void EpgMappingPage::refilter()
{
    // A pending filtering is stale from here on.
    scope().advance(1);
    // Pushes an empty list and zero counts instead of leaving the old rows, which could belong to
    // another playlist or to categories now excluded.
    if (!data_ || !excluded_ || !excluded_->hasValue()) {
        applyRows({});
        return;
    }
    const ParentalFilter parental = excluded_->filter();
    // With parental control inactive the set is empty and no channel is left out.
    std::set<qint64> excluded = parental.active ? parental.excluded : std::set<qint64>{};
    // Short lists are filtered right away and appear in the same call; from kPoolFilterFrom
    // channels on, the work leaves this thread.
    if (data_->channels().size() < kPoolFilterFrom) {
        applyRows(epgMappingRowsFor(*data_, filter_, excluded));
        return;
    }
    // The job carries its own copies of the data handle, filter and exclusions, because the page's
    // members can change while it runs.
    std::function<EpgMappingRows()> work = [data = data_, filter = filter_, excluded = std::move(excluded)] {
        return epgMappingRowsFor(*data, filter, excluded);
    };
    // Uses the same number as the advance above, which ties this result to the filtering it was
    // started for.
    scope().run(1, runOnPool(std::move(work)), [this](EpgMappingRows rows) { applyRows(std::move(rows)); });
}

void EpgMappingPage::applyRows(EpgMappingRows rows)
{
    unmatched_ = rows.unmatched;
    matched_ = rows.matched;
    feed_->push(std::move(rows.rows));
    emit rowsChanged();
    // The wanted key is kept until the source has its value again: typing in the filter during a
    // reload also comes through here and must not use it up on old rows. Clearing it on use stops
    // later lists from taking the focus again.
    if (!focusAfterReload_.isEmpty() && source_ && source_->state() == EpgMappingSource::State::value) {
        const QString key = std::exchange(focusAfterReload_, QString());
        // The model takes the list at its next turn of the event loop.
        scope().singleShot(std::chrono::milliseconds(0), [this, key] { requestFocus(key); });
    }
}

EpgMappingLabels EpgMappingPage::labels() const
{
    const AppLocalizations &l10n = localizationsOf(texts());
    // The texts fill the fields of EpgMappingLabels by position, so a change of order there has to
    // be repeated here.
    return {settingsText(l10n, T::matchGuideChannels), settingsText(l10n, T::mappingSubtitle),
            settingsText(l10n, T::noPlaylistYet),      settingsText(l10n, T::noPlaylistMessage),
            settingsText(l10n, T::noGuideLoaded),      settingsText(l10n, T::noGuideLoadedMessage),
            settingsText(l10n, T::noLiveChannels),     settingsText(l10n, T::filterChannels),
            settingsText(l10n, T::nothingMatches),     settingsText(l10n, T::clearFilter)};
}

EpgMappingRowLook EpgMappingPage::look(int status, const QString &linkLabel, L10nTexts *texts)
{
    const AppLocalizations &l10n = localizationsOf(texts);
    switch (status) {
    case EpgMappingRow::automatic:
        return {isolateFirstStrong(linkLabel), settingsText(l10n, T::automaticMatch), QStringLiteral("autoFix"),
                brand::green, kMatchedBlue};
    case EpgMappingRow::manual:
        return {isolateFirstStrong(linkLabel), settingsText(l10n, T::pickedByYou), QStringLiteral("edit"),
                brand::violet, kMatchedBlue};
    // Every status other than automatic and manual ends here, and linkLabel is then ignored.
    default:
        return {settingsText(l10n, T::noGuideChannel), settingsText(l10n, T::notMatched), QStringLiteral("linkOff"),
                kUnmatchedRed, kUnmatchedRed};
    }
}

QString EpgMappingPage::summary(L10nTexts *texts, int unmatched, int matched) const
{
    return settingsText(localizationsOf(texts), T::mappingSummary, isolateLtr(formatThousands(unmatched)),
                        isolateLtr(formatThousands(matched)));
}

// `row` counts the rows on display, which are filtered and grouped, so it is no index into the
// channels. The row's key leads back to the channel; a key that can't be parsed or is no longer in
// the data opens nothing.
void EpgMappingPage::open(int row)
{
    if (!container() || !data_ || scope().disposed() || row < 0 || row >= model_->count())
        return;
    const QString key = model_->rows()[size_t(row)].key;
    const std::optional<ItemKey> parsed = tryParseItemKey(key);
    if (!parsed)
        return;
    const MappingChannel *found = nullptr;
    for (const MappingChannel &ch : data_->channels()) {
        if (ch.key == key) {
            found = &ch;
            break;
        }
    }
    if (!found)
        return;
    // Empty name keys and guide ids are passed as absent, not as empty strings.
    EpgMatchChannel channel(*parsed, found->name,
                            found->nameKey.isEmpty() ? std::nullopt : std::optional<QString>(found->nameKey),
                            found->xmlId && !found->xmlId->isEmpty() ? found->xmlId : std::nullopt, found->tvgName);
    // A lambda without captures, because captures would die with the temporary lambda at the end
    // of this statement while the coroutine is still waiting. Parameters are copied into the
    // coroutine, which also matters for the channel's values: data_ may be replaced while the
    // picker is open. `self` may be used after the wait only if the token says the page is alive.
    [](EpgMappingPage *self, ScreenScope::Token alive, ProviderContainer *container, EpgMatchChannel channel,
       QString name, qint64 playlistId, const AppLocalizations *l10n) -> QCoro::Task<void> {
        // Taken before the channel is moved into the picker.
        const QString key = channel.key.toString();
        auto shown = showGuideChannelPicker(*container, std::move(channel), std::move(name), playlistId, *l10n);
        const bool saved = co_await shown;
        if (alive.alive())
            self->afterPicker(key, saved);
    }(this, scope().token(), container(), std::move(channel), found->name, data_->playlistId(),
                                                                      &AppLocalizations::of(this));
}

// Finds the row by key because its index may have changed. If the filter or an exclusion has
// dropped it, no focus is requested.
void EpgMappingPage::requestFocus(const QString &key)
{
    const auto &rows = model_->rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].key == key) {
            emit focusRowRequested(int(i));
            return;
        }
    }
}

// Without a save the rows are unchanged and the focus returns at once. After a save the row can
// change groups, from unmatched to matched, so the focus waits for the reloaded list.
void EpgMappingPage::afterPicker(const QString &key, bool saved)
{
    if (!saved) {
        requestFocus(key);
        return;
    }
    focusAfterReload_ = key;
    // Filled by the first save only, and with both objects or neither, since the destructor needs
    // the two together.
    if (!pendingSettings_) {
        try {
            std::shared_ptr<SettingsStore> settings = container()->read(settingsStoreProvider());
            std::shared_ptr<SyncScheduler> scheduler = container()->read(syncSchedulerProvider());
            if (settings && scheduler) {
                pendingSettings_ = std::move(settings);
                pendingScheduler_ = std::move(scheduler);
            }
        } catch (const std::exception &) {
            // No resync then; the next scheduled one follows the new links.
        }
    }
    if (source_)
        source_->reload();
}

void EpgMappingPage::retry()
{
    // The exclusions are read again only if they failed, while the source is reloaded in any case.
    if (excluded_ && excluded_->failed())
        excluded_->reread();
    if (source_)
        source_->reload();
}

} // namespace torvel
