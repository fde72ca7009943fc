/*
 * Lets the user choose a guide channel for one live channel and stores the choice.
 * showGuideChannelPicker() collects the services, builds a model and waits in the host until the
 * model's closed_ completes. In the model, follow() takes the snapshot when the source or the
 * parental exclusions change, and search() turns it and the typed text into candidates and rows on
 * the pool. pick() and useAutomatic() each build a database change for save(), which closes with
 * true on success and keeps the dialog open on failure.
 */
#include "ui/kit/guide_channel_picker.h"

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "data/user_reads.h"
#include "frame/async/pool_run.h"
#include "frame/device_profile.h"
#include "frame/l10n/app_localizations.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "guide/epg_mapping_source.h"
#include "parental/parental_providers.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/guide_picker_texts.h"
#include "ui/kit/root_model_host.h"
#include "ui/kit/ui_services.h"

namespace torvel {

namespace {

using P = GuidePickerText;

// Both lists come from one pool run in the same order: row i describes candidate i, which pick()
// relies on.
struct PickerAnswer {
    QList<EpgCandidate> candidates;
    QList<GuidePickerRow> rows;
};

// Runs one change of the links; false when it failed.
QCoro::Task<bool> saveLinksFlow(std::shared_ptr<CatalogDatabase> db,
                                std::function<QCoro::Task<void>(CatalogDatabase &)> change)
{
    // A missing database and a failed write both end as false plus a log line, so save() has one
    // failure path and can release saving_.
    try {
        if (!db)
            throw std::runtime_error("no database");
        // The changes are coroutine lambdas that read their captures after suspending, so the
        // std::function must outlive the run. As a by-value parameter it stays in this coroutine's
        // frame until the co_await is over, and so does db.
        auto run = change(*db);
        co_await run;
        co_return true;
    } catch (...) {
        logLine(QStringLiteral("guide: saving a guide link failed: %1").arg(failureText(std::current_exception())));
    }
    co_return false;
}

} // namespace

QList<GuidePickerRow> guidePickerRows(const EpgMappingData &data, const QString &channelKey,
                                      const QList<EpgCandidate> &candidates, bool suggestions, bool tv)
{
    const auto entry = data.entries().constFind(channelKey);
    const bool linked = entry != data.entries().cend();
    const bool manySources = data.sourceChannels().size() >= 2;
    QList<GuidePickerRow> rows;
    rows.reserve(candidates.size());
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const EpgCandidate &c = candidates[i];
        GuidePickerRow row;
        // The source id is in the key because two sources can use the same xml id: source 3 with
        // "news.1" gives "epg-picker-3-news.1".
        row.key = QStringLiteral("epg-picker-") + QString::number(c.sourceId) + QLatin1Char('-') + c.xmlId;
        row.title = c.name.value_or(c.xmlId);
        row.subtitle = manySources ? c.xmlId + QStringLiteral(" · ") + data.sourceLabels().value(c.sourceId) : c.xmlId;
        // linked comes first because entry may be the end iterator, which must not be
        // dereferenced. Source and xml id must both agree.
        row.selected = linked && entry->sourceId == c.sourceId && entry->xmlId == c.xmlId;
        row.autofocus = tv && suggestions && i == 0;
        rows << row;
    }
    return rows;
}

// Matches a list of just this channel. When no rule applies the result is empty, and
// useAutomatic() passes it on like any other.
std::vector<EpgMapEntry> automaticEntriesFor(const EpgMappingData &data, const EpgMatchChannel &channel)
{
    std::vector<EpgMapEntry> entries;
    for (const EpgMatch &m : data.matcher().match({channel}).matchesFor(channel.key))
        entries.push_back({channel.key.toString(), m.sourceId, m.xmlId, epgMatchRuleCode(m.rule), false});
    return entries;
}

