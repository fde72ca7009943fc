/*
 * Turns the categories of one playlist section into list rows and runs the actions on them.
 * Changed inputs, parental control's signal and arriving data lead to rebuild(), which computes
 * content_ and pushes its rows into a RowFeed; the list model draws them out through the
 * rowStream() generator. The feed is shared, so the generator can still read it after the model is
 * gone. Before componentComplete() the setters store their values without opening a subscription.
 * Coroutines and callbacks hold a token of scope_ and test it before they touch the model again.
 */
#include "ui/kit/category_pane_model.h"

#include "ui/kit/kit_texts.h"

#include "frame/async/async_completer.h"
#include "frame/log.h"
#include "parental/parental_controller.h"
#include "parental/parental_providers.h"
#include "ui/kit/category_pane_actions.h"
#include "ui/kit/ui_services.h"

#include <deque>

namespace torvel {

// The rows as a stream for the list model: the latest list waits until the
// model takes it; closing ends the stream.
struct CategoryPaneModel::RowFeed {
    // A single slot, not a queue: if lists A and B are pushed before the stream wakes, only B is
    // delivered.
    std::optional<std::vector<CategoryPaneEntry>> next;
    CompleterPtr wake = makeCompleter();
    bool closed = false;

    void push(std::vector<CategoryPaneEntry> rows)
    {
        // Stored before the wake, because the resumed stream looks at next to decide whether to go
        // on waiting.
        next = std::move(rows);
        wake->complete();
    }
    void close()
    {
        closed = true;
        wake->complete();
    }
};

namespace {

QCoro::AsyncGenerator<std::vector<CategoryPaneEntry>> rowStream(std::shared_ptr<CategoryPaneModel::RowFeed> feed);

} // namespace

CategoryPaneModel::CategoryPaneModel(QObject *parent) : QObject(parent), feed_(std::make_shared<RowFeed>())
{
    // The source lambda captures the feed and not this, so the stream never reaches into the
    // model.
    const std::shared_ptr<RowFeed> feed = feed_;
    // The wire text is a row's identity from one list to the next; its label, count or lock may
    // change without making it another row.
    rows_ = new WatchListModel<CategoryPaneEntry>({.source = [feed](int) { return rowStream(feed); },
                                                   .key = [](const CategoryPaneEntry &e) { return e.selector.wire(); },
                                                   .roles = {{WireRole, "wire"},
                                                             {LabelRole, "label"},
                                                             {IconRole, "icon"},
                                                             {CountRole, "count"},
                                                             {CountTextRole, "countText"},
                                                             {HiddenRole, "hidden"},
                                                             {LockedRole, "locked"},
                                                             {SelectedRole, "selected"},
                                                             {FixedRole, "fixed"}},
                                                   .data = [](const CategoryPaneEntry &e, int role) -> QVariant {
                                                       switch (role) {
                                                       case WireRole: return e.selector.wire();
                                                       case LabelRole: return e.label;
                                                       case IconRole: return e.icon;
                                                       case CountRole: return e.count;
                                                       case CountTextRole:
                                                           // A count of 0 shows as no text, while CountRole
                                                           // still gives the number.
                                                           return e.count > 0 ? categoryCountText(e.count) : QString();
                                                       // A row without a category is a fixed one and is
                                                       // never reported as hidden.
                                                       case HiddenRole: return e.category && (*e.category)->hidden;
                                                       case LockedRole: return e.locked;
                                                       case SelectedRole: return e.selected;
                                                       case FixedRole: return !e.category.has_value();
                                                       default: return {};
                                                       }
                                                   }},
                                                  this);
    rows_->start();
}

CategoryPaneModel::~CategoryPaneModel()
{
    // The tokens die first, so a late callback or a resumed action finds the model gone. The feed
    // is closed last, which ends the generator; it holds its own reference and would otherwise
    // wait on.
    scope_.dispose();
    subscription_.reset();
    feed_->close();
}

void CategoryPaneModel::setServices(CategoryPaneServices services)
{
    // Compared before the move below overwrites the old source. Only a new source opens a new
    // subscription; a new parental controller or container just recomputes the rows.
    const bool sourceChanged = services.source != services_.source;
    services_ = std::move(services);
    followParental();
    if (complete_ && sourceChanged)
        subscribe();
    else
        rebuild();
}

void CategoryPaneModel::setLanguage(AppLanguage language)
{
    if (language_ == language)
        return;
    language_ = language;
    rebuild();
}

void CategoryPaneModel::componentComplete()
{
    complete_ = true;
    // Services set earlier win over those of the engine's container. With neither, subscribe()
    // still runs and leaves the pane loading.
    if (!services_.source) {
        if (ProviderContainer *container = UiServices::containerOf(this)) {
            services_.container = container;
            services_.source = container->read(categoryPaneSourceProvider());
            services_.parental = container->read(parentalControllerProvider());
            followParental();
        }
    }
    subscribe();
}

void CategoryPaneModel::followParental()
{
    // The old controller is let go first, so its changes no longer cause a rebuild; on a
    // connection never made this does nothing.
    disconnect(parentalConnection_);
    if (services_.parental)
        parentalConnection_ =
            connect(services_.parental.get(), &ParentalController::changed, this, &CategoryPaneModel::rebuild);
}

void CategoryPaneModel::setPlaylistId(qint64 id)
{
    if (playlistId_ == id)
        return;
    playlistId_ = id;
    // The filter and the switch belong to the list being left. They are reset before subscribe(),
    // whose rebuild must already see them empty and off.
    filterText_.clear();
    showHidden_ = false;
    emit inputChanged();
    if (complete_)
        subscribe();
}

void CategoryPaneModel::setSection(Section section)
{
    if (section_ == section)
        return;
    section_ = section;
    // Reset for the same reason as on a change of playlist: the new section starts unfiltered.
    filterText_.clear();
    showHidden_ = false;
    emit inputChanged();
    if (complete_)
        subscribe();
}

void CategoryPaneModel::setSectionText(const QString &text)
{
    // An unknown text leaves the section as it was and only logs a warning.
    if (const std::optional<Section> section = parseEnum<Section>(text))
        setSection(*section);
    else
        qWarning("CategoryPaneModel: no section named %s", qPrintable(text));
}

void CategoryPaneModel::setSelectedWire(const QString &wire)
{
    // A text that cannot be read as a selector selects "all"; if that is already selected, nothing
    // is signalled.
    const CategorySelector selector = CategorySelector::fromWire(wire).value_or(CategorySelector::all());
    if (selector == selected_)
        return;
    selected_ = selector;
    emit inputChanged();
    rebuild();
}

void CategoryPaneModel::setTexts(L10nTexts *texts)
{
    if (texts_ == texts)
        return;
    texts_ = texts;
    // Null texts keep the last language, so the labels stay readable. The rebuild below runs even
    // then, since contentChanged is also the notifier of texts.
    if (texts)
        language_ = texts->localizations().language();
    rebuild();
}

void CategoryPaneModel::setFilterText(const QString &text)
{
    if (filterText_ == text)
        return;
    filterText_ = text;
    rebuild();
}

void CategoryPaneModel::setShowHidden(bool on)
{
    if (showHidden_ == on)
        return;
    showHidden_ = on;
    rebuild();
}

void CategoryPaneModel::setShown(bool shown)
{
    if (shown_ == shown)
        return;
    shown_ = shown;
    emit shownChanged();
    // Showing the pane costs a rebuild only if a change was held back while it was covered.
    if (shown_ && stale_)
        rebuild();
}

CategoryPaneModel::Status CategoryPaneModel::status() const
{
    // The error wins over data: when a read fails after rows had arrived, data_ is still there but
    // the status is Error.
    if (error_)
        return Status::Error;
    return data_ ? Status::Ready : Status::Loading;
}

CategoryPaneModel::Empty CategoryPaneModel::empty() const
{
    switch (content_.empty) {
    case CategoryPaneEmpty::noCategories: return Empty::NoCategories;
    case CategoryPaneEmpty::noMatch: return Empty::NoMatch;
    case CategoryPaneEmpty::none: break;
    }
    return Empty::None;
}

QString CategoryPaneModel::hiddenCountText() const { return l10n().hiddenCategoriesText(content_.hiddenCount); }

QString CategoryPaneModel::headingText() const { return kitText(l10n(), KitText::paneHeading); }
QString CategoryPaneModel::filterHintText() const { return kitText(l10n(), KitText::paneFilterHint); }
QString CategoryPaneModel::clearFilterText() const { return kitText(l10n(), KitText::paneClearFilter); }
QString CategoryPaneModel::showHiddenText() const { return kitText(l10n(), KitText::paneShowHidden); }
QString CategoryPaneModel::hiddenText() const { return kitText(l10n(), KitText::paneHidden); }
QString CategoryPaneModel::lockedText() const { return kitText(l10n(), KitText::paneLocked); }

CategoryPaneTexts CategoryPaneModel::labels() const
{
    return {.heading = headingText(),
            .filterHint = filterHintText(),
            .clearFilter = clearFilterText(),
            .showHidden = showHiddenText(),
            .hidden = hiddenText(),
            .locked = lockedText()};
}

QString CategoryPaneModel::emptyTitle() const
{
    return kitText(l10n(), content_.empty == CategoryPaneEmpty::noCategories ? KitText::paneNoCategoriesTitle
                                                                             : KitText::paneNoMatchTitle);
}

QString CategoryPaneModel::emptyMessage() const
{
    return kitText(l10n(), content_.empty == CategoryPaneEmpty::noCategories ? KitText::paneNoCategoriesMessage
                                                                             : KitText::paneNoMatchMessage);
}

void CategoryPaneModel::retry() { subscribe(); }

void CategoryPaneModel::subscribe()
{
    // Raised before the old subscription is dropped, so its events are refused from here on: after
    // a step from 4 to 5, a callback holding 4 returns at once.
    ++counter_;
    subscription_.reset();
    data_.reset();
    error_ = false;
    emit statusChanged();
    // Runs with data_ empty, so content_ is recomputed but nothing is pushed; the list model keeps
    // its previous rows until new data arrives.
    rebuild();
    // Without a source or a playlist (ids start at 1) the pane stays loading.
    if (!services_.source || playlistId_ <= 0)
        return;
    // A copy for the callbacks to keep, as counter_ itself moves on with the next subscription.
    const unsigned number = counter_;
    const ScreenScope::Token alive = scope_.token();
    subscription_ = std::make_unique<CategoryPaneSubscription>(
        *services_.source, playlistId_, section_,
        [this, alive, number](const CategoryPaneData &data) {
            // The token is tested first because counter_ is a member and may not be read once the
            // model is destroyed.
            if (!alive.alive() || number != counter_)
                return;
            data_ = data;
            // Data that arrives after a failure on the same subscription brings the pane back to
            // Ready.
            error_ = false;
            emit statusChanged();
            rebuild();
        },
        [this, alive, number](std::exception_ptr failure) {
            if (!alive.alive() || number != counter_)
                return;
            logLine(QStringLiteral("category pane: the categories of playlist %1 could not be read: %2")
                        .arg(playlistId_)
                        .arg(failureText(failure)));
            // data_ and the rows are left as they are; only the status changes, until retry() or
            // new data clears it.
            error_ = true;
            emit statusChanged();
        });
}

void CategoryPaneModel::rebuild()
{
    // Covered panes skip the computation; data_ and the status are still kept up to date by the
    // callbacks.
    if (!shown_) {
        stale_ = true;
        return;
    }
    stale_ = false;
    const CategoryPaneData empty;
    const std::shared_ptr<ParentalController> parental = services_.parental;
    std::function<bool(const Category &)> isLocked;
    // The predicate holds its own reference to the controller. Without parental control isLocked
    // stays an empty function.
    if (parental)
        isLocked = [parental](const Category &c) {
            return parental->isCategoryLocked(LockableCategory::fromCategory(c));
        };
    content_ =
        categoryPaneContent(data_.value_or(empty), section_, filterText_, showHidden_, selected_, isLocked, l10n());
    // Without data the content was computed from a blank CategoryPaneData, and its rows must not
    // replace those in the list.
    if (data_)
        feed_->push(content_.rows);
    emit contentChanged();
}

std::function<bool()> CategoryPaneModel::shownCheck() const
{
    // Tells whether the model still exists, not whether shown_ is true. It captures just the
    // token, so it can be called after the model is gone.
    return [alive = scope_.token()] { return alive.alive(); };
}

void CategoryPaneModel::activate(int row)
{
    // An index outside the current rows, such as -1, is ignored, and actionSettled is not emitted.
    if (row < 0 || row >= int(content_.rows.size()))
        return;
    // The entry is copied into the coroutine, since a rebuild may replace content_.rows while the
    // PIN is being asked for. The returned task is dropped; a QCoro task starts at once and runs
    // on without it.
    runOpen(content_.rows[size_t(row)]);
}

void CategoryPaneModel::longPress(int row)
{
    if (row < 0 || row >= int(content_.rows.size()))
        return;
    runToggle(content_.rows[size_t(row)]);
}

QCoro::Task<void> CategoryPaneModel::runOpen(CategoryPaneEntry entry)
{
    // Kept in the coroutine's frame, where it can still be read after the model is destroyed.
    const ScreenScope::Token alive = scope_.token();
    CategoryPaneHooks hooks{.shown = shownCheck(), .select = [this, alive](const CategorySelector &selector) {
                                if (alive.alive())
                                    emit selectRequested(selector.wire());
                            }};
    // The task is discarded by activate(), so an exception would reach nobody; it is logged here,
    // and the action still settles.
    try {
        auto open = openCategoryWithPin(std::move(entry), services_.parental, std::move(hooks));
        co_await std::move(open);
    } catch (...) {
        logLine(QStringLiteral("category pane: the category was not opened: %1")
                    .arg(failureText(std::current_exception())));
    }
    if (alive.alive())
        emit actionSettled();
}

QCoro::Task<void> CategoryPaneModel::runToggle(CategoryPaneEntry entry)
{
    const ScreenScope::Token alive = scope_.token();
    // Fixed rows have no category to hide or show. Nothing has been awaited yet, so the signal
    // needs no token and goes out inside longPress().
    if (!entry.category || !services_.source || !services_.container) {
        emit actionSettled();
        co_return;
    }
    auto toggle = confirmToggleInPane(std::move(entry), *services_.container, services_.source, l10n(), shownCheck());
    co_await std::move(toggle);
    // The model may have been destroyed while the dialog was open.
    if (alive.alive())
        emit actionSettled();
}

namespace {

QCoro::AsyncGenerator<std::vector<CategoryPaneEntry>> rowStream(std::shared_ptr<CategoryPaneModel::RowFeed> feed)
{
    for (;;) {
        // Checked again after a wake, which can mean a new list or the end.
        while (!feed->next && !feed->closed) {
            // A fresh completer for this wait: the old one may already be complete from an earlier
            // push, and awaiting it would not wait. Nothing suspends between the test and the
            // await, so no push slips through.
            feed->wake = makeCompleter();
            co_await awaitCompleter(feed->wake);
        }
        // Closing wins over a list still in the slot, which is dropped.
        if (feed->closed)
            co_return;
        std::vector<CategoryPaneEntry> rows = std::move(*feed->next);
        // A moved-from optional still counts as filled. It is emptied before the yield, so a list
        // pushed while the stream is suspended there is not erased.
        feed->next.reset();
        co_yield std::move(rows);
    }
}

} // namespace

} // namespace torvel
