/*
 * Feeds the category pane, from the stores to finished rows. A subscription starts two coroutines,
 * one for each watch, which write into a shared state; the state reports once it holds both parts
 * and again when the combination changes. categoryPaneContent then turns that data into rows
 * without keeping anything between calls. Writes of the hidden flag take a separate way through
 * the source.
 */
#include "ui/kit/category_pane.h"

#include "data/catalog_dao.h"
#include "data/catalog_reads.h"
#include "data/database_providers.h"
#include "data/name_fold.h"
#include "data/read_providers.h"
#include "frame/app_clock.h"
#include "frame/l10n/l10n.h"
#include "frame/settings/settings_providers.h"
#include "ui/kit/kit_texts.h"

namespace torvel {

StoreCategoryPaneSource::StoreCategoryPaneSource(std::shared_ptr<CatalogRepository> catalog,
                                                 std::shared_ptr<FavoritesRepository> favorites,
                                                 std::shared_ptr<CatalogDatabase> writer,
                                                 std::shared_ptr<SettingsStore> settings)
    : catalog_(std::move(catalog)), favorites_(std::move(favorites)), writer_(std::move(writer)),
      settings_(std::move(settings))
{}

QCoro::AsyncGenerator<std::vector<Category>> StoreCategoryPaneSource::watchCategories(qint64 playlistId,
                                                                                      Section section)
{
    return catalog_->watchCategories(playlistId, section);
}

QCoro::AsyncGenerator<std::vector<FavoriteEntry>> StoreCategoryPaneSource::watchFavorites(qint64 playlistId,
                                                                                          Section section)
{
    return favorites_->watchFavoriteItems(playlistId, section);
}

QCoro::Task<void> StoreCategoryPaneSource::setHidden(Category category, bool hidden)
{
    // Copies in the coroutine's own frame keep the database and the settings alive until the end,
    // even if this source is destroyed during a wait.
    const auto writer = writer_;
    const auto settings = settings_;
    auto write = CatalogDao(*writer).setCategoryHidden(category->id, hidden);
    co_await std::move(write);
    // `category` is the caller's copy from before the write, so its flag still tells the old
    // state. The guide is marked only after the write has succeeded; a failure above leaves the
    // coroutine first.
    if (category->section == Section::live && category->hidden && !hidden) {
        auto stale = markEpgStaleNow(*settings);
        co_await std::move(stale);
    }
}

const Provider<CategoryPaneSource> &categoryPaneSourceProvider()
{
    static const Provider<CategoryPaneSource> p("categoryPaneSourceProvider", [](ProviderRef &ref) {
        return std::make_shared<StoreCategoryPaneSource>(
            ref.read(catalogRepositoryProvider()), ref.read(favoritesRepositoryProvider()),
            ref.read(catalogDatabaseProvider()), ref.read(settingsStoreProvider()));
    });
    return p;
}

// ---- the subscription ----------------------------------------------------

struct CategoryPaneSubscription::State {
    OnData onData;
    OnError onError;
    // Unset means that the watch has not delivered yet, which differs from an empty list; the same
    // holds for the count below.
    std::optional<std::vector<Category>> categories;
    std::optional<qint64> favoriteCount;
    std::optional<CategoryPaneData> last;
    bool ended = false;

