#pragma once
// The player's options panel: the pages (a main page of one row per setting
// with its value, a page of choices per setting, the stream information),
// the rows and choices each page lists with their texts, the page holder
// with its focus memory, and the queue of keys pressed while a page is
// being replaced.

#include "frame/l10n/app_localizations.h"
#include "player/player_controller.h"
#include "player/stream_stats.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <optional>
#include <variant>

namespace torvel {

enum class PlayerOptionsPage { main, audio, subtitles, speed, picture, sleep, audioOutput, info };
TORVEL_ENUM_TABLE(PlayerOptionsPage, {main, u"main"}, {audio, u"audio"}, {subtitles, u"subtitles"}, {speed, u"speed"},
                  {picture, u"picture"}, {sleep, u"sleep"}, {audioOutput, u"audioOutput"}, {info, u"info"});

// "2×", "0.75×", isolated.
QString formatSpeedLabel(double speed);
QString aspectModeLabel(AspectMode mode, const AppLocalizations &l);

// What the panel shows of playback.
struct OptionsInputs {
    PlayerTracks tracks;
    double speed = 1.0;
    AspectMode aspect = AspectMode::fit;
    SleepTimerState sleep;
    AudioOutput audioOutput = AudioOutput::normal;
    std::optional<PlayableMedia> media;
    DecoderMode decoderMode = DecoderMode::automatic;
    std::optional<int> videoWidth;
    std::optional<int> videoHeight;
};

struct PlayerOptionRowValue {
    PlayerOptionsPage page = PlayerOptionsPage::main;
    QString label;
    std::optional<QString> value;
    QString icon;
    bool operator==(const PlayerOptionRowValue &) const = default;
};

// What a choice does when chosen.
using OptionChoiceAction = std::variant<QString /*audio or subtitle track id*/, double /*speed*/, AspectMode,
                                        int /*sleep minutes*/, AudioOutput>;

struct PlayerOptionChoice {
    QString label;
    bool selected = false;
    std::optional<QString> detail;
    OptionChoiceAction action;
    bool operator==(const PlayerOptionChoice &) const = default;
};

// The rows of the main page, in order, only those that apply.
QList<PlayerOptionRowValue> optionsMainRows(const OptionsInputs &in, const AppLocalizations &l);
// The choices of a choice page (none for main and info).
QList<PlayerOptionChoice> optionsChoices(PlayerOptionsPage page, const OptionsInputs &in, const AppLocalizations &l);
QString optionsPageTitle(PlayerOptionsPage page, const AppLocalizations &l);
// The first selected choice, else 0.
int initialChoice(const QList<PlayerOptionChoice> &choices);

// The seven rows of the stream information page: label and value ("—"
// when unknown), with the snapshot's size standing in for a missing one.
struct StreamInfoRow {
    QString icon;
    QString label;
    QString value;
    bool operator==(const StreamInfoRow &) const = default;
};
QList<StreamInfoRow> streamInfoRows(const StreamStats &stats, std::optional<int> snapshotWidth,
                                    std::optional<int> snapshotHeight, const AppLocalizations &l);

// The page holder of one player page: the panel always opens on the main
// page, and the main page puts the focus back on the row of the page just
// closed.
class PlayerOptionsPanel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    PlayerOptionsPage page() const { return page_; }
    std::optional<PlayerOptionsPage> returnPage() const { return returnPage_; }
    void openPage(PlayerOptionsPage page);
    // On a sub-page: remembers it, shows the main page and answers true.
    bool closePage();
    void backToMain();
    std::optional<PlayerOptionsPage> takeReturnPage() { return std::exchange(returnPage_, std::nullopt); }

    // Keys pressed while a page is being replaced are queued and replayed on
    // the new page. The view begins a transition on each page change and
    // drains the queue after the new page's first frame.
    void beginTransition() { transition_ = true; }
    bool inTransition() const { return transition_; }
    // The key filter: true when the event is taken (queued, or a swallowed
    // repeat). Only arrows and the activation keys are queued.
    bool filterKey(int key, bool press, bool repeat);
    // The next queued key; none ends the transition.
    std::optional<int> takeQueuedKey();
    void endTransition() { transition_ = false; }
    qsizetype queuedKeys() const { return queue_.size(); }

signals:
    void changed();

private:
    PlayerOptionsPage page_ = PlayerOptionsPage::main;
    std::optional<PlayerOptionsPage> returnPage_;
    bool transition_ = false;
    QList<int> queue_;
};

} // namespace torvel
