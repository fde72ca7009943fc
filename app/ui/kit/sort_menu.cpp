/*
 * Offers the catalog orders as a choice dialog and turns the answer back into an order. The stored
 * text identifies an order all the way: open() parses the texts set from QML, sortMenuRequest()
 * pairs each label with the stored text as the row's value, and openSortMenu() parses the value
 * that comes back. The answer is not written to current_, so a receiver of `chosen` has to set
 * `current` for the next menu to check that row.
 */
#include "ui/kit/sort_menu.h"

#include "ui/kit/kit_texts.h"
#include "ui/kit/ui_services.h"

#include <algorithm>

namespace torvel {

QString catalogSortLabel(const AppLocalizations &l10n, CatalogSort sort)
{
    switch (sort) {
    case CatalogSort::defaultOrder: return kitText(l10n, KitText::sortProviderOrder);
    case CatalogSort::number: return kitText(l10n, KitText::sortNumber);
    case CatalogSort::az: return kitText(l10n, KitText::sortAz);
    case CatalogSort::za: return kitText(l10n, KitText::sortZa);
    case CatalogSort::recent: return kitText(l10n, KitText::sortRecent);
    case CatalogSort::rating: return kitText(l10n, KitText::sortRating);
    case CatalogSort::year: return kitText(l10n, KitText::sortYear);
    }
    // Reached only by a value outside the listed orders, whose label is then empty.
    return {};
}

QString sortButtonText(const AppLocalizations &l10n, CatalogSort sort, bool compact)
{
    const QString label = catalogSortLabel(l10n, sort);
    return compact ? label : catalogueText(l10n, KitText::sortButton, label);
}

DialogRequest sortMenuRequest(const AppLocalizations &l10n, CatalogSort current,
                              const std::vector<CatalogSort> &choices)
{
    DialogRequest request{.kind = DialogKind::choice};
    for (CatalogSort sort : choices)
        request.choices.push_back({catalogSortLabel(l10n, sort), storedText(sort)});
    const auto at = std::find(choices.begin(), choices.end(), current);
    // Rows were added in the order of `choices`, so a position there is the row. For number, az,
    // recent with az current this is 1; with rating current it is -1.
    request.checkedIndex = at == choices.end() ? -1 : int(at - choices.begin());
    request.initialIndex = std::max(request.checkedIndex, 0);
    return request;
}

QCoro::Task<std::optional<CatalogSort>> openSortMenu(ProviderContainer &container, const AppLocalizations &l10n,
                                                     CatalogSort current, std::vector<CatalogSort> choices)
{
    // Without rows no dialog is requested, and the caller sees the same result as a dismissal.
    if (choices.empty())
        co_return std::nullopt;
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    const DialogAnswer answer = co_await dialogs->request(sortMenuRequest(l10n, current, choices));
    if (!answer)
        co_return std::nullopt;
    co_return parseEnum<CatalogSort>(answer->toString());
}

void SortMenuOpener::setCurrent(const QString &current)
{
    if (current_ == current)
        return;
    current_ = current;
    emit changed();
}

void SortMenuOpener::setChoices(const QStringList &choices)
{
    if (choices_ == choices)
        return;
    choices_ = choices;
    emit changed();
}

void SortMenuOpener::open()
{
    ProviderContainer *container = UiServices::containerOf(this);
    if (!container)
        return;
    std::vector<CatalogSort> choices;
    // Texts that name no order are skipped, so the menu can have fewer rows than choices_.
    for (const QString &text : choices_) {
        if (auto sort = parseEnum<CatalogSort>(text))
            choices.push_back(*sort);
    }
    const CatalogSort current = parseEnum<CatalogSort>(current_).value_or(CatalogSort::defaultOrder);
    scope_.run(openSortMenu(*container, AppLocalizations::of(this), current, std::move(choices)),
               [this](std::optional<CatalogSort> answer) {
                   if (answer)
                       emit chosen(storedText(*answer));
               });
}

} // namespace torvel
