#pragma once
// What stands over the player's video: the one centred overlay (a prompt
// waiting for a decision, why nothing plays, loading, reconnecting, the
// buffering ring) and the two notices (the controller's extra notice and the
// engine's decoder notice), each with its texts and actions.

#include "frame/l10n/app_localizations.h"
#include "player/player_controller.h"
#include "player/player_engine.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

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

// A button of a card as QML draws it; `action` is the OverlayAction's name.
class PlayerActionView {
    Q_GADGET
    QML_VALUE_TYPE(playerAction)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool primary MEMBER primary CONSTANT)
    Q_PROPERTY(QString action MEMBER action CONSTANT)

public:
    QString label;
    QString icon;
    bool primary = false;
    QString action;
    bool operator==(const PlayerActionView &) const = default;
};

// What the centred overlay draws: nothing, a prompt card, a message panel
// or the buffering ring.
class PlayerOverlayKind : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the kinds of the player's overlay")
public:
    enum class Kind { None, Card, Panel, Ring };
    Q_ENUM(Kind)
};

// The centred overlay as QML draws it; the fields its kind has not are
// empty (countdown -1: none).
// The card's actions go apart (PlayerActionView rows), so that its buttons
// stay while the countdown runs.
class PlayerOverlayView {
    Q_GADGET
    QML_VALUE_TYPE(playerOverlay)
    Q_PROPERTY(torvel::PlayerOverlayKind::Kind kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString itemLine MEMBER itemLine CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(bool danger MEMBER danger CONSTANT)
    Q_PROPERTY(int countdown MEMBER countdown CONSTANT)
    Q_PROPERTY(int focusIndex MEMBER focusIndex CONSTANT)

public:
    PlayerOverlayKind::Kind kind = PlayerOverlayKind::Kind::None;
    QString key;
    QString icon;
    QString title;
    QString itemLine;
    QString message;
    bool danger = false;
    int countdown = -1;
    int focusIndex = -1;
    bool operator==(const PlayerOverlayView &) const = default;
};

// A notice card as QML draws it; `kind` is "notice", or "" without one.
class PlayerNoticeView {
    Q_GADGET
    QML_VALUE_TYPE(playerNotice)
    Q_PROPERTY(QString kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    // PlayerActionView values.
    Q_PROPERTY(QVariantList actions MEMBER actions CONSTANT)

public:
    QString kind;
    QString key;
    QString message;
    QVariantList actions;
    bool shown() const { return !kind.isEmpty(); }
    bool operator==(const PlayerNoticeView &) const = default;
};

// The overlay, its card's actions and a notice as QML draws them.
PlayerOverlayView overlayView(const PlayerStateOverlay &overlay);
QVariantList overlayActionViews(const PlayerStateOverlay &overlay);
PlayerNoticeView noticeView(const std::optional<PlayerNoticeCard> &card);

} // namespace torvel
