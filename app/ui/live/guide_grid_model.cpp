/*
 * Serves channels and a time window as grid rows for QML and reads programmes just for the rows
 * near the view. Channels arrive as a whole list or as pages; when their keys change, both ways
 * end in startNewList(), which drops the cache and raises generation_. Changes of the window, the
 * scroll or the list call scheduleVisibleLoad(), which gathers them into one loadVisibleRows()
 * after the frame; loadRows() then fills the cache and redraws the rows it filled. layout() has to
 * run first, since keys, paging and day jumps do nothing until it has set the span.
 */
#include "ui/live/guide_grid_model.h"

#include "data/channel_pages.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "frame/app_clock.h"
#include "frame/l10n/l10n.h"
#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_providers.h"
#include "frame/settings/settings_store.h"
#include "guide/programme_reads.h"
#include "guide/replay_session.h"
#include "ui/focus/large_list_compare.h"
#include "ui/kit/ui_services.h"
#include "ui/live/guide_texts.h"
#include "ui/live/live_player_hooks.h"
#include "ui/live/minute_clock.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace torvel {

namespace {

using namespace std::chrono_literals;

// Rows read beyond those in view on each side.
constexpr int kGuideRowsAround = 6;

QDateTime guideGridDateTime(UtcTime t) { return QDateTime::fromMSecsSinceEpoch(floorMillisSinceEpoch(t), Qt::UTC); }

} // namespace

// ---- reader -------------------------------------------------------------------

GuideGridReader::GuideGridReader(std::shared_ptr<CatalogDatabase> db, std::shared_ptr<SettingsStore> settings)
    : db_(std::move(db)), settings_(std::move(settings))
{}

QCoro::Task<QHash<QString, QList<Programme>>> GuideGridReader::programmesInWindow(qint64 playlistId, QStringList keys,
                                                                                  GuideWindow window)
{
    if (keys.isEmpty())
        co_return QHash<QString, QList<Programme>>{};
    // The dao is a local of the coroutine and therefore lives in its frame until the awaited read
    // has finished with it.
    EpgDao dao(*db_);
    auto read = dao.programmesForChannels(playlistId, std::move(keys), window.start,
                                          settings_->read(settings::epgOverrideAll), window.end);
    QHash<QString, QList<Programme>> result = co_await read;
    co_return result;
}

const Provider<GuideGridReader> &guideGridReaderProvider()
{
    static const Provider<GuideGridReader> p("guideGridReaderProvider", [](ProviderRef &ref) {
        return std::make_shared<GuideGridReader>(ref.read(catalogDatabaseProvider()),
                                                 ref.read(settingsStoreProvider()));
    });
    return p;
}

// The owner is held weakly: a callback handed to afterFrame once the owner is gone is dropped
// instead of being queued on a dead object.
GuideGridServices guideGridServicesFor(ProviderContainer &container, QObject *owner)
{
    const std::shared_ptr<AppClockSource> clock = container.read(appClockProvider());
    QPointer<QObject> guard(owner);
    return {.reader = container.read(guideGridReaderProvider()),
            .now = [clock] { return clock->now(); },
            .minute = container.read(minuteClockProvider()),
            .afterFrame =
                [guard](std::function<void()> call) {
                    if (guard)
                        afterOwnerFrame(guard, std::move(call), Qt::QueuedConnection);
                },
            .zone = QTimeZone::systemTimeZone()};
}

// ---- model --------------------------------------------------------------------

GuideGridModel::GuideGridModel(GuideGridServices services, GuideGridActions actions, QObject *parent)
    : QAbstractListModel(parent), services_(std::move(services)), actions_(std::move(actions))
{
    // Stands in until the first layout() replaces the whole geometry.
    geometry_.rowHeight = 56;
    now_ = services_.now ? services_.now() : systemUtcNow();
    if (services_.minute)
        minute_ = services_.minute->listen([this](UtcTime t) { setNow(t); });
}

// The minute listener captures this, so it is let go first. Disposing the scope then turns its
// tokens dead, and a coroutine or queued load that resumes later returns before it touches a
// member.
GuideGridModel::~GuideGridModel()
{
    minute_.reset();
    scope_.dispose();
}

