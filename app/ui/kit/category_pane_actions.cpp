/*
 * Carries out a tap and a long press on a pane row as coroutines that may wait for a PIN or an
 * answer. Rows, hooks and shared pointers are taken by value to survive those waits, and whether
 * the pane is still shown is asked after the wait, not before it.
 */
#include "ui/kit/category_pane_actions.h"

#include "frame/log.h"
#include "parental/parental_controller.h"
#include "ui/kit/kit_texts.h"

namespace torvel {

QCoro::Task<void> openCategoryWithPin(CategoryPaneEntry entry, std::shared_ptr<ParentalController> parental,
                                      CategoryPaneHooks hooks)
{
    if (!entry.category) {
        if (hooks.select)
            hooks.select(entry.selector);
        co_return;
    }
    // Without a parental controller a category opens unasked.
    bool allowed = true;
    if (parental) {
        auto check = parental->ensureCategoryUnlocked(LockableCategory::fromCategory(*entry.category));
        allowed = co_await std::move(check);
    }
    // The pane may have closed during the check. A missing `shown` hook counts as closed.
    if (allowed && hooks.shown && hooks.shown() && hooks.select)
        hooks.select(CategorySelector::category((*entry.category)->id));
}

DialogRequest categoryHideDialog(const AppLocalizations &l10n, const Category &category)
{
    const bool hidden = category->hidden;
    return {.kind = DialogKind::confirm,
            .title = category->name,
            .confirmLabel = hidden ? kitText(l10n, KitText::showCategoryAgain) : kitText(l10n, KitText::hideCategory),
            .look = {.key = QStringLiteral("categoryPaneHideDialog"),
                     .cancelKey = QStringLiteral("categoryPaneHideCancel"),
                     .confirmKey = QStringLiteral("categoryPaneHideConfirm"),
                     .leadingIcon = hidden ? QStringLiteral("eye") : QStringLiteral("eyeOff"),
                     .titleLines = 2}};
}

QCoro::Task<void> confirmToggleInPane(CategoryPaneEntry entry, ProviderContainer &container,
                                      std::shared_ptr<CategoryPaneSource> source, const AppLocalizations &l10n,
                                      std::function<bool()> shown)
{
    if (!entry.category || !source)
        co_return;
    // `container` and `l10n` are references, used only before the first wait; the code after it
    // must not touch them, as they may be gone by then.
    auto ask = showConfirmDialog(container, categoryHideDialog(l10n, *entry.category));
    const bool yes = co_await std::move(ask);
    if (!yes || !shown || !shown())
        co_return;
    auto apply = applyCategoryHiddenToggle(std::move(entry), std::move(source));
    co_await std::move(apply);
}

QCoro::Task<void> applyCategoryHiddenToggle(CategoryPaneEntry entry, std::shared_ptr<CategoryPaneSource> source)
{
    if (!entry.category || !source)
        co_return;
    // The new value comes from the row as it was shown, not from a fresh read: if the flag has
    // changed meanwhile to what the user asked for, the same value is written again.
    const Category category = *entry.category;
    try {
        auto write = source->setHidden(category, !category->hidden);
        co_await std::move(write);
    } catch (...) {
        logLine(QStringLiteral("category pane: the hidden flag of category %1 was not written: %2")
                    .arg(category->id)
                    .arg(failureText(std::current_exception())));
    }
}

} // namespace torvel
