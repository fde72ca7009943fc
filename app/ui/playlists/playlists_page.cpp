/*
 * Gathers the playlists, the active id, the live section facts, the sync progress and the pending
 * notices, and turns them into one keyed list of rows. start() subscribes to these sources, and
 * their changes lead to rebuild(), which puts together the whole wanted list but reuses cards
 * whose inputs are unchanged. PlaylistCardsModel::setRows() compares that list with the shown one
 * by key and either edits it in place or resets it. activate() goes the other way, from a row to a
 * dismissed notice or a card action. Work that outlasts a call checks a scope token before it
 * touches the page.
 */
#include "ui/playlists/playlists_page.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/app_clock.h"
#include "frame/async/scope_follow.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "sources/all_playlists.h"
#include "sources/playlist_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/kit/ui_services.h"
#include "ui/playlists/playlist_actions.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/router_provider.h"

#include <QHash>
#include <QSet>

namespace torvel {

namespace {

// Every live section row: what each playlist's card says of its last sync.
std::map<qint64, LiveSectionFacts> readLiveSectionFacts(SqlConnection &c)
{
    std::map<qint64, LiveSectionFacts> out;
    for (const PlaylistSectionRow &row : c.select<PlaylistSectionRow>(
             QStringLiteral("SELECT * FROM playlist_sections WHERE section = ?"), {storedText(Section::live)})) {
        // A section row without a sync time still gives facts, only with lastSync unset. A
        // playlist with no row stays out of the map, so rebuild() leaves its `live` input unset.
        LiveSectionFacts facts{.currentGeneration = row.curGen};
        if (row.lastSync)
            facts.lastSync = utcFromStoredMicros(*row.lastSync);
        out[row.playlistId] = facts;
    }
    return out;
}

// The rows of `keys` in `from`, by key.
QHash<QString, int> rowsByKey(const std::vector<PlaylistCardView> &rows)
{
    // Keys are taken as unique: of two rows with one key only the later position would be kept,
    // and the passes in setRows() count on one row per key.
    QHash<QString, int> out;
    out.reserve(qsizetype(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        out.insert(rows[i].key, int(i));
    return out;
}

} // namespace

const Provider<PlaylistCardAction> &playlistCardActionProvider()
{
    // The default action has an empty `run`, which is what makes activate() fall back to
    // runCardAction().
    static const Provider<PlaylistCardAction> p("playlistCardAction",
                                                [](ProviderRef &) { return std::make_shared<PlaylistCardAction>(); });
    return p;
}

// --- the rows ---------------------------------------------------------------

PlaylistCardsModel::PlaylistCardsModel(std::function<void()> restart, QObject *parent)
    : WatchListModelBase(parent), restart_(std::move(restart))
{}

int PlaylistCardsModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant PlaylistCardsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count() || role != cardRole)
        return {};
    return QVariant::fromValue(rows_[size_t(index.row())]);
}

QHash<int, QByteArray> PlaylistCardsModel::roleNames() const { return {{cardRole, "card"}}; }

void PlaylistCardsModel::run(unsigned long long)
{
    // The generation is not needed here: the callback takes no argument, and setRows() calls
    // delivered() itself when rows arrive.
    if (restart_)
        restart_();
}

// After the order check this works in three passes: remove, insert, update. Shown A B C and next A
// X C: A and C are found at 0 and 2, so the order holds; B is removed at 1, X is inserted at 1,
// and A and C are then compared for changed content.
void PlaylistCardsModel::setRows(std::vector<PlaylistCardView> next)
{
    delivered();
    const int before = count();
    const QHash<QString, int> shownAt = rowsByKey(rows_);
    // Both maps are taken before the first edit. The later passes only ask whether a key is
    // present, because the stored positions go stale once a row is removed.
    const QHash<QString, int> nextAt = rowsByKey(next);
    // The rows both lists hold must keep their order; otherwise it is a new list.
    int lastShown = -1;
    for (const PlaylistCardView &row : next) {
        const auto it = shownAt.constFind(row.key);
        if (it == shownAt.cend())
            continue;
        // Shown A B and next B A: B sets lastShown to 1, then A is found at 0, so the list is
        // reset. The loop ends before the first edit, so a reset never starts from a half-changed
        // list.
        if (*it < lastShown) {
            resetTo(std::move(next));
            return;
        }
        lastShown = *it;
    }
    // Gone rows, from the end, a run at a time.
    for (int i = int(rows_.size()) - 1; i >= 0;) {
        if (nextAt.contains(rows_[size_t(i)].key)) {
            --i;
            continue;
        }
        int first = i;
        while (first > 0 && !nextAt.contains(rows_[size_t(first - 1)].key))
            --first;
        // beginRemoveRows() takes an inclusive last row, erase() an end one past it. With rows 2
        // and 3 gone, the call names 2 and 3 and the erased range is [2, 4).
        beginRemoveRows({}, first, i);
        rows_.erase(rows_.begin() + first, rows_.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }
    // New rows, from the start, a run at a time; the kept ones now line up.
    for (int j = 0; j < int(next.size());) {
        if (shownAt.contains(next[size_t(j)].key)) {
            ++j;
            continue;
        }
        int last = j;
        while (last + 1 < int(next.size()) && !shownAt.contains(next[size_t(last + 1)].key))
            ++last;
        // The rows before j already match `next` key for key, so j is the same place in both
        // lists. The run is copied rather than moved because the last pass still compares these
        // entries of `next`.
        beginInsertRows({}, j, last);
        rows_.insert(rows_.begin() + j, next.begin() + j, next.begin() + last + 1);
        endInsertRows();
        j = last + 1;
    }
    // The rows that only changed.
    for (size_t i = 0; i < next.size(); ++i) {
        if (rows_[i] == next[i])
            continue;
        rows_[i] = std::move(next[i]);
        emit dataChanged(index(int(i)), index(int(i)));
    }
    if (count() != before)
        emit countChanged();
    setStatus(rows_.empty() ? Empty : Ready);
}

void PlaylistCardsModel::resetTo(std::vector<PlaylistCardView> next)
{
    const int before = count();
    // The focused row's key has to be copied before the rows are replaced, as the old index says
    // nothing about the new list.
    const bool hadFocus = focusedRow_ >= 0 && focusedRow_ < before;
    const QString key = hadFocus ? rows_[size_t(focusedRow_)].key : QString();
    beginResetModel();
    rows_ = std::move(next);
    endResetModel();
    if (hadFocus) {
        int row = -1;
        for (size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].key == key) {
                row = int(i);
                break;
            }
        }
        // The row is -1 when the focused key is gone; the model then holds no focused row, and
        // focusRowMoved is not emitted.
        setFocusedRow(row);
        if (row >= 0)
            emit focusRowMoved(row);
    }
    if (count() != before)
        emit countChanged();
    setStatus(rows_.empty() ? Empty : Ready);
}