// The localizations are kept by address, so they must outlive the model.
GuideChannelPickerModel::GuideChannelPickerModel(Services services, EpgMatchChannel channel, QString channelName,
                                                 bool tv, const AppLocalizations &l10n, QObject *parent)
    : QObject(parent), services_(std::move(services)), channel_(std::move(channel)),
      channelName_(std::move(channelName)), tv_(tv), l10n_(&l10n)
{
    if (services_.source) {
        // Connected before ensureLoaded(), so that a change announced during the load is not
        // missed. The follow() at the end covers a snapshot that was already loaded and may
        // announce nothing.
        scope_.own(QObject::connect(services_.source.get(), &EpgMappingSource::changed, this, [this] { follow(); }));
        services_.source->ensureLoaded();
        if (services_.excluded)
            scope_.own(
                QObject::connect(services_.excluded.get(), &ExcludedCategoryIds::changed, this, [this] { follow(); }));
        follow();
    }
}

GuideChannelPickerModel::~GuideChannelPickerModel()
{
    // The scope ends first, so work that returns later finds it disposed. Completing with false
    // then releases a caller still waiting; after close() this is a second completion, and the
    // code counts on the first answer standing.
    scope_.dispose();
    closed_->complete(false);
}

void GuideChannelPickerModel::follow()
{
    const EpgMappingSource::State state = services_.source->state();
    // The snapshot is withheld until the parental exclusions are known, so no list appears that
    // ignores them. The old rows go at once, but query_ stays, so a reload repeats the user's
    // search.
    data_ = state == EpgMappingSource::State::value && parentalKnown() ? services_.source->data() : nullptr;
    candidates_.clear();
    rows_.clear();
    searched_ = false;
    if (data_)
        search();
    emit changed();
}

void GuideChannelPickerModel::setQuery(const QString &text)
{
    if (text == query_)
        return;
    // Without a snapshot the text is only stored; follow() searches with it once data_ is set.
    query_ = text;
    search();
}

void GuideChannelPickerModel::search()
{
    if (!data_ || scope_.disposed())
        return;
    const ParentalFilter parental = services_.excluded ? services_.excluded->filter() : ParentalFilter{};
    std::set<qint64> excluded = parental.active ? parental.excluded : std::set<qint64>{};
    // The work runs on another thread, so it captures copies and not this. Its shared pointer
    // keeps the snapshot alive even if follow() replaces data_ meanwhile.
    std::function<PickerAnswer()> work = [data = data_, channel = channel_, query = query_, tv = tv_,
                                          excluded = std::move(excluded)] {
        // A text of spaces only counts as empty and gives suggestions; listLabel() makes the same
        // test, so heading and list agree.
        const bool suggestions = query.trimmed().isEmpty();
        const GuidePairSet leftOut = guideLinksOfChannelsIn(*data, excluded, channel.key.toString());
        PickerAnswer answer;
        answer.candidates = suggestions ? suggestGuideChannels(*data, channel, leftOut)
                                        : searchCandidates(*data, channel, query, leftOut);
        answer.rows = guidePickerRows(*data, channel.key.toString(), answer.candidates, suggestions, tv);
        return answer;
    };
    scope_.run(1, runOnPool(std::move(work)), [this](PickerAnswer answer) {
        // Both lists are replaced before the single changed signal, so a row number from QML finds
        // its own candidate.
        candidates_ = std::move(answer.candidates);
        rows_ = std::move(answer.rows);
        searched_ = true;
        ++searchesApplied_;
        emit changed();
    });
}

GuideChannelPickerModel::Body GuideChannelPickerModel::body() const
{
    if (!services_.source)
        return Body::Error;
    // Exclusions are checked before the source, so their failure shows Error even when the
    // snapshot has loaded. parentalKnown() is false only if the service exists, which makes the
    // dereference below valid.
    if (!parentalKnown())
        return services_.excluded->failed() ? Body::Error : Body::Loading;
    switch (services_.source->state()) {
    case EpgMappingSource::State::loading: return Body::Loading;
    case EpgMappingSource::State::error: return Body::Error;
    case EpgMappingSource::State::nothing: return Body::Nothing;
    case EpgMappingSource::State::value: return Body::Content;
    }
    return Body::Loading;
}