namespace {

// True just for the same keys in the same order; names, numbers and logos are not compared. It
// works on its arguments alone, which lets it run off the model's thread.
bool guideSameChannelKeys(const QList<Channel> &shown, const QList<Channel> &next)
{
    if (shown.size() != next.size())
        return false;
    for (qsizetype i = 0; i < next.size(); ++i) {
        if (!(shown.at(i)->key == next.at(i)->key))
            return false;
    }
    return true;
}

} // namespace

// Each call takes a new ticket, which outdates any comparison still under way. For another
// playlist, or after pages, there is no shown list worth comparing and the rows are reset at once.
// Otherwise the keys are compared first, so that a list with unchanged keys keeps its rows, cached
// programmes and focus.
void GuideGridModel::setChannels(qint64 playlistId, QList<Channel> channels)
{
    const unsigned long long ticket = ++listTicket_;
    if (playlistId != playlistId_ || pages_) {
        applyChannels(playlistId, std::move(channels), false);
        return;
    }
    compareChannels(ticket, playlistId, std::move(channels));
}

QCoro::Task<void> GuideGridModel::compareChannels(unsigned long long ticket, qint64 playlistId, QList<Channel> channels)
{
    const ScreenScope::Token alive = scope_.token();
    // Shared copies: the comparison may run on the pool while the shown list
    // stays in use here.
    const QList<Channel> shown = channels_;
    const QList<Channel> next = channels;
    std::function<bool()> work = [shown, next] { return guideSameChannelKeys(shown, next); };
    ++pendingLists_;
    auto compared = compareWhenLarge(size_t(shown.size()), size_t(next.size()), std::move(work));
    const bool sameKeys = co_await compared;
    // The model may have been destroyed during the await, so this check comes before any member is
    // used, even the counter.
    if (!alive.alive())
        co_return;
    --pendingLists_;
    // Lists A and B with tickets 1 and 2: when A's comparison ends late it finds 2 and is dropped.
    // A ticket that is still the latest also means no other list was applied meanwhile, so
    // sameKeys still holds for the list on show.
    if (ticket != listTicket_)
        co_return;
    applyChannels(playlistId, std::move(channels), sameKeys);
}

void GuideGridModel::applyChannels(qint64 playlistId, QList<Channel> channels, bool sameKeys)
{
    if (sameKeys) {
        // With the same keys in the same order, rowOfKey_ and the cache, which goes by key, stay
        // right. Hence no reset and no new load.
        channels_ = std::move(channels);
        // Names, numbers and logos may have changed as well as the cells.
        if (!channels_.isEmpty())
            emit dataChanged(index(0), index(int(channels_.size()) - 1));
        return;
    }
    beginResetModel();
    pages_.reset();
    playlistId_ = playlistId;
    channels_ = std::move(channels);
    rowOfKey_.clear();
    for (qsizetype i = 0; i < channels_.size(); ++i)
        rowOfKey_.insert(channels_.at(i)->key.text(), int(i));
    startNewList();
}

// Closes the reset that the caller must have opened with beginResetModel(). The raised generation_
// makes reads still running for the old rows throw their result away.
void GuideGridModel::startNewList()
{
    ++generation_;
    cache_.clear();
    requested_.clear();
    cacheWindow_.reset();
    // The page count is copied inside the reset and rowCount() answers from the copy, so views
    // never see the number of rows change outside a reset.
    pagedRows_ = pages_ ? pages_->count() : 0;
    endResetModel();
    // The focus stays in the list; an empty one takes it back to row 0.
    const int n = channelCount();
    // Comes after endResetModel() because setFocus() emits dataChanged, which must not happen
    // during a reset. With the focus on row 7 and 5 rows left it lands on row 4 and keeps its
    // index and anchor.
    if (focus_ && focus_->row >= n)
        setFocus(n == 0 ? GuideFocus{0, 0, focus_->anchor} : GuideFocus{n - 1, focus_->index, focus_->anchor});
    scheduleVisibleLoad();
}