// --- the tab ----------------------------------------------------------------

PlaylistsPage::PlaylistsPage(QObject *parent)
    : ScreenPage(parent), cards_(new PlaylistCardsModel([this] { retry(); }, this))
{}

// Disposal starts here because disposing() is a virtual override: once this destructor has
// finished, a base class could no longer reach it.
PlaylistsPage::~PlaylistsPage() { dispose(); }

void PlaylistsPage::disposing()
{
    playlists_.release();
    for (auto &[id, follow] : follows_)
        dropFollow(follow);
}

void PlaylistsPage::start()
{
    // The router, clock, notice store and card action are read before the watches are set up,
    // since rebuild() and activate() work with them.
    ProviderContainer &container = *this->container();
    router_ = container.read(appRouterProvider());
    clock_ = container.read(appClockProvider());
    notices_ = container.read(syncNoticeStoreProvider());
    cardAction_ = container.read(playlistCardActionProvider());

    active_ = container.read(activePlaylistIdProvider());
    // Both signals matter: rebuild() marks a card active only when the id is known, so a change of
    // either can move the mark.
    scope().own(connect(active_.get(), &ActivePlaylistId::idChanged, this, &PlaylistsPage::rebuild));
    scope().own(connect(active_.get(), &ActivePlaylistId::knownChanged, this, &PlaylistsPage::rebuild));

    auto db = container.read(catalogDatabaseProvider());
    followInScope(db->watch<std::map<qint64, LiveSectionFacts>>(
                      TableSet{TableId::playlistSections}, [](SqlConnection &c) { return readLiveSectionFacts(c); }),
                  scope().token(), [this](const std::map<qint64, LiveSectionFacts> &live) {
                      // The map is replaced as a whole, so a playlist whose section row is gone
                      // loses its facts as well.
                      live_ = live;
                      rebuild();
                  });
    playlists_.watch(container, this, [this] { rebuild(); });
}

void PlaylistsPage::retry()
{
    if (!started() || disposed())
        return;
    playlists_.retry(*container(), this, [this] { rebuild(); });
}

