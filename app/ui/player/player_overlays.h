#pragma once
// What stands over the player's video: the one centred overlay (a prompt
// waiting for a decision, why nothing plays, loading, reconnecting, the
// buffering ring) and the two notices (the controller's extra notice and the
// engine's decoder notice), each with its texts and actions.

#include "frame/l10n/app_localizations.h"
#include "player/player_controller.h"
#include "player/player_engine.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>
#include <variant>

namespace torvel {

// What a card's button does; the player page runs it.
enum class OverlayAction {
    retry,
    back,
    resume,
    startOver,
    keepWatching,
    stopSleep,
    playNow,
    cancelAutoplay,
    useMode,
    dismiss
};
TORVEL_ENUM_TABLE(OverlayAction, {retry, u"retry"}, {back, u"back"}, {resume, u"resume"}, {startOver, u"startOver"},
                  {keepWatching, u"keepWatching"}, {stopSleep, u"stopSleep"}, {playNow, u"playNow"},
                  {cancelAutoplay, u"cancelAutoplay"}, {useMode, u"useMode"}, {dismiss, u"dismiss"});

struct NoticeAction {
    QString label;
    QString icon;
    bool primary = false;
    OverlayAction action = OverlayAction::dismiss;
    bool operator==(const NoticeAction &) const = default;
};

struct PlayerPromptCard {
    QString key;
    QString icon;
    QString title;
    std::optional<QString> itemLine;
    std::optional<QString> message;
    QList<NoticeAction> actions;
    bool danger = false;
    std::optional<int> countdown; // seconds left of 10
    // The one action that takes the focus: the first primary, else the first.
    int focusIndex() const;
    bool operator==(const PlayerPromptCard &) const = default;
};

struct PlayerMessagePanel {
    QString title; // may be empty
    QString message;
    bool operator==(const PlayerMessagePanel &) const = default;
};

struct BufferingRing {
    bool operator==(const BufferingRing &) const = default;
};

using PlayerStateOverlay = std::variant<std::monostate, PlayerPromptCard, PlayerMessagePanel, BufferingRing>;

struct PromptInputs {
    bool playbackDown = false;
    std::optional<ResumePrompt> resume;
    bool sleepPaused = false;
    struct NextOffer {
        QString label;
        std::optional<QString> secondary;
        std::optional<int> remaining; // none: not counting down
    };
    std::optional<NextOffer> next;
};

struct StateInputs {
    PlayerSnapshot snapshot;
    // The title of the page's last request, for the loading panel.
    std::optional<QString> lastTitle;
    int reconnect = 0;
    std::optional<int> maxConnections;
};

// m:ss below an hour, h:mm:ss from one hour; negative as 0.
QString formatPlaybackPosition(Duration position);
QString failureMessage(const std::optional<PlayerFailure> &failure, std::optional<int> maxConnections,
                       const AppLocalizations &l);
QString reconnectingText(int attempt, const AppLocalizations &l);
// "Default", "Performance" or "Software".
QString decoderModeLabel(DecoderMode mode, const AppLocalizations &l);

// The prompt waiting for a decision; none while playback is down.
std::optional<PlayerPromptCard> playerPrompt(const PromptInputs &in, const AppLocalizations &l);
// The overlay that tells the state, used when no prompt stands.
PlayerStateOverlay playerStateOverlay(const StateInputs &in, const AppLocalizations &l);

struct PlayerNoticeCard {
    QString key;
    QString message;
    QList<NoticeAction> actions;
    bool operator==(const PlayerNoticeCard &) const = default;
};

// None without a notice, and while a decoder notice stands.
std::optional<PlayerNoticeCard> extraNoticeCard(const std::optional<PlayerExtraNotice> &notice, bool decoderNoticeShown,
                                                const AppLocalizations &l);
std::optional<PlayerNoticeCard> decoderNoticeCard(const std::optional<EngineNotice> &notice, const AppLocalizations &l);

// The forms QML reads: "kind" ("card", "panel", "ring" or "" for nothing)
// and the fields of the piece; actions as a list of maps.
QVariantMap overlayMap(const PlayerStateOverlay &overlay);
QVariantMap noticeMap(const std::optional<PlayerNoticeCard> &card);

} // namespace torvel