void GuideGridModel::setChannelPages(qint64 playlistId, std::unique_ptr<ChannelPages> pages)
{
    // A list still compared is never applied after these pages.
    ++listTicket_;
    beginResetModel();
    playlistId_ = playlistId;
    channels_.clear();
    rowOfKey_.clear();
    // Destroys the earlier pages and with them their signal connections, so an old source can no
    // longer reach this model.
    pages_ = std::move(pages);
    if (pages_) {
        connect(pages_.get(), &ChannelPages::replaced, this, &GuideGridModel::pagesReplaced);
        connect(pages_.get(), &ChannelPages::rowsRead, this, &GuideGridModel::pagesRead);
    }
    startNewList();
    // Started last: pagesReplaced() may open a reset of its own, which must not nest in the one
    // above.
    if (pages_)
        pages_->start();
}

// Replaced pages with the same keys keep the programmes already cached; any other change is a new
// list. The load is scheduled in both cases, as it also tells the pages which rows are wanted.
void GuideGridModel::pagesReplaced(bool sameKeys)
{
    if (sameKeys) {
        // Names, numbers and logos may have changed as well as the cells.
        if (const int n = channelCount(); n > 0)
            emit dataChanged(index(0), index(n - 1));
        scheduleVisibleLoad();
        return;
    }
    beginResetModel();
    startNewList();
}

// The rows just read now have keys, so the load scheduled here can ask for their programmes;
// loadVisibleRows() had to pass over them while they were blank.
void GuideGridModel::pagesRead(int first, int last)
{
    // Every role: the rows drew blank until now, or their values changed.
    if (const int n = channelCount(); n > 0 && first <= last)
        emit dataChanged(index(std::clamp(first, 0, n - 1)), index(std::clamp(last, 0, n - 1)));
    scheduleVisibleLoad();
}

int GuideGridModel::channelCount() const { return pages_ ? pagedRows_ : int(channels_.size()); }

// Null for a row past the end or one whose page is not read yet, so callers must check. The
// pointer leads into the held channels and must not be kept across a change of list or pages.
const Channel *GuideGridModel::channelAt(int row) const
{
    if (pages_)
        return row < pagedRows_ ? pages_->at(row) : nullptr;
    return row >= 0 && row < channels_.size() ? &channels_.at(row) : nullptr;
}

int GuideGridModel::rowOfKey(const QString &key) const
{
    return pages_ ? pages_->rowOfHeld(key) : rowOfKey_.value(key, -1);
}

void GuideGridModel::setClock24h(bool on)
{
    if (clock24h_ == on)
        return;
    clock24h_ = on;
    emit timeChanged();
    allRowsChanged();
}

int GuideGridModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : channelCount(); }

QHash<int, QByteArray> GuideGridModel::roleNames() const
{
    return {{KeyRole, "channelKey"},
            {NameRole, "name"},
            {NumberRole, "number"},
            {LogoRole, "logo"},
            {PlaylistIdRole, "playlistId"},
            {CellsRole, "cells"},
            {FocusedIndexRole, "focusedIndex"}};
}

QVariant GuideGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= channelCount())
        return {};
    const Channel *held = channelAt(index.row());
    if (!held) {
        // A row whose page is not read yet draws blank.
        switch (role) {
        case PlaylistIdRole: return int(playlistId_);
        case CellsRole: return QVariantList();
        case FocusedIndexRole: return -1;
        default: return QString();
        }
    }
    const Channel &c = *held;
    switch (role) {
    case KeyRole: return c->key.text();
    case NameRole: return c->name;
    case NumberRole: return c->number ? isolateLtr(formatThousands(*c->number)) : QString();
    case LogoRole: return c->logo.value_or(QString());
    case PlaylistIdRole: return int(c->playlistId);
    case CellsRole: return cellsOf(index.row());
    // Gives -1 for each row but the focused one, and there too while the grid lacks the focus. The
    // index is clamped because a row can have fewer cells than before: index 5 in a row of 3 cells
    // gives 2.
    case FocusedIndexRole: {
        if (!gridFocused_ || !focus_ || !window_ || focus_->row != index.row())
            return -1;
        const qsizetype count = cellsForRow(index.row(), *window_).size();
        return count > 0 ? std::clamp(focus_->index, 0, int(count) - 1) : -1;
    }
    default: return {};
    }
}