QString GuideChannelPickerModel::header() const
{
    // The name may run against the direction of the sentence, such as an Arabic name in a French
    // header. Isolating it keeps it from reordering the words around it.
    return guidePickerText(*l10n_, P::guideChannelFor, isolateFirstStrong(channelName_));
}

QString GuideChannelPickerModel::currentLink() const
{
    // No snapshot gives an empty text, as opposed to "no guide channel", which is claimed only
    // once the entries could be looked up.
    if (!data_)
        return {};
    const auto entry = data_->entries().constFind(channel_.key.toString());
    if (entry == data_->entries().cend())
        return guidePickerText(*l10n_, P::noGuideChannel);
    return guidePickerText(*l10n_, P::nowLinked,
                           isolateFirstStrong(data_->guideChannelLabel(entry->sourceId, entry->xmlId)));
}

QString GuideChannelPickerModel::listLabel() const
{
    return guidePickerText(*l10n_, query_.trimmed().isEmpty() ? P::suggestions : P::searchResults);
}

QVariantList GuideChannelPickerModel::rows() const
{
    QVariantList out;
    out.reserve(rows_.size());
    for (const GuidePickerRow &row : rows_)
        out << QVariant::fromValue(row);
    return out;
}

bool GuideChannelPickerModel::useAutomaticShown() const
{
    if (!data_)
        return false;
    const auto entry = data_->entries().constFind(channel_.key.toString());
    // Only a manual link can be undone; an automatic link or none hides the action.
    return entry != data_->entries().cend() && entry->manual;
}

QString GuideChannelPickerModel::searchPlaceholder() const { return guidePickerText(*l10n_, P::searchGuideChannels); }
QString GuideChannelPickerModel::nothingMatches() const { return guidePickerText(*l10n_, P::nothingMatches); }
QString GuideChannelPickerModel::noGuideTitle() const { return guidePickerText(*l10n_, P::noGuideLoaded); }
QString GuideChannelPickerModel::useAutomaticLabel() const { return guidePickerText(*l10n_, P::useAutomaticMatch); }
QString GuideChannelPickerModel::cancelLabel() const { return guidePickerText(*l10n_, P::cancel); }

void GuideChannelPickerModel::pick(int row)
{
    // The row number comes from QML and the list may have changed since: with 5 candidates, 0 to 4
    // are accepted, while -1 and 5 are ignored.
    if (!data_ || row < 0 || row >= candidates_.size())
        return;
    // The values are copied because a new search may replace candidates_ while the write is still
    // running.
    const EpgCandidate c = candidates_[row];
    const qint64 playlistId = data_->playlistId();
    const QString key = channel_.key.toString();
    save([playlistId, key, c](CatalogDatabase &db) -> QCoro::Task<void> {
        EpgDao dao(db);
        auto write = dao.setManualLink(playlistId, key, c.sourceId, c.xmlId);
        co_await write;
    });
}

void GuideChannelPickerModel::useAutomatic()
{
    if (!data_ || !useAutomaticShown())
        return;
    // Matched from the snapshot, before the transaction.
    std::vector<EpgMapEntry> entries = automaticEntriesFor(*data_, channel_);
    const qint64 playlistId = data_->playlistId();
    const QString key = channel_.key.toString();
    save([playlistId, key, entries](CatalogDatabase &db) -> QCoro::Task<void> {
        EpgDao dao(db);
        auto write = dao.resetToAutomatic(playlistId, key, entries);
        co_await write;
    });
}