// Brings follows_ in line with the listed playlists: entries of gone playlists are dropped
// together with their built cards, new playlists get an entry, and the others keep their
// connections untouched.
void PlaylistsPage::followListed(const QList<Playlist> &playlists)
{
    QSet<qint64> ids;
    for (const Playlist &p : playlists)
        ids.insert(p.id);
    for (auto it = follows_.begin(); it != follows_.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        dropFollow(it->second);
        built_.erase(it->first);
        it = follows_.erase(it);
    }
    for (const Playlist &p : playlists) {
        if (follows_.count(p.id))
            continue;
        // The entry exists before the feed is read. If that read throws, the playlist is still
        // followed for its notice, its card is built without progress or failure, and the read is
        // not repeated while the playlist stays listed.
        Follow &follow = follows_[p.id];
        try {
            follow.feed = container()->read(syncProgressProvider(p.id));
        } catch (const std::exception &e) {
            logLine(
                QStringLiteral("ui: no sync progress for playlist %1: %2").arg(p.id).arg(QString::fromUtf8(e.what())));
        }
        if (follow.feed)
            follow.progress = connect(follow.feed.get(), &SyncProgressFeed::published, this, &PlaylistsPage::rebuild);
        follow.notice = removedCategoriesNoticeOf(notices_, p.id);
        follow.noticeChanged =
            connect(follow.notice.get(), &RemovedCategoriesNoticeWatch::changed, this, &PlaylistsPage::rebuild);
    }
}

void PlaylistsPage::dropFollow(Follow &follow)
{
    // The feed is shared and can outlive this entry, so erasing the entry alone need not end the
    // connection. A playlist listed again would then cause two rebuilds for each published
    // progress.
    QObject::disconnect(follow.progress);
    QObject::disconnect(follow.noticeChanged);
}

void PlaylistsPage::rebuild()
{
    if (!started() || disposed())
        return;
    const QList<Playlist> &playlists = playlists_.playlists();
    View view = View::Loading;
    switch (playlists_.state()) {
    case AllPlaylists::State::loading: view = View::Loading; break;
    case AllPlaylists::State::failed: view = View::Failed; break;
    case AllPlaylists::State::ready: view = playlists.isEmpty() ? View::Empty : View::List; break;
    }

    // This has to come before the loop, which expects an entry in follows_ for each listed
    // playlist.
    followListed(playlists);
    // The list stays empty while there are no texts, so the model is then given no rows even if
    // playlists are listed.
    std::vector<PlaylistCardView> rows;
    if (texts()) {
        const AppLocalizations &l10n = texts()->localizations();
        const std::optional<qint64> activeId = active_ && active_->known() ? active_->value() : std::optional<qint64>();
        // The clock is read at most once per rebuild, and only if a card must be built, so cards
        // built in one pass share the same moment.
        std::optional<UtcMicros> now;
        rows.reserve(size_t(playlists.size()));
        for (const Playlist &p : playlists) {
            const Follow &follow = follows_[p.id];
            PlaylistCardInputs inputs{.playlist = p, .active = activeId && *activeId == p.id};
            if (follow.feed) {
                inputs.progress = follow.feed->latest();
                inputs.failure = follow.feed->lastFailure();
            }
            if (const auto it = live_.find(p.id); it != live_.end())
                inputs.live = it->second;
            // The notice goes in directly before its card; activate() relies on this when it moves
            // the focus on after a dismissal.
            if (follow.notice && follow.notice->value()) {
                const SyncNotice &n = *follow.notice->value();
                rows.push_back(playlistNoticeRowFor(p.id, n.names, n.sequence));
            }
            // A card whose inputs did not change keeps the moment it was built.
            Built &built = built_[p.id];
            // The language is compared by the address of its localizations object. The current
            // time is deliberately no part of the comparison, otherwise each progress tick would
            // rebuild all cards.
            if (!(built.language == &l10n && built.inputs == inputs)) {
                if (!now)
                    now = clock_ ? clock_->now() : UtcMicros{};
                built = Built{inputs, &l10n, playlistCardFor(inputs, *now, l10n)};
            }
            rows.push_back(built.view);
        }
    }
    // The rows are set before countChanged and viewChanged go out, so a handler that switches to
    // the list finds them in place.
    cards_->setRows(std::move(rows));
    if (removedFocus_)
        focusAfterRemoval();
    // This counts playlists, not rows: two playlists with one pending notice give 2 here and 3
    // rows in the model.
    const int count = int(playlists.size());
    if (count != count_) {
        count_ = count;
        emit countChanged();
    }
    if (view != view_) {
        view_ = view;
        emit viewChanged();
    }
}

int PlaylistsPage::count() const { return count_; }

QString PlaylistsPage::countText() const { return isolateLtr(formatThousands(count_)); }

PlaylistsTabLabels PlaylistsPage::labels() const
{
    if (!texts())
        return {};
    const AppLocalizations &l10n = texts()->localizations();
    return {catalogueText(l10n, PlaylistsText::tabTitle), catalogueText(l10n, PlaylistsText::tabSubtitle),
            catalogueText(l10n, PlaylistsText::tabAddPlaylist), catalogueText(l10n, PlaylistsText::tabEmptyTitle),
            catalogueText(l10n, PlaylistsText::tabEmptyMessage)};
}