// The cache holds programmes for cacheWindow_ alone. A move may ask for a window that is not read
// yet, or a row may have no channel; both get cells made from no programmes. Focus moves thus work
// at once, and loadRows() places the focus again when the real cells arrive.
QList<GuideCell> GuideGridModel::cellsForRow(int row, const GuideWindow &window) const
{
    const Channel *c = channelAt(row);
    if (!c || !cacheWindow_ || window != *cacheWindow_)
        return guideCellsOf({}, window);
    return guideCellsOf(cache_.value((*c)->key.text()), window);
}

QString GuideGridModel::focusTrace() const
{
    if (!gridFocused_ || !focus_ || !window_)
        return {};
    const QList<GuideCell> cells = cellsForRow(focus_->row, *window_);
    if (cells.isEmpty())
        return {};
    const GuideCell &cell = cells.at(std::clamp(focus_->index, 0, int(cells.size()) - 1));
    return QStringLiteral("guide-cell %1 %2 %3")
        .arg(focus_->row)
        .arg(guideTimeText(cell.start), cell.programme ? QStringLiteral("programme") : QStringLiteral("empty"));
}

QVariantList GuideGridModel::cellsOf(int row) const
{
    QVariantList out;
    const Channel *held = channelAt(row);
    if (!window_ || !held)
        return out;
    const Channel &channel = *held;
    const QList<GuideCell> cells = cellsForRow(row, *window_);
    const double scale = guideScaleFor(geometry_.timelineWidth, *window_);
    const QString language = texts_ ? texts_->localeName() : QStringLiteral("en");
    const QString noInformation =
        texts_ ? guideText(texts_->localizations(), GuideText::noInformation) : QStringLiteral("No information");
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const GuideCell &cell = cells[i];
        QVariantMap m;
        QString title;
        bool onAir = false;
        bool replayable = false;
        bool faded = false;
        double progress = 0;
        QString times;
        if (cell.programme) {
            const Programme &p = *cell.programme;
            title = p->title.trimmed();
            const ProgrammeTiming timing = programmeTimingAt(p, now_);
            onAir = timing == ProgrammeTiming::onAir;
            // Only a past programme can be replayable or faded, and it is exactly one of the two;
            // programmes on air or still to come are neither.
            if (timing == ProgrammeTiming::past) {
                replayable = !replayIssueOf(channel, p, now_).has_value();
                faded = !replayable;
            }
            progress = onAir ? programmeProgress(p, now_) : 0;
            times = formatTimeRange(guideGridDateTime(p->startUtc), guideGridDateTime(p->stopUtc), clock24h_, language,
                                    services_.zone);
        }
        const double fromStart = guideOffsetOf(cell.start, *window_, scale);
        // The division turns the cell's length into minutes: 30 minutes at a scale of 4 are 120
        // wide. The tile below is 4 narrower, 116 here, which leaves a gap to the next one, and it
        // never goes below 0 for very short cells.
        const double width = std::max(0.0, double((cell.end - cell.start).count()) / 60'000'000.0 * scale);
        const double tileWidth = std::max(0.0, width - 4);
        m.insert(QStringLiteral("index"), int(i));
        m.insert(QStringLiteral("title"), title.isEmpty() ? noInformation : title);
        // True for a programme with a blank title as well as for a gap; hasProgramme tells the two
        // apart.
        m.insert(QStringLiteral("noInfo"), title.isEmpty());
        m.insert(QStringLiteral("hasProgramme"), cell.programme.has_value());
        m.insert(QStringLiteral("times"), times);
        m.insert(QStringLiteral("onAir"), onAir);
        m.insert(QStringLiteral("replayable"), replayable);
        m.insert(QStringLiteral("faded"), faded);
        m.insert(QStringLiteral("progress"), progress);
        m.insert(QStringLiteral("x"), guideVisualX(fromStart, tileWidth, geometry_.timelineWidth, mirrored_));
        m.insert(QStringLiteral("width"), tileWidth);
        out.append(m);
    }
    return out;
}

L10nTexts *GuideGridModel::texts() const { return texts_; }

void GuideGridModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    emit textsChanged();
    emit timeChanged();
    allRowsChanged();
}

// Tiles, ruler ticks and the now line all get their x through mirrored_, so all of them have to be
// placed again.
void GuideGridModel::setMirrored(bool on)
{
    if (mirrored_ == on)
        return;
    mirrored_ = on;
    emit layoutChanged();
    emit timeChanged();
    allRowsChanged();
}

// Only the focused row's index depends on this, so one row is refreshed. focus_ itself is kept,
// and the same cell is marked again when the grid regains the focus.
void GuideGridModel::setGridFocused(bool on)
{
    if (gridFocused_ == on)
        return;
    gridFocused_ = on;
    emit focusChanged();
    if (focus_)
        rowsChanged(focus_->row, focus_->row, true);
}

QVariantList GuideGridModel::ticks() const
{
    QVariantList out;
    if (!window_)
        return out;
    const double scale = guideScaleFor(geometry_.timelineWidth, *window_);
    const QString language = texts_ ? texts_->localeName() : QStringLiteral("en");
    for (UtcTime tick : guideRulerTicks(*window_, services_.zone)) {
        const QDateTime local = guideGridDateTime(tick).toTimeZone(services_.zone);
        out.append(QVariant::fromValue(GuideRulerTick{
            .x = guideVisualX(guideOffsetOf(tick, *window_, scale), 0, geometry_.timelineWidth, mirrored_),
            .label = isolateLtr(formatTimeOfDay(local, clock24h_, language))}));
    }
    return out;
}

bool GuideGridModel::nowShown() const { return window_ && window_->contains(now_); }

// Can lie outside the timeline when the window is on another day; nowShown() says whether the line
// belongs in view.
qreal GuideGridModel::nowX() const
{
    if (!window_)
        return 0;
    const double scale = guideScaleFor(geometry_.timelineWidth, *window_);
    return guideVisualX(guideOffsetOf(now_, *window_, scale), 0, geometry_.timelineWidth, mirrored_);
}

QString GuideGridModel::earlierLabel() const
{
    return texts_ ? guideText(texts_->localizations(), GuideText::earlier) : QString();
}

QString GuideGridModel::laterLabel() const
{
    return texts_ ? guideText(texts_->localizations(), GuideText::later) : QString();
}

// Asks the clock instead of using now_, which may lag behind it by the time since the last tick.
GuideWindow GuideGridModel::range() const { return guideRange(services_.now ? services_.now() : now_, services_.zone); }

// The callback captures this and is meant for use within one move; it must not outlive the model.
GuideRowCells GuideGridModel::rowCells() const
{
    return [this](int row, const GuideWindow &window) { return cellsForRow(row, window); };
}

// A new size changes the window only when it changes the span. The window then keeps its start and
// gets a new end: 18:00 to 21:00 with a span of 120 minutes becomes 18:00 to 20:00, which is then
// clamped to the allowed range. With the same span the user stays at the same time and things are
// merely redrawn.
void GuideGridModel::layout(qreal width, qreal height, bool narrow, qreal textFactor)
{
    const GuideGeometry geometry = guideGeometryFor(width, height, narrow, textFactor);
    const bool moved = !(geometry == geometry_) || narrow != narrow_;
    geometry_ = geometry;
    narrow_ = narrow;
    const std::chrono::minutes span = guideSpanFor(geometry.timelineWidth, geometry.pixelsPerMinute);
    if (moved)
        emit layoutChanged();
    if (span_ && *span_ == span && window_) {
        if (moved) {
            emit timeChanged();
            allRowsChanged();
            // Needed although the window stands still, since a taller view or lower rows bring
            // more rows into reach.
            scheduleVisibleLoad();
        }
        return;
    }
    span_ = span;
    const UtcTime now = services_.now ? services_.now() : now_;
    now_ = now;
    const GuideWindow range = guideRange(now, services_.zone);
    if (!window_)
        window_ = initialGuideWindow(0, now, range, span, services_.zone);
    else
        window_ = clampWindow({window_->start, window_->start + span}, range);
    // The first focus sits on row 0 with the present time as its anchor; index 0 holds until
    // programmes arrive and loadRows() works it out from the real cells.
    if (!focus_)
        focus_ = GuideFocus{0, 0, now};
    emit timeChanged();
    emit focusChanged();
    allRowsChanged();
    scheduleVisibleLoad();
}

