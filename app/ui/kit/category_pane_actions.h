#pragma once
// What the category pane does with a row: activating it selects it (a
// category first passes parental control), and the long press of a category
// row asks whether to hide it (or show it again) and then writes the flag.

#include "ui/kit/category_pane.h"
#include "ui/kit/dialog_service.h"

#include <QCoroTask>

#include <functional>
#include <memory>

namespace torvel {

class ParentalController;

// What an action needs of the pane: whether it is still shown, and its
// select action.
struct CategoryPaneHooks {
    std::function<bool()> shown;
    std::function<void(const CategorySelector &)> select;
};

// A fixed row selects at once; a category row asks parental control (the
// PIN, when it is locked and not yet unlocked in this run) and selects only
// when allowed and the pane is still shown. A failing check selects nothing
// and passes its failure on.
QCoro::Task<void> openCategoryWithPin(CategoryPaneEntry entry, std::shared_ptr<ParentalController> parental,
                                      CategoryPaneHooks hooks);

// The hide or show question of a category: its name as the title (two
// lines at most), the crossed eye to hide it or the eye to show it again,
// "Cancel" first, then "Hide this category" or "Show this category again".
DialogRequest categoryHideDialog(const AppLocalizations &l10n, const Category &category);

// For a category row with a source: asks, and on yes (while the pane is
// still shown) applies the toggle. Nothing for fixed rows or without source.
QCoro::Task<void> confirmToggleInPane(CategoryPaneEntry entry, ProviderContainer &container,
                                      std::shared_ptr<CategoryPaneSource> source, const AppLocalizations &l10n,
                                      std::function<bool()> shown);

// Writes the negation of the row's hidden flag. A failed write changes
// nothing; it is logged and goes no further.
QCoro::Task<void> applyCategoryHiddenToggle(CategoryPaneEntry entry, std::shared_ptr<CategoryPaneSource> source);

} // namespace torvel