void GuideChannelPickerModel::save(std::function<QCoro::Task<void>(CatalogDatabase &)> change)
{
    if (saving_ || scope_.disposed())
        return;
    // Set before the write starts, so a second pick or reset in the meantime is turned away above.
    saving_ = true;
    emit changed();
    // The lambda captures nothing, because its closure is gone after this statement while the
    // coroutine goes on. Its parameters live in the coroutine frame instead. The returned task is
    // dropped; a QCoro task starts at once and runs on without it.
    [](GuideChannelPickerModel *self, ScreenScope::Token alive, std::shared_ptr<CatalogDatabase> db,
       std::shared_ptr<SnackbarService> snackbar, QString failed,
       std::function<QCoro::Task<void>(CatalogDatabase &)> change) -> QCoro::Task<void> {
        auto saving = saveLinksFlow(std::move(db), std::move(change));
        const bool saved = co_await saving;
        // The model may have been destroyed during the write, so the token is asked before self is
        // touched. The write itself is not undone.
        if (!alive.alive())
            co_return;
        if (saved) {
            // saving_ stays true here, so no other change can start while the dialog closes.
            self->close(true);
            co_return;
        }
        self->saving_ = false;
        if (snackbar)
            snackbar->replace(failed);
        emit self->changed();
    }(this, scope_.token(), services_.db, services_.snackbar, guidePickerText(*l10n_, P::couldNotSave),
                                                                   std::move(change));
}

bool GuideChannelPickerModel::parentalKnown() const { return !services_.excluded || services_.excluded->hasValue(); }

void GuideChannelPickerModel::retry()
{
    // Exclusions are read again only if they failed, while the source is reloaded on each retry.
    // Results come back through the signals connected in the constructor.
    if (services_.excluded && services_.excluded->failed())
        services_.excluded->reread();
    if (services_.source)
        services_.source->reload();
}

void GuideChannelPickerModel::close(bool answer) { closed_->complete(answer); }

QCoro::Task<bool> GuideChannelPickerHost::show(GuideChannelPickerModel *model)
{
    return showAsCurrentUntilClosed(this, &current_, model);
}

const Provider<GuideChannelPickerHost> &guideChannelPickerHostProvider()
{
    static const Provider<GuideChannelPickerHost> p("guideChannelPickerHostProvider", [](ProviderRef &) {
        // deleteLater() puts the deletion off to the event loop, so the last owner can let go
        // while one of the host's signals is still being handled.
        return std::shared_ptr<GuideChannelPickerHost>(new GuideChannelPickerHost,
                                                       [](GuideChannelPickerHost *h) { h->deleteLater(); });
    });
    return p;
}

// Until QML has finished building the slot, host_ is null and current() gives null.
void GuideChannelPickerSlot::componentComplete() { attachRootSlot(this, guideChannelPickerHostProvider(), &host_); }

QCoro::Task<bool> showGuideChannelPicker(ProviderContainer &container, EpgMatchChannel channel, QString channelName,
                                         qint64 playlistId, const AppLocalizations &l10n)
{
    GuideChannelPickerModel::Services services;
    std::shared_ptr<GuideChannelPickerHost> host;
    bool tv = false;
    // The first failing read skips the rest. If it comes before the host is set, the answer is
    // false and no dialog opens; if only the form factor fails, the picker is shown with tv false.
    try {
        services.source = container.read(epgMappingDataProvider(playlistId));
        services.excluded = container.read(excludedCategoryIdsProvider(playlistId));
        services.db = container.read(catalogDatabaseProvider());
        services.snackbar = container.read(snackbarServiceProvider());
        host = container.read(guideChannelPickerHostProvider());
        tv = *container.read(formFactorProvider()) == FormFactor::tv;
    } catch (...) {
        logLine(QStringLiteral("guide: the picker has no services: %1").arg(failureText(std::current_exception())));
    }
    if (!host)
        co_return false;
    // This coroutine's frame owns the model, and the host gets a bare pointer. The model therefore
    // lives until the answer is in and is destroyed on return; l10n must last as long.
    auto model = std::make_unique<GuideChannelPickerModel>(std::move(services), std::move(channel),
                                                           std::move(channelName), tv, l10n);
    auto shown = host->show(model.get());
    const bool answer = co_await shown;
    co_return answer;
}

} // namespace torvel