void GuideGridModel::setScroll(qreal offset, qreal maxOffset)
{
    scrollOffset_ = offset;
    maxScroll_ = maxOffset;
    scheduleVisibleLoad();
}

void GuideGridModel::setFocus(std::optional<GuideFocus> focus)
{
    if (focus == focus_)
        return;
    const std::optional<GuideFocus> old = focus_;
    focus_ = focus;
    if (old)
        rowsChanged(old->row, old->row, true);
    // Within one row the signal for the old row already covers the new index, so it is not sent
    // twice.
    if (focus_ && (!old || old->row != focus_->row))
        rowsChanged(focus_->row, focus_->row, true);
    emit focusChanged();
}

void GuideGridModel::applyMove(const GuideMove &move)
{
    if (move.windowMoved) {
        // Window and focus are both set before the first signal, so no listener sees the new
        // window with a focus from the old one.
        window_ = move.state.window;
        focus_ = move.state.focus;
        emit timeChanged();
        emit focusChanged();
        allRowsChanged();
        scheduleVisibleLoad();
    } else {
        setFocus(move.state.focus);
    }
    if (move.scrollOffset) {
        // Stored before the view has scrolled, so that a further key press reckons from the target
        // and not from the position being left.
        scrollOffset_ = *move.scrollOffset;
        emit scrollRequested(*move.scrollOffset);
    }
}

bool GuideGridModel::handleKey(int key, bool /*autoRepeat: a held arrow moves as each press does*/)
{
    if (!window_ || !focus_ || channelCount() == 0 || !span_)
        return false;
    const GuideState state{*window_, *focus_};
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const GuideMove move = moveFocusRow(state, key == Qt::Key_Down ? 1 : -1, channelCount(), rowCells(),
                                            {.offset = scrollOffset_,
                                             .rowHeight = geometry_.rowHeight,
                                             .viewport = geometry_.viewportHeight,
                                             .maxOffset = maxScroll_});
        if (move.handled)
            applyMove(move);
        return move.handled;
    }
    case Qt::Key_Left:
    case Qt::Key_Right: {
        // In a mirrored layout earlier times lie to the right. Left then compares true with true,
        // which gives false, and the focus moves later.
        const bool earlier = (key == Qt::Key_Left) != mirrored_;
        const GuideWindow r = range();
        applyMove(earlier ? moveFocusEarlier(state, r, *span_, rowCells())
                          : moveFocusLater(state, r, *span_, rowCells()));
        // Left and Right count as handled even when the focus cannot go further, unlike Up and
        // Down, where an unhandled move is reported to the caller.
        return true;
    }
    default: return false;
    }
}

void GuideGridModel::page(int direction)
{
    if (!window_ || !focus_ || !span_)
        return;
    // Only the sign counts: -3 pages back once, and 0 pages forward like 1.
    applyMove(pageGuideWindow({*window_, *focus_}, direction < 0 ? -1 : 1, range(), *span_, rowCells()));
}

void GuideGridModel::jumpToDay(int dayOffset)
{
    if (!span_)
        return;
    const UtcTime now = services_.now ? services_.now() : now_;
    now_ = now;
    // The offset is held within -1..7, so 9 jumps to day 7. focus_ may still be unset here, as the
    // jump returns a complete state of window and focus.
    const GuideState state = jumpToGuideDay(focus_, std::clamp(dayOffset, -1, 7), now, guideRange(now, services_.zone),
                                            *span_, rowCells(), services_.zone);
    window_ = state.window;
    focus_ = state.focus;
    emit timeChanged();
    emit focusChanged();
    allRowsChanged();
    scheduleVisibleLoad();
}

std::optional<GuideCell> GuideGridModel::focusedCell() const
{
    if (!focus_ || !window_ || focus_->row < 0 || focus_->row >= channelCount())
        return std::nullopt;
    const QList<GuideCell> cells = cellsForRow(focus_->row, *window_);
    if (cells.isEmpty())
        return std::nullopt;
    return cells[std::clamp(focus_->index, 0, int(cells.size()) - 1)];
}

