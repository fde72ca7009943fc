/*
 * Builds the views of two dialogs, shows them through the dialog service and turns the untyped
 * answers back into typed values. Each ask function takes a view made beforehand, sends it through
 * askCategoriesDialog and waits. The answer counts only if it matches a row of that same view, so
 * the rows are both what is drawn and the list of accepted answers. Nothing here changes a
 * category or a playlist.
 */
#include "ui/settings/category_actions.h"

#include "frame/l10n/l10n.h"
#include "sources/playlist.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/theme_rules.h"
#include "ui/settings/settings_texts.h"

namespace torvel {

namespace {

using T = SettingsText;

// The action is stored twice: as its number, which askCategoryAction compares with the dialog's
// answer, and as its name for the view.
CategoryActionItem categoryActionRow(const AppLocalizations &l10n, CategoryAction action, const char *icon, T label,
                                     bool enabled, const QColor &color, QString detail = {})
{
    return {int(action), enumText(action), QString::fromLatin1(icon), settingsText(l10n, label), enabled,
            color,       std::move(detail)};
}

} // namespace

// Rows that can't be used are still listed, only disabled, so positions stay stable: without tv,
// up to bottom are rows 0 to 3 and show or hide is row 4; with tv each sits one lower. canMoveUp
// governs both up and top, canMoveDown both down and bottom.
std::vector<CategoryActionItem> categoryActionItems(const AppLocalizations &l10n, const CategoryActionsInput &input)
{
    using A = CategoryAction;
    std::vector<CategoryActionItem> items;
    if (input.tv)
        items.push_back(categoryActionRow(l10n, A::moveMode, "swap", T::catMoveWithArrows,
                                          input.canMoveUp || input.canMoveDown, brand::violet));
    items.push_back(categoryActionRow(l10n, A::up, "arrowUp", T::catMoveUp, input.canMoveUp, brand::blue));
    items.push_back(categoryActionRow(l10n, A::down, "arrowDown", T::catMoveDown, input.canMoveDown, brand::blue));
    items.push_back(categoryActionRow(l10n, A::top, "alignTop", T::catMoveTop, input.canMoveUp, brand::blue));
    items.push_back(
        categoryActionRow(l10n, A::bottom, "alignBottom", T::catMoveBottom, input.canMoveDown, brand::blue));
    if (input.hidden)
        items.push_back(categoryActionRow(l10n, A::show, "eye", T::catShowAgain, true, brand::green));
    else
        items.push_back(categoryActionRow(l10n, A::hide, "eyeOff", T::catHide, true, brand::amber));
    // A locked category offers unlock even while its lock is inactive. One with the autoAdult
    // state has neither lock nor unlock; its row leads to the parental settings and carries a
    // detail line saying why.
    switch (input.lockState) {
    case CategoryLockState::none:
        items.push_back(categoryActionRow(l10n, A::lock, "lock", T::catLock, true, brand::coral));
        break;
    case CategoryLockState::locked:
    case CategoryLockState::lockedInactive:
        items.push_back(categoryActionRow(l10n, A::unlock, "lockOpen", T::catUnlock, true, brand::coral));
        break;
    case CategoryLockState::autoAdult:
        items.push_back(categoryActionRow(l10n, A::parentalSettings, "shield", T::catParentalSettings, true,
                                          brand::pink, settingsText(l10n, T::catAdultDetail)));
        break;
    }
    return items;
}

// Lists from categoryActionItems always hold an enabled show or hide row, so -1 arises only for
// other lists. A lone category without tv, unable to move either way, gives 4.
int firstEnabledActionIndex(const std::vector<CategoryActionItem> &items)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].enabled)
            return int(i);
    return -1;
}

