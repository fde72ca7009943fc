#pragma once
// The category pane beside the item lists of the live, movie and series
// screens: its data (the section's visible categories and the number of the
// section's favorites), the source that watches both and writes a category's
// hidden flag, the subscription that combines the two watches, and the rows
// the pane shows for a filter text and its show-hidden switch.

#include "data/catalog_values.h"
#include "data/category_selector.h"
#include "data/user_daos.h"
#include "frame/l10n/app_localizations.h"
#include "frame/provider_container.h"

#include <QCoroAsyncGenerator>
#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class CatalogDatabase;
class CatalogRepository;
class FavoritesRepository;
class SettingsStore;

struct CategoryPaneData {
    std::vector<Category> categories; // visible ones, in the user's order, then by id
    qint64 favoriteCount = 0;
    bool operator==(const CategoryPaneData &) const = default;
};

class CategoryPaneSource {
public:
    virtual ~CategoryPaneSource() = default;
    // The section's visible categories; an unchanged list is not delivered again.
    virtual QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64 playlistId, Section section) = 0;
    // The section's favorites, again after every change.
    virtual QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchFavorites(qint64 playlistId, Section section) = 0;
    // Writes the category's hidden flag; a live category that was hidden and
    // is shown again marks the guide stale.
    virtual QCoro::Task<void> setHidden(Category category, bool hidden) = 0;
};

// The application's catalog: reads through the reader, writes through the
// writer; each must outlive this object.
class StoreCategoryPaneSource : public CategoryPaneSource {
public:
    StoreCategoryPaneSource(std::shared_ptr<CatalogRepository> catalog, std::shared_ptr<FavoritesRepository> favorites,
                            std::shared_ptr<CatalogDatabase> writer, std::shared_ptr<SettingsStore> settings);
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64 playlistId, Section section) override;
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchFavorites(qint64 playlistId, Section section) override;
    QCoro::Task<void> setHidden(Category category, bool hidden) override;

private:
    std::shared_ptr<CatalogRepository> catalog_;
    std::shared_ptr<FavoritesRepository> favorites_;
    std::shared_ptr<CatalogDatabase> writer_;
    std::shared_ptr<SettingsStore> settings_;
};

const Provider<CategoryPaneSource> &categoryPaneSourceProvider();

// One subscription to the data of (playlist, section): `onData` once both
// watches have delivered, then again only when the categories or the number
// of favorites differ from what it last handed over; `onError` once with the
// failure of either watch, which ends the subscription. Nothing is called
// after the subscription is destroyed; the callbacks may destroy it.
class CategoryPaneSubscription {
public:
    using OnData = std::function<void(const CategoryPaneData &)>;
    using OnError = std::function<void(std::exception_ptr)>;

    CategoryPaneSubscription(CategoryPaneSource &source, qint64 playlistId, Section section, OnData onData,
                             OnError onError);
    ~CategoryPaneSubscription();
    CategoryPaneSubscription(const CategoryPaneSubscription &) = delete;
    CategoryPaneSubscription &operator=(const CategoryPaneSubscription &) = delete;

    struct State; // internal

private:
    std::shared_ptr<State> state_;
};

// One row of the pane.
struct CategoryPaneEntry {
    CategorySelector selector = CategorySelector::all();
    QString label;
    QString icon;                     // a KitIcon name
    qint64 count = 0;                 // 0: no badge
    std::optional<Category> category; // category rows only
    bool locked = false;
    bool selected = false;
    bool operator==(const CategoryPaneEntry &) const = default;
};

enum class CategoryPaneEmpty { none, noCategories, noMatch };
TORVEL_ENUM_TABLE(CategoryPaneEmpty, {none, u"none"}, {noCategories, u"noCategories"}, {noMatch, u"noMatch"});

struct CategoryPaneContent {
    std::vector<CategoryPaneEntry> rows;
    qint64 hiddenCount = 0;
    // The switch is on and something is hidden.
    bool showHiddenInForce = false;
    CategoryPaneEmpty empty = CategoryPaneEmpty::none;
};

// What the pane shows of its data: All (the items of the categories that are
// neither hidden nor locked), Recently watched (live) or Recently added, My
// favorites when there is any, then the categories whose folded name holds
// the folded, trimmed filter (hidden ones only while shown).
CategoryPaneContent categoryPaneContent(const CategoryPaneData &data, Section section, const QString &filterText,
                                        bool showHidden, const CategorySelector &selected,
                                        const std::function<bool(const Category &)> &isLocked,
                                        const AppLocalizations &l10n);

// A count as lists show it: formatThousands below 1000, "999+" from 1000 on.
QString formatResultCount(qint64 count);
// The count badge's text: formatResultCount in a left-to-right isolate.
QString categoryCountText(qint64 count);

} // namespace torvel