    void deliver()
    {
        if (ended || !categories || !favoriteCount)
            return;
        // Only the number of favorites counts here: when one favorite is swapped for another
        // between two deliveries, nothing is reported.
        if (last && last->favoriteCount == *favoriteCount && last->categories == *categories)
            return;
        last = CategoryPaneData{*categories, *favoriteCount};
        // `last` stays valid during the call even if the callback destroys the subscription,
        // because followInto holds the state until deliver returns.
        const OnData call = onData; // the call may end the subscription
        call(*last);
    }
    void fail(std::exception_ptr error)
    {
        if (ended)
            return;
        // Set before the call, so that a failure of the other watch, or a value arriving later, is
        // no longer reported.
        ended = true;
        const OnError call = onError;
        call(error);
    }
};

namespace {

using PaneState = CategoryPaneSubscription::State;

// Hands each value of the stream to `take` while the subscription lives.
template <typename T, typename Take>
QCoro::Task<void> followInto(std::weak_ptr<PaneState> weak, QCoro::AsyncGenerator<T> stream, Take take)
{
    // The stream is a parameter by value and so lives in the coroutine's frame. The catch covers
    // more than the stream: an exception thrown by the data callback also ends the subscription
    // and reaches `onError`.
    try {
        auto it = co_await stream.begin();
        while (it != stream.end()) {
            {
                // The strong reference ends with this block, before the wait for the next value. A
                // waiting coroutine therefore does not keep the state of a destroyed subscription
                // alive.
                const std::shared_ptr<PaneState> state = weak.lock();
                if (!state || state->ended)
                    co_return;
                take(*state, std::move(*it));
                state->deliver();
            }
            co_await ++it;
        }
    } catch (...) {
        if (const std::shared_ptr<PaneState> state = weak.lock())
            state->fail(std::current_exception());
    }
}

} // namespace

CategoryPaneSubscription::CategoryPaneSubscription(CategoryPaneSource &source, qint64 playlistId, Section section,
                                                   OnData onData, OnError onError)
    : state_(std::make_shared<State>())
{
    // The callbacks must be in place before the streams start: a QCoro task runs at once up to its
    // first real wait, so values may arrive while the constructor is still running.
    state_->onData = std::move(onData);
    state_->onError = std::move(onError);
    const std::weak_ptr<State> weak = state_;
    // The returned task is dropped on purpose; the coroutine runs on by itself and stops through
    // the state.
    followInto(weak, source.watchCategories(playlistId, section),
               [](State &s, std::vector<Category> list) { s.categories = std::move(list); });
    followInto(weak, source.watchFavorites(playlistId, section),
               [](State &s, std::vector<FavoriteEntry> list) { s.favoriteCount = qint64(list.size()); });
}

// The flag is needed besides the weak pointers: when a callback destroys the subscription,
// followInto still holds the state. A follower that is waiting notices the end only when its
// stream wakes it.
CategoryPaneSubscription::~CategoryPaneSubscription() { state_->ended = true; }

// ---- the rows --------------------------------------------------------------

CategoryPaneContent categoryPaneContent(const CategoryPaneData &data, Section section, const QString &filterText,
                                        bool showHidden, const CategorySelector &selected,
                                        const std::function<bool(const Category &)> &isLocked,
                                        const AppLocalizations &l10n)
{
    CategoryPaneContent out;
    qint64 allCount = 0;
    std::vector<bool> locked;
    locked.reserve(data.categories.size());
    for (const Category &c : data.categories) {
        // Asked once for each category and kept by index, so the total and the rows below agree.
        // Without a predicate nothing is locked.
        const bool isLockedNow = isLocked && isLocked(c);
        locked.push_back(isLockedNow);
        // Hidden wins over locked. With 10 open items, 5 in a locked category and 7 in a hidden
        // one, All shows 10 and the hidden count is 1.
        if (c->hidden)
            ++out.hiddenCount;
        else if (!isLockedNow && c->itemCount > 0)
            allCount += c->itemCount;
    }
    out.showHiddenInForce = showHidden && out.hiddenCount > 0;
    const QString filter = foldName(filterText.trimmed());

    auto fixed = [&](CategorySelector selector, QString label, const char *icon, qint64 count) {
        out.rows.push_back({.selector = selector,
                            .label = std::move(label),
                            .icon = QString::fromLatin1(icon),
                            .count = count,
                            .selected = selector == selected});
    };
    // The fixed rows are added before any filtering, so a filter text never removes them.
    fixed(CategorySelector::all(), kitText(l10n, KitText::allCategories), "apps", allCount);
    if (section == Section::live)
        fixed(CategorySelector::recent(), kitText(l10n, KitText::recentlyWatched), "history", 0);
    else
        fixed(CategorySelector::recent(), kitText(l10n, KitText::recentlyAdded), "history", 0);
    if (data.favoriteCount > 0)
        fixed(CategorySelector::favorites(), kitText(l10n, KitText::myFavorites), "heart", data.favoriteCount);

    // Counts category rows alone; the number of rows cannot tell a failed search because the fixed
    // rows are in it.
    int passing = 0;
    for (size_t i = 0; i < data.categories.size(); ++i) {
        const Category &c = data.categories[i];
        if (c->hidden && !out.showHiddenInForce)
            continue;
        if (!filter.isEmpty() && !foldName(c->name).contains(filter))
            continue;
        ++passing;
        const CategorySelector selector = CategorySelector::category(c->id);
        // A locked category keeps its row and its own count; it is left out only of the total of
        // All.
        out.rows.push_back({.selector = selector,
                            .label = c->name,
                            .icon = c->hidden ? QStringLiteral("eyeOff") : QStringLiteral("folder"),
                            .count = c->itemCount,
                            .category = c,
                            .locked = locked[i],
                            .selected = selector == selected});
    }
    // Having no data at all goes before a failed search. With favorites but no categories, a
    // filter gives noMatch. Categories that are all hidden, with the switch off and no filter,
    // give none.
    if (data.categories.empty() && data.favoriteCount == 0)
        out.empty = CategoryPaneEmpty::noCategories;
    else if (passing == 0 && !filter.isEmpty())
        out.empty = CategoryPaneEmpty::noMatch;
    return out;
}

QString formatResultCount(qint64 count) { return count >= 1000 ? QStringLiteral("999+") : formatThousands(count); }

QString categoryCountText(qint64 count) { return isolateLtr(formatResultCount(count)); }

} // namespace torvel