CategoryActionsView categoryActionsView(const AppLocalizations &l10n, const CategoryActionsInput &input)
{
    CategoryActionsView view;
    view.name = input.name;
    view.positionLine = settingsText(l10n, T::catPosition, isolateLtr(input.position), isolateLtr(input.count));
    // The note stays empty for every other lock state.
    if (input.lockState == CategoryLockState::lockedInactive)
        view.note = settingsText(l10n, T::catPausedNote);
    const std::vector<CategoryActionItem> items = categoryActionItems(l10n, input);
    for (const CategoryActionItem &item : items)
        view.items.push_back(QVariant::fromValue(item));
    view.initialIndex = firstEnabledActionIndex(items);
    return view;
}

// When selectedId is empty or not among the playlists, no row is marked and initialIndex keeps its
// default of 0, the first row.
PlaylistChooserView playlistChooserView(const AppLocalizations &l10n, const QList<Playlist> &playlists,
                                        std::optional<qint64> selectedId)
{
    PlaylistChooserView view;
    view.title = settingsText(l10n, T::catChoosePlaylist);
    for (qsizetype i = 0; i < playlists.size(); ++i) {
        const bool selected = selectedId && playlists[i].id == *selectedId;
        if (selected)
            view.initialIndex = int(i);
        view.rows.push_back(
            QVariant::fromValue(PlaylistChoiceRow{double(playlists[i].id), playlists[i].name, selected}));
    }
    return view;
}

namespace {

// One of the screen's own dialogs, `view` drawn by the host; its answer.
QCoro::Task<DialogAnswer> askCategoriesDialog(ProviderContainer &container, DialogKind kind, int maxWidth, QUrl body,
                                              QVariant view)
{
    // The container is used only before the wait, while the shared pointer lives in the coroutine
    // and keeps the service alive until the answer arrives.
    std::shared_ptr<DialogService> dialogs = container.read(dialogServiceProvider());
    DialogRequest request;
    request.kind = kind;
    request.look.maxWidth = maxWidth;
    request.body = std::move(body);
    request.view = std::move(view);
    auto shown = dialogs->request(std::move(request));
    const DialogAnswer answer = co_await shown;
    co_return answer;
}

} // namespace

// The view is taken by value because its rows are needed again after the wait, when the caller's
// own copy may be gone.
QCoro::Task<std::optional<CategoryAction>> askCategoryAction(ProviderContainer &container, CategoryActionsView view)
{
    auto asked = askCategoriesDialog(container, DialogKind::categoryActions, 416,
                                     QUrl(QStringLiteral("qrc:/Torvel/ui/settings/CategoryActionsDialog.qml")),
                                     QVariant::fromValue(view));
    const DialogAnswer answer = co_await asked;
    std::optional<CategoryAction> chosen;
    // A dismissed dialog or an answer that isn't a number leaves ok false. Without that test the
    // fallback 0 would pass for moveMode, whose number is 0. A disabled row's number is refused
    // too.
    bool ok = false;
    const int value = answer ? answer->toInt(&ok) : 0;
    for (const QVariant &item : view.items)
        if (ok && item.value<CategoryActionItem>().action == value && item.value<CategoryActionItem>().enabled)
            chosen = CategoryAction(value);
    co_return chosen;
}

QCoro::Task<std::optional<qint64>> askPlaylistChoice(ProviderContainer &container, PlaylistChooserView view)
{
    auto asked = askCategoriesDialog(container, DialogKind::playlistChooser, 420,
                                     QUrl(QStringLiteral("qrc:/Torvel/ui/settings/PlaylistChooserDialog.qml")),
                                     QVariant::fromValue(view));
    const DialogAnswer answer = co_await asked;
    std::optional<qint64> chosen;
    // As with the actions, ok tells a real id 0 from a missing or unreadable answer, and the id
    // must belong to a listed row.
    bool ok = false;
    const qint64 id = answer ? answer->toLongLong(&ok) : 0;
    for (const QVariant &row : view.rows)
        if (ok && qint64(row.value<PlaylistChoiceRow>().playlistId) == id)
            chosen = id;
    co_return chosen;
}

} // namespace torvel
