#pragma once
// What activating a playlist card on the playlists tab does: a sheet of the
// actions that apply to the playlist, then the short flow of the chosen one
// (switching the active playlist, refreshing its catalog, editing, renaming,
// its account page or connection check, removing it) with its confirmations,
// its service calls, its navigation and its snack bar. The dialogs are
// requests of the container's DialogService; every step after a wait first
// checks that the tab is still shown (its ScreenScope token): a flow whose
// screen went neither navigates nor shows anything. A failed service call is
// logged and shown as "Could not change this playlist. Try again.", and
// changes nothing more.

#include "frame/async/screen_scope.h"
#include "frame/enum_table.h"
#include "frame/l10n/app_localizations.h"
#include "frame/provider_container.h"
#include "sources/input_validation.h"
#include "sources/playlist.h"
#include "ui/kit/dialog_service.h"

#include <QCoroTask>

#include <functional>
#include <optional>
#include <vector>

namespace torvel {

class CatalogDatabase;

enum class PlaylistAction { makeActive, refresh, edit, rename, account, check, remove };
// The names in the rows' keys ("playlist-action-" + name).
TORVEL_ENUM_TABLE(PlaylistAction, {makeActive, u"makeActive"}, {refresh, u"refresh"}, {edit, u"edit"},
                  {rename, u"rename"}, {account, u"account"}, {check, u"check"}, {remove, u"remove"});

// The actions in sheet order: a blocked playlist's "Change login" first,
// "Make active" for an inactive one, then refresh, edit (when not blocked),
// rename, account, check and remove.
std::vector<PlaylistAction> playlistActionsFor(const Playlist &playlist, bool isActive);

// A sheet row of the action: label, icon, tone and key; "Edit" of a blocked
// playlist is "Change login" (key icon, danger tone).
SheetRow playlistActionRow(PlaylistAction action, bool authBlocked, const AppLocalizations &l10n);

// The sheet of the card's playlist: its name, the prompt, the rows (the
// first focused). The chosen action, none when it was closed otherwise.
QCoro::Task<std::optional<PlaylistAction>> showPlaylistActions(ProviderContainer &container,
                                                               const AppLocalizations &l10n, const Playlist &playlist,
                                                               bool isActive);

// A confirmation of the playlists tab: a badge of the header icon above the
// title (danger tone when destructive, else brand), the message, "Cancel"
// (focused first) and the confirm button with its label and icon (a danger
// button when destructive).
struct PlaylistConfirm {
    QString confirmIcon;
    QString confirmLabel;
    bool destructive = false;
    QString headerIcon;
    QString message;
    QString title;
};
DialogRequest playlistConfirmRequest(const PlaylistConfirm &confirm, const AppLocalizations &l10n);
QCoro::Task<bool> showPlaylistConfirmDialog(ProviderContainer &container, const AppLocalizations &l10n,
                                            PlaylistConfirm confirm);
PlaylistConfirm switchPlaylistConfirm(const AppLocalizations &l10n, const QString &name);
PlaylistConfirm refreshPlaylistConfirm(const AppLocalizations &l10n, const QString &name);
PlaylistConfirm removePlaylistConfirm(const AppLocalizations &l10n, const QString &name);

// The rename dialog's rule, the same as the write's: the cleaned name, or
// "Use 60 characters or fewer" for a longer one and "Enter a name" for
// anything else that is refused (an empty name).
TextEntryVerdict renameVerdict(const QString &text, const AppLocalizations &l10n);
// The rename dialog over the current name: the cleaned new name, none when
// cancelled.
DialogRequest renameDialogRequest(const AppLocalizations &l10n, const QString &name);
QCoro::Task<std::optional<QString>> showRenameDialog(ProviderContainer &container, const AppLocalizations &l10n,
                                                     QString name);

// Whether the live section of the playlist was never made current.
QCoro::Task<bool> needsFirstSync(CatalogDatabase &database, qint64 playlistId);

// The tab's side of a flow: its life, its language and where the focus goes
// when the flow ends on the tab: back to a card (its id), or, after a
// removal, to the card that took the removed one's place.
struct PlaylistFlowScreen {
    ScreenScope::Token token;
    const AppLocalizations *l10n = nullptr;
    std::function<void(qint64 playlistId)> focusCard;
    std::function<void(qint64 removedId)> focusAfterRemoval;
};

// The whole flow of one card activation; returns when it ends.
QCoro::Task<void> runPlaylistAction(ProviderContainer &container, Playlist playlist, bool isActive,
                                    PlaylistFlowScreen screen);

} // namespace torvel