// Refuses a row or index out of range instead of clamping it, so a tap on a cell that has since
// gone does not act on its neighbour. The cell's start becomes the new anchor.
bool GuideGridModel::focusCell(int row, int index)
{
    if (!window_ || row < 0 || row >= channelCount())
        return false;
    const QList<GuideCell> cells = cellsForRow(row, *window_);
    if (index < 0 || index >= cells.size())
        return false;
    setFocus(GuideFocus{row, index, cells[index].start});
    return true;
}

void GuideGridModel::activateFocused()
{
    const std::optional<GuideCell> cell = focusedCell();
    // channelAt() is asked only when there is a cell, and a cell implies that focus_ is set.
    // Nothing happens for a row whose page is not read or when no action was given.
    if (const Channel *c = cell ? channelAt(focus_->row) : nullptr; c && actions_.activate)
        actions_.activate(*c, *cell);
}

void GuideGridModel::holdFocused()
{
    const std::optional<GuideCell> cell = focusedCell();
    if (const Channel *c = cell ? channelAt(focus_->row) : nullptr; c && actions_.hold)
        actions_.hold(*c, cell->start);
}

// The focus moves first, so that a tap takes the same path as activating the focused cell.
void GuideGridModel::tapCell(int row, int index)
{
    if (focusCell(row, index))
        activateFocused();
}

void GuideGridModel::holdCell(int row, int index)
{
    if (focusCell(row, index))
        holdFocused();
}

void GuideGridModel::openChannel(int row)
{
    const Channel *c = channelAt(row);
    if (!window_ || !c || !actions_.openChannel)
        return;
    // Passes the middle of the window as the time: for 18:00 to 21:00 that is 19:30.
    actions_.openChannel(*c, window_->start + window_->length() / 2);
}

// Changes the row alone; index and anchor stay, so the focus keeps its place in time.
void GuideGridModel::resetToTop()
{
    if (focus_)
        setFocus(GuideFocus{0, focus_->index, focus_->anchor});
    scrollOffset_ = 0;
    emit scrollRequested(0);
}

// Many calls before the next frame lead to one load, since loadScheduled_ turns the later ones
// away. The flag is cleared before the load runs, so that a change made during it can schedule
// another.
void GuideGridModel::scheduleVisibleLoad()
{
    if (loadScheduled_ || scope_.disposed())
        return;
    loadScheduled_ = true;
    auto run = [this, alive = scope_.token()] {
        if (!alive.alive())
            return;
        loadScheduled_ = false;
        loadVisibleRows();
    };
    if (services_.afterFrame)
        services_.afterFrame(run);
    else
        QMetaObject::invokeMethod(this, run, Qt::QueuedConnection);
}

void GuideGridModel::loadVisibleRows()
{
    if (channelCount() == 0 || !window_ || playlistId_ <= 0 || geometry_.viewportHeight <= 0 || !services_.reader)
        return;
    // Cached programmes belong to one window. Once it has moved, the cache and the marks of what
    // was requested go together, or the new window would never be read for those keys.
    if (cacheWindow_ != window_) {
        cache_.clear();
        requested_.clear();
        cacheWindow_ = window_;
    }
    const double h = std::max(1.0, geometry_.rowHeight);
    const int n = channelCount();
    // With rows 56 high, an offset of 280 and a view of 560, rows 5 to 14 are visible; with 6 more
    // on each side, held within the list, rows 0 to 20 are read if there are that many.
    const int firstVisible = int(std::floor(std::max(0.0, scrollOffset_) / h));
    const int lastVisible =
        std::max(int(std::ceil((std::max(0.0, scrollOffset_) + geometry_.viewportHeight) / h)) - 1, firstVisible);
    const int from = std::max(firstVisible - kGuideRowsAround, 0);
    const int to = std::min(n - 1, lastVisible + kGuideRowsAround);
    // Wanted before the keys are gathered. Rows whose page is still missing are skipped below and
    // get their turn when pagesRead() schedules the next load.
    if (pages_)
        pages_->want(from, to);
    QStringList keys;
    for (int row = from; row <= to; ++row) {
        const Channel *c = channelAt(row);
        if (!c)
            continue;
        const QString key = (*c)->key.text();
        if (!requested_.contains(key))
            keys.append(key);
    }
    if (keys.isEmpty())
        return;
    // requested_ holds keys being read and keys already filled. They are marked before loadRows()
    // starts, because a QCoro task runs at once and a read that fails right away must find its
    // marks to remove them.
    for (const QString &key : keys)
        requested_.insert(key);
    auto task = loadRows(keys, generation_, *cacheWindow_);
    Q_UNUSED(task);
}