void PlaylistsPage::addPlaylist()
{
    if (scope().disposed())
        return;
    if (auto router = router_.lock())
        router->pushLocation(QStringLiteral("/playlists/add"));
}

void PlaylistsPage::activate(int row)
{
    const auto &rows = cards_->rows();
    if (scope().disposed() || row < 0 || row >= int(rows.size()))
        return;
    // The card is copied because dismissing a notice can run rebuild() and replace the rows while
    // this method is still using it.
    const PlaylistCardView card = rows[size_t(row)];
    if (card.notice) {
        if (!notices_)
            return;
        notices_->dismiss(card.playlistId, card.noticeSequence);
        // The card below took the notice's row: the focus goes on to it.
        const auto &after = cards_->rows();
        // With a notice at row 2 and its card at row 3, the dismissal moves the card to row 2. If
        // a notice still stands there, no focus is requested.
        if (row < int(after.size()) && !after[size_t(row)].notice && after[size_t(row)].playlistId == card.playlistId)
            emit focusRowRequested(row);
        return;
    }
    // Checked after the notice branch, so notices can be dismissed while a card's action runs.
    if (actionRunning_)
        return;
    // The place among cards only, as focusAfterRemoval() needs it. For the rows notice, A, notice,
    // B, activating row 3 gives 1.
    int cardIndex = 0;
    for (int i = 0; i < row; ++i)
        cardIndex += rows[size_t(i)].notice ? 0 : 1;
    for (const Playlist &p : playlists_.playlists()) {
        if (p.id != card.playlistId)
            continue;
        if (cardAction_ && cardAction_->run)
            cardAction_->run(p, card.active);
        else if (started())
            runCardAction(p, card.active, cardIndex); // runs on by itself
        return;
    }
}

// The playlist is taken by value: the caller does not await this coroutine, and a reference into
// the watched list could dangle after the first suspension.
QCoro::Task<void> PlaylistsPage::runCardAction(Playlist playlist, bool isActive, int cardIndex)
{
    ProviderContainer &container = *this->container();
    const ScreenScope::Token token = scope().token();
    // The flow may call back after the page is gone. Each callback therefore holds its own copy of
    // the token and asks it before using `this`.
    PlaylistFlowScreen screen{.token = token,
                              .l10n = texts() ? &texts()->localizations() : nullptr,
                              .focusCard =
                                  [this, token](qint64 id) {
                                      if (token.alive())
                                          focusCard(id);
                                  },
                              .focusAfterRemoval =
                                  [this, token, cardIndex](qint64 id) {
                                      if (!token.alive())
                                          return;
                                      removedFocus_ = std::make_pair(id, cardIndex);
                                      focusAfterRemoval();
                                  }};
    actionRunning_ = true;
    try {
        auto flow = runPlaylistAction(container, std::move(playlist), isActive, std::move(screen));
        co_await flow;
    } catch (...) {
        // A failure ends here, so the flag below is still cleared and cards can be activated
        // again.
        logLine(QStringLiteral("ui: playlist action ended with a failure: ") + failureText(std::current_exception()));
    }
    // After the wait the page may no longer exist, so the member is written only while the token
    // is alive.
    if (token.alive())
        actionRunning_ = false;
}

void PlaylistsPage::focusCard(qint64 playlistId)
{
    const auto &rows = cards_->rows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].notice && rows[i].playlistId == playlistId) {
            emit focusRowRequested(int(i));
            return;
        }
}

// Needs removedFocus_ to be set. It is called when the flow reports the removal and again from
// each rebuild until the card has left the rows, so either may come first.
void PlaylistsPage::focusAfterRemoval()
{
    const auto &rows = cards_->rows();
    // The pair is copied out, since the optional is reset below while `place` is still needed.
    const auto [removed, place] = *removedFocus_;
    std::vector<int> cardRows;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].notice)
            continue;
        if (rows[i].playlistId == removed)
            return; // not gone yet: the next rebuild looks again
        cardRows.push_back(int(i));
    }
    removedFocus_.reset();
    if (cardRows.empty())
        return;
    // With A B C and C removed, the place is 2 but two cards are left, so index 1 is taken and B
    // gets the focus. cardRows turns that into a row number that counts notices too.
    emit focusRowRequested(cardRows[size_t(std::min<int>(place, int(cardRows.size()) - 1))]);
}

bool PlaylistsPage::headerSideBySide(qreal width) { return width >= kPlaylistsHeaderSideBySideWidth; }

int PlaylistsPage::lineLayout(bool syncing, bool hasPercent, qreal width)
{
    switch (syncLineLayoutFor(syncing, hasPercent, width)) {
    case SyncLineLayout::plain: return PlainLine;
    case SyncLineLayout::wide: return WideLine;
    case SyncLineLayout::stacked: return StackedLine;
    }
    return PlainLine;
}

} // namespace torvel
