/*
 * Offers the actions on a playlist and carries out the chosen one. runPlaylistAction() is the
 * whole flow: it opens the sheet built from playlistActionsFor(), asks for confirmation or a new
 * name where the action needs it, then changes the database, asks for a sync or opens a page. The
 * screen may go away during its waits, so it asks screen.token before touching the card, the snack
 * bar or the router. The other functions build the texts and dialogs, or wrap a dialog in a task
 * that ends with the user's answer.
 */
#include "ui/playlists/playlist_actions.h"

#include "data/database_providers.h"
#include "data/sections_dao.h"
#include "frame/l10n/l10n.h"
#include "frame/log.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "ui/kit/theme.h"
#include "ui/playlists/playlists_texts.h"
#include "ui/routes/app_router.h"
#include "ui/routes/route_table.h"
#include "ui/routes/router_provider.h"

namespace torvel {

namespace {

// Here it only fills the number into the too-long message; validatePlaylistName() does the
// checking, so the two limits have to agree.
constexpr qsizetype kPlaylistNameLimit = 60;

QString playlistActionKey(PlaylistAction action) { return QStringLiteral("playlist-action-") + enumText(action); }

// A failed step of a flow: logged (the log redacts), then the one message.
void reportPlaylistFlowFailure(const char *step, const std::exception_ptr &failure, SnackbarService *snack,
                               const AppLocalizations &l10n)
{
    logLine(QStringLiteral("Playlist action failed (") + QLatin1String(step) + QStringLiteral("): ") +
            failureText(failure));
    // Without a snack bar the failure is only logged.
    if (snack)
        snack->replace(catalogueText(l10n, PlaylistsText::changeFailed));
}

} // namespace

// Edit appears exactly once, but its place depends on the login: a blocked, inactive playlist
// starts with edit, makeActive, refresh, while an active one that is not blocked starts with
// refresh, edit. The order matters beyond looks, because the sheet answers with an index into this
// list.
std::vector<PlaylistAction> playlistActionsFor(const Playlist &playlist, bool isActive)
{
    std::vector<PlaylistAction> out;
    if (playlist.authBlocked)
        out.push_back(PlaylistAction::edit);
    if (!isActive)
        out.push_back(PlaylistAction::makeActive);
    out.push_back(PlaylistAction::refresh);
    if (!playlist.authBlocked)
        out.push_back(PlaylistAction::edit);
    for (PlaylistAction a :
         {PlaylistAction::rename, PlaylistAction::account, PlaylistAction::check, PlaylistAction::remove})
        out.push_back(a);
    return out;
}

SheetRow playlistActionRow(PlaylistAction action, bool authBlocked, const AppLocalizations &l10n)
{
    // Only remove sets the danger flag; the edit row of a blocked login has the Danger tone
    // without it.
    const auto row = [&](const char *icon, PlaylistsText label, int tone) {
        return SheetRow{.icon = QString::fromLatin1(icon),
                        .label = catalogueText(l10n, label),
                        .danger = action == PlaylistAction::remove,
                        .tone = tone,
                        .key = playlistActionKey(action)};
    };
    // The playlist screens' violet is the theme's Accent tone and their coral
    // the theme's Brand tone.
    switch (action) {
    case PlaylistAction::makeActive: return row("checkCircle", PlaylistsText::actionMakeActive, Theme::Success);
    case PlaylistAction::refresh: return row("refresh", PlaylistsText::actionRefresh, Theme::Info);
    case PlaylistAction::edit:
        return authBlocked ? row("key", PlaylistsText::actionChangeLogin, Theme::Danger)
                           : row("edit", PlaylistsText::actionEdit, Theme::Accent);
    case PlaylistAction::rename: return row("rename", PlaylistsText::actionRename, Theme::Brand);
    case PlaylistAction::account: return row("badge", PlaylistsText::actionAccount, Theme::Brand);
    case PlaylistAction::check: return row("network", PlaylistsText::actionCheck, Theme::Info);
    case PlaylistAction::remove: return row("delete", PlaylistsText::actionRemove, Theme::Danger);
    }
    return {};
}

// The container, texts and playlist are references, so the caller must keep them alive until the
// task ends.
QCoro::Task<std::optional<PlaylistAction>>
showPlaylistActions(ProviderContainer &container, const AppLocalizations &l10n, const Playlist &playlist, bool isActive)
{
    const std::vector<PlaylistAction> actions = playlistActionsFor(playlist, isActive);
    OptionsSheet sheet{.heading = playlist.name,
                       .rows = {},
                       .initialIndex = 0,
                       .message = catalogueText(l10n, PlaylistsText::actionsPrompt),
                       .key = QStringLiteral("playlist-actions"),
                       .framed = true};
    // Rows are added in the order of actions, which is what lets the returned index pick the
    // action.
    for (PlaylistAction a : actions)
        sheet.rows.push_back(playlistActionRow(a, playlist.authBlocked, l10n));
    auto shown = openOptionsSheet(container, std::move(sheet));
    const std::optional<int> index = co_await shown;
    // No index, or one outside the list, counts as no choice.
    if (!index || *index < 0 || *index >= int(actions.size()))
        co_return std::nullopt;
    co_return actions[size_t(*index)];
}

DialogRequest playlistConfirmRequest(const PlaylistConfirm &confirm, const AppLocalizations &l10n)
{
    DialogRequest request{.kind = DialogKind::confirm,
                          .title = confirm.title,
                          .message = confirm.message,
                          .confirmLabel = confirm.confirmLabel,
                          .cancelLabel = catalogueText(l10n, PlaylistsText::cancel),
                          .look = {.key = QStringLiteral("manage-dialog"),
                                   .cancelKey = QStringLiteral("manage-dialog-cancel"),
                                   .confirmKey = QStringLiteral("manage-dialog-confirm"),
                                   .confirmIcon = confirm.confirmIcon,
                                   .danger = confirm.destructive}};
    request.look.badgeIcon = confirm.headerIcon;
    // Violet unless destructive.
    request.look.badgeTone = confirm.destructive ? Theme::Danger : Theme::Accent;
    return request;
}

// confirm is taken by value, so the task does not depend on the caller's temporary.
QCoro::Task<bool> showPlaylistConfirmDialog(ProviderContainer &container, const AppLocalizations &l10n,
                                            PlaylistConfirm confirm)
{
    auto shown = showConfirmDialog(container, playlistConfirmRequest(confirm, l10n));
    const bool yes = co_await shown;
    co_return yes;
}

namespace {

// The name goes only into the title, wrapped in a first-strong isolate so that an Arabic name in
// an English sentence, or the reverse, does not reorder the words around it.
PlaylistConfirm playlistConfirmOf(const AppLocalizations &l10n, const QString &name, const char *confirmIcon,
                                  PlaylistsText confirmLabel, bool destructive, const char *headerIcon,
                                  PlaylistsText message, PlaylistsText title)
{
    return {.confirmIcon = QString::fromLatin1(confirmIcon),
            .confirmLabel = catalogueText(l10n, confirmLabel),
            .destructive = destructive,
            .headerIcon = QString::fromLatin1(headerIcon),
            .message = catalogueText(l10n, message),
            .title = catalogueText(l10n, title, isolateFirstStrong(name))};
}

} // namespace

PlaylistConfirm switchPlaylistConfirm(const AppLocalizations &l10n, const QString &name)
{
    return playlistConfirmOf(l10n, name, "check", PlaylistsText::switchConfirm, false, "swap",
                             PlaylistsText::switchMessage, PlaylistsText::switchTitle);
}

PlaylistConfirm refreshPlaylistConfirm(const AppLocalizations &l10n, const QString &name)
{
    return playlistConfirmOf(l10n, name, "refresh", PlaylistsText::actionRefresh, false, "refresh",
                             PlaylistsText::refreshMessage, PlaylistsText::refreshTitle);
}

// The only one of the three confirmations marked destructive, which gives its dialog the danger
// look and badge tone.
PlaylistConfirm removePlaylistConfirm(const AppLocalizations &l10n, const QString &name)
{
    return playlistConfirmOf(l10n, name, "delete", PlaylistsText::actionRemove, true, "delete",
                             PlaylistsText::removeMessage, PlaylistsText::removeTitle);
}

TextEntryVerdict renameVerdict(const QString &text, const AppLocalizations &l10n)
{
    const Validated<QString> checked = validatePlaylistName(text, QString());
    // A result without an issue can still be empty, so that is tested as well. The value passed on
    // is the validated one, not the raw text.
    if (!checked.issue() && checked.value() && !checked.value()->isEmpty())
        return {.value = *checked.value(), .error = {}};
    if (checked.issue() == InputIssue::tooLong)
        return {.value = std::nullopt,
                .error =
                    catalogueText(l10n, PlaylistsText::nameTooLong, isolateLtr(QString::number(kPlaylistNameLimit)))};
    // An empty name, and any issue other than the length, end in the same request for a name.
    return {.value = std::nullopt, .error = catalogueText(l10n, PlaylistsText::enterName)};
}

DialogRequest renameDialogRequest(const AppLocalizations &l10n, const QString &name)
{
    DialogRequest request{.kind = DialogKind::textEntry,
                          .title = catalogueText(l10n, PlaylistsText::renameTitle),
                          .confirmLabel = catalogueText(l10n, PlaylistsText::renameSave),
                          .cancelLabel = catalogueText(l10n, PlaylistsText::cancel),
                          .look = {.key = QStringLiteral("manage-dialog"),
                                   .cancelKey = QStringLiteral("manage-dialog-cancel"),
                                   .confirmKey = QStringLiteral("manage-dialog-confirm"),
                                   .confirmIcon = QStringLiteral("check")}};
    request.look.badgeIcon = QStringLiteral("rename");
    request.look.badgeTone = Theme::Brand; // coral
    request.entry.text = name;
    request.entry.label = catalogueText(l10n, PlaylistsText::renameField);
    request.entry.key = QStringLiteral("manage-dialog-rename-field");
    // The check keeps a pointer to the texts, so l10n must outlive the dialog, not just this call.
    request.entryCheck = [language = &l10n](const QString &text) { return renameVerdict(text, *language); };
    return request;
}

QCoro::Task<std::optional<QString>> showRenameDialog(ProviderContainer &container, const AppLocalizations &l10n,
                                                     QString name)
{
    auto shown = showTextEntry(container, renameDialogRequest(l10n, name));
    const std::optional<QString> text = co_await shown;
    co_return text;
}

// Only the live section is asked; a cur of 0 there is taken to mean that the playlist still needs
// its first sync.
QCoro::Task<bool> needsFirstSync(CatalogDatabase &database, qint64 playlistId)
{
    SectionsDao sections(database);
    auto read = sections.readSectionState(playlistId, Section::live);
    const SectionState live = co_await read;
    co_return live.cur == 0;
}

// The coroutine holds its own playlist and screen, while container is a reference and must outlive
// every wait in the flow.
QCoro::Task<void> runPlaylistAction(ProviderContainer &container, Playlist playlist, bool isActive,
                                    PlaylistFlowScreen screen)
{
    // A screen that gives no texts gets the English ones.
    const AppLocalizations &l10n = screen.l10n ? *screen.l10n : appLocalizationsFor(AppLanguage::en);
    const qint64 id = playlist.id;
    const QString name = playlist.name;
    const auto shown = [&screen] { return screen.token.alive(); };
    // Returns focus to the card of this playlist. It does nothing once the screen is gone or when
    // no focusCard was set, so the exits below can call it without checking first.
    const auto backToCard = [&] {
        if (shown() && screen.focusCard)
            screen.focusCard(id);
    };

    auto sheet = showPlaylistActions(container, l10n, playlist, isActive);
    const std::optional<PlaylistAction> chosen = co_await sheet;
    if (!chosen || !shown()) {
        backToCard();
        co_return;
    }
    // The tab's snack bar, taken now: it outlives the tab's rebuilds.
    std::shared_ptr<SnackbarService> snack = container.read(snackbarServiceProvider());
    // Held weakly, so a long wait does not keep the router alive; it is locked at the moment of
    // use.
    std::weak_ptr<AppRouter> router = container.read(appRouterProvider());
    // Held for the whole flow, so the database object outlasts the waits below.
    std::shared_ptr<CatalogDatabase> db = container.read(catalogDatabaseProvider());
    const auto push = [&](const QString &location) {
        if (!shown())
            return;
        backToCard();
        if (auto r = router.lock())
            r->pushLocation(location);
    };
    // Reports the failure and restores focus, but does not end the flow: the caller has to return
    // after it.
    const auto failed = [&](const char *step, const std::exception_ptr &failure) {
        reportPlaylistFlowFailure(step, failure, shown() ? snack.get() : nullptr, l10n);
        backToCard();
    };

    switch (*chosen) {
    case PlaylistAction::makeActive: {
        auto ask = showPlaylistConfirmDialog(container, l10n, switchPlaylistConfirm(l10n, name));
        const bool yes = co_await ask;
        // Checked after the answer, so a yes that comes when the screen is gone does not switch
        // the playlist.
        if (!yes || !shown()) {
            backToCard();
            co_return;
        }
        // The exception is carried out of the try block, so that the code after it can look at the
        // screen first and then report.
        std::exception_ptr failure;
        bool firstSync = false;
        try {
            PlaylistsDao playlists(*db);
            auto activate = playlists.setActivePlaylist(id);
            co_await activate;
            // The switch is already done by now; without a screen there is no page to open, so the
            // read is spared. A read that throws is still reported as a failed switch.
            if (shown()) {
                auto read = needsFirstSync(*db, id);
                firstSync = co_await read;
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (!shown())
            co_return;
        if (failure) {
            failed("switch", failure);
            co_return;
        }
        // A playlist that needs its first sync goes to that page in place of the message.
        if (firstSync) {
            push(firstSyncLocation(id));
            co_return;
        }
        snack->replace(catalogueText(l10n, PlaylistsText::nowWatching, isolateFirstStrong(name)));
        backToCard();
        co_return;
    }
    case PlaylistAction::refresh: {
        auto ask = showPlaylistConfirmDialog(container, l10n, refreshPlaylistConfirm(l10n, name));
        const bool yes = co_await ask;
        // Unlike the switch, a yes still counts after the screen has gone: the request is sent and
        // only the message is left out.
        if (!yes) {
            backToCard();
            co_return;
        }
        try {
            container.read(syncTriggerProvider())->requestSync(id); // not awaited
        } catch (...) {
            logLine(QStringLiteral("Catalog refresh request failed: ") + failureText(std::current_exception()));
        }
        if (!shown())
            co_return;
        snack->replace(catalogueText(l10n, PlaylistsText::refreshingName, isolateFirstStrong(name)));
        backToCard();
        co_return;
    }
    // These actions only open a page, so they need neither a confirmation nor a result.
    case PlaylistAction::edit: push(playlistEditLocation(id)); co_return;
    case PlaylistAction::account: push(accountLocation(id)); co_return;
    case PlaylistAction::check: push(accountCheckRoute(id)); co_return;
    case PlaylistAction::rename: {
        auto ask = showRenameDialog(container, l10n, name);
        const std::optional<QString> newName = co_await ask;
        if (!newName) {
            backToCard();
            co_return;
        }
        std::exception_ptr failure;
        // The write can fail in two ways: an exception goes to failure, while a refused name comes
        // back as an issue in this result.
        Validated<QString> result;
        try {
            PlaylistsDao playlists(*db);
            auto write = playlists.renamePlaylist(id, *newName);
            result = co_await write;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!shown())
            co_return;
        if (failure) {
            failed("rename", failure);
            co_return;
        }
        // The dialog has already checked the name; this answers a refusal by the write itself.
        if (result.issue())
            snack->replace(catalogueText(l10n, PlaylistsText::enterName));
        backToCard();
        co_return;
    }
    case PlaylistAction::remove: {
        auto ask = showPlaylistConfirmDialog(container, l10n, removePlaylistConfirm(l10n, name));
        const bool yes = co_await ask;
        // As with refresh, a confirmed removal goes ahead even if the screen has gone; only what
        // follows on screen is dropped.
        if (!yes) {
            backToCard();
            co_return;
        }
        std::exception_ptr failure;
        // Overwritten by the removal's answer: false leads to the welcome page, true stays on this
        // screen.
        bool remaining = true;
        try {
            std::shared_ptr<SyncTrigger> trigger = container.read(syncTriggerProvider());
            auto removal = trigger->removePlaylist(id);
            remaining = co_await removal;
        } catch (...) {
            failure = std::current_exception();
        }
        if (!shown())
            co_return;
        if (failure) {
            failed("remove", failure);
            co_return;
        }
        if (!remaining) {
            if (auto r = router.lock())
                goToLocation(*r, QStringLiteral("/welcome"));
            co_return;
        }
        snack->replace(catalogueText(l10n, PlaylistsText::removedName, isolateFirstStrong(name)));
        // The removed playlist's card is no place to return to, so focus goes through
        // focusAfterRemoval instead of backToCard().
        if (screen.focusAfterRemoval)
            screen.focusAfterRemoval(id);
        co_return;
    }
    }
}

} // namespace torvel