QCoro::Task<void> GuideGridModel::loadRows(QStringList keys, int generation, GuideWindow window)
{
    const ScreenScope::Token alive = scope_.token();
    // This copy keeps the reader, and the database it holds, alive during the read even if the
    // model is destroyed.
    const std::shared_ptr<GuideGridReader> reader = services_.reader;
    const qint64 playlistId = playlistId_;
    QHash<QString, QList<Programme>> result;
    bool failed = false;
    try {
        auto read = reader->programmesInWindow(playlistId, keys, window);
        result = co_await read;
    } catch (const std::exception &e) {
        failed = true;
        logLine(QStringLiteral("guide: the grid's programmes could not be read: %1").arg(QString::fromUtf8(e.what())));
    } catch (...) {
        failed = true;
        logLine(QStringLiteral("guide: the grid's programmes could not be read"));
    }
    // A result counts only for the same list and window it was read for. Stale failures leave here
    // too, so they cannot remove marks that a newer read has set for the same keys.
    if (!alive.alive() || generation != generation_ || cacheWindow_ != window)
        co_return;
    if (failed) {
        // Forgets the keys so that the next scheduled load asks for them again; nothing is retried
        // by itself.
        for (const QString &key : keys)
            requested_.remove(key);
        co_return;
    }
    QList<int> rows;
    for (const QString &key : keys) {
        // A key without a result is stored with an empty list and stays marked, so a channel
        // without programmes is not read again for this window.
        cache_.insert(key, result.value(key));
        if (const int row = rowOfKey(key); row >= 0)
            rows.append(row);
    }
    if (focus_ && window_) {
        const GuideFocus focus = reanchorGuideFocus(*focus_, *window_, rowCells());
        if (focus != *focus_) {
            // Set directly and not through setFocus(), because focusChanged is sent once at the
            // end in any case: the focused cell may have gained a programme while its index stayed
            // the same.
            focus_ = focus;
            rowsChanged(focus.row, focus.row, true);
        }
    }
    // Only the rows filled are drawn again.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Joins neighbouring rows into one signal: 3, 4, 5 and 9 give 3 to 5 and then 9. This relies
    // on the sorting and the removal of duplicates above, as a repeated row would break a run.
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
            ++j;
        rowsChanged(rows[i], rows[j]);
        i = j + 1;
    }
    emit focusChanged();
}

void GuideGridModel::rowsChanged(int first, int last, bool focusOnly)
{
    const int n = channelCount();
    if (n == 0 || first > last)
        return;
    // The old focus row can lie past the end of a list that has just shrunk, and clamping keeps
    // the model indexes valid.
    first = std::clamp(first, 0, n - 1);
    last = std::clamp(last, 0, n - 1);
    // A focus move leaves the rows' cells as they are: no tile is made again.
    if (focusOnly)
        emit dataChanged(index(first), index(last), {FocusedIndexRole});
    else
        emit dataChanged(index(first), index(last), {CellsRole, FocusedIndexRole});
}

void GuideGridModel::allRowsChanged()
{
    if (const int n = channelCount(); n > 0)
        rowsChanged(0, n - 1);
}

// What is on air, the progress and the now line all follow from now_, so each row is refreshed.
// The window stays where the user left it.
void GuideGridModel::setNow(UtcTime now)
{
    if (now == now_)
        return;
    now_ = now;
    emit timeChanged();
    allRowsChanged();
}

} // namespace torvel
