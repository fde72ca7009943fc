#pragma once
// The first-sync gate of one playlist: it follows the playlist, the active
// playlist id, the playlist's section rows and its catalog progress, shows
// each section's state and the overall percentage, opens Live TV once the
// live section is ready (after the frame that shows it, when the playlist is
// the active one), offers to switch to it otherwise, and shows the login or
// provider failure of the sync with its ways out. It never starts a sync by
// itself (only "Retry" asks for one) and leaves at most once.

#include "frame/l10n/l10n_bridge.h"
#include "frame/provider_container.h"
#include "ui/kit/screen_page.h"
#include "ui/live/first_sync_gate.h"
#include "ui/live/live_texts.h"

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace torvel {

class SyncProgressFeed;

// What the gate acts with.
struct LiveEntryGateServices {
    // Replaces the current location.
    std::function<void(const QString &)> go;
    // Puts a location on top of the gate.
    std::function<void(const QString &)> push;
    std::function<void(qint64 playlistId)> requestSync;
    std::function<QCoro::Task<void>(qint64 playlistId)> setActivePlaylist;
    // The start-screen location at the moment of asking.
    std::function<QString()> startLocation;
    // The gate's page is the one shown; unset counts as shown.
    std::function<bool()> onScreen;
    // Runs the callback after the next frame of the gate's window.
    std::function<void(std::function<void()>)> afterFrame;
};

// An action of the page as its button draws it: the action's key (what
// `activate` takes, also the button's key after "first-sync-"), label and icon.
class FirstSyncAction {
    Q_GADGET
    QML_VALUE_TYPE(firstSyncAction)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)

public:
    QString key;
    QString label;
    QString icon;
    bool operator==(const FirstSyncAction &) const = default;
};

// A row of the progress card: the section's name, icon and tone, and its
// state's chip (key, label, icon, tone).
class FirstSyncSectionRow {
    Q_GADGET
    QML_VALUE_TYPE(firstSyncSection)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(int tone MEMBER tone CONSTANT)
    Q_PROPERTY(QString chipKey MEMBER chipKey CONSTANT)
    Q_PROPERTY(QString stateLabel MEMBER stateLabel CONSTANT)
    Q_PROPERTY(QString stateIcon MEMBER stateIcon CONSTANT)
    Q_PROPERTY(int stateTone MEMBER stateTone CONSTANT)

public:
    QString name;
    QString icon;
    int tone = 0;
    QString chipKey;
    QString stateLabel;
    QString stateIcon;
    int stateTone = 0;
    bool operator==(const FirstSyncSectionRow &) const = default;
};

// The progress card's figures from the last progress the playlist's sync
// reported: the percentage and the bar's fill.
class FirstSyncProgressPart : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    // "NN%" in a left-to-right isolate; empty without a finite fraction.
    Q_PROPERTY(QString percentText READ percentText NOTIFY changed)
    // The bar's fill, 0..1; -1 draws the skeleton bar.
    Q_PROPERTY(double barFill READ barFill NOTIFY changed)
public:
    using QObject::QObject;

    const std::optional<SyncProgress> &progress() const { return progress_; }
    void setProgress(const SyncProgress &progress);
    QString percentText() const;
    double barFill() const;

signals:
    void changed();

private:
    std::optional<SyncProgress> progress_;
};

class LiveEntryGatePage : public torvel::ScreenPage {
    Q_OBJECT
    QML_ELEMENT
    // The page's fixed texts in the language of its texts.
    Q_PROPERTY(torvel::LiveTexts labels READ labels NOTIFY textsChanged)
    // The playlist id, read from the page's location.
    Q_PROPERTY(qint64 playlistId READ playlistId NOTIFY pageChanged)
    // Gone, Progress or Failed.
    Q_PROPERTY(torvel::LiveEntryGatePage::View view READ view NOTIFY changed)
    // The header's title and message.
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // "waiting", "loading" or "ready" for live, movie and series.
    Q_PROPERTY(QStringList sectionStates READ sectionStates NOTIFY changed)
    Q_PROPERTY(bool loginFailure READ loginFailure NOTIFY changed)
    Q_PROPERTY(bool offerSwitch READ offerSwitch NOTIFY changed)
    Q_PROPERTY(bool navigated READ navigated NOTIFY changed)
    // The playlist's name; empty while unknown.
    Q_PROPERTY(QString playlistName READ playlistName NOTIFY changed)
    // The header: icon and the chip's tone (a Theme.Tone value).
    Q_PROPERTY(QString headerIcon READ headerIcon NOTIFY changed)
    Q_PROPERTY(int chipTone READ chipTone NOTIFY changed)
    // The failure card's buttons, first to last ("changeLogin" or "retry",
    // "editPlaylist", "playlists").
    Q_PROPERTY(QStringList failureActions READ failureActions NOTIFY changed)
    Q_PROPERTY(torvel::FirstSyncProgressPart *progress READ progress CONSTANT)
public:
    explicit LiveEntryGatePage(QObject *parent = nullptr);
    LiveEntryGatePage(qint64 playlistId, LiveEntryGateServices services, QObject *parent = nullptr);
    ~LiveEntryGatePage() override;

    enum class View { Gone, Progress, Failed };
    Q_ENUM(View)

    qint64 playlistId() const { return inputs_.playlistId; }
    View view() const;
    bool loginFailure() const { return view_.loginFailure; }
    bool offerSwitch() const { return view_.offerSwitch; }
    bool navigated() const { return exit_.navigated(); }
    QString playlistName() const { return playlistName_; }
    QString headerIcon() const;
    int chipTone() const;
    QStringList failureActions() const;
    FirstSyncProgressPart *progress() const { return progress_; }
    const FirstSyncView &state() const { return view_; }

    QString title() const;
    QString message() const;
    QStringList sectionStates() const;

    // Section 0..2 (live, movie, series): its name, key, icon and tone.
    Q_INVOKABLE QString sectionName(int section, torvel::L10nTexts *texts) const;
    Q_INVOKABLE static QString sectionKey(int section);
    Q_INVOKABLE static QString sectionIcon(int section);
    Q_INVOKABLE static int sectionTone(int section);
    // A state's chip: "Waiting", "Loading" or "Ready", its icon and tone.
    Q_INVOKABLE static QString stateLabel(const QString &state, torvel::L10nTexts *texts);
    Q_INVOKABLE static QString stateIcon(const QString &state);
    Q_INVOKABLE static int stateTone(const QString &state);
    // The page's other texts by name ("goneTitle", "goneMessage",
    // "progressTitle", "readyTitle", "readyMessage") and the actions' labels
    // and icons ("switchOpen", "keepCurrent", "background", "retry",
    // "changeLogin", "editPlaylist", "playlists").
    // The fixed texts in the language of `texts`.
    torvel::LiveTexts labels() const;
    // The label of a failure action.
    Q_INVOKABLE static QString actionLabel(const QString &action, torvel::L10nTexts *texts);
    Q_INVOKABLE static QString actionIcon(const QString &action);
    // An action's button, and section 0..2's row in state `state`
    // ("waiting", "loading" or "ready").
    Q_INVOKABLE static torvel::FirstSyncAction action(const QString &key, torvel::L10nTexts *texts);
    Q_INVOKABLE torvel::FirstSyncSectionRow sectionRow(int section, const QString &state,
                                                       torvel::L10nTexts *texts) const;
    Q_INVOKABLE void activate(const QString &action);

    // The watched values; each one rebuilds the view.
    void setPlaylist(std::optional<QString> name); // none: the playlist does not exist
    void setProgress(const SyncProgress &progress);
    void setActivePlaylistId(std::optional<qint64> id);
    void setGenerations(std::array<qint64, 3> generations);

    // The gate's ways out; nothing once it has left or while its page is covered.
    bool go(const QString &location);
    QCoro::Task<void> switchAndOpenLive();

signals:
    void changed();

protected:
    // The page sets its location after the component is complete.
    bool canStart() const override { return inputs_.playlistId > 0; }
    void start() override;
    void pageLocationChanged() override;
    void languageChanged() override { emit changed(); }

private:
    void begin(LiveEntryGateServices services);
    void follow(ProviderContainer &container);
    void rebuild();

    // Every input but the progress, which its part keeps.
    FirstSyncInputs inputs_;
    FirstSyncView view_;
    QString playlistName_;
    // Set once the gate has begun, by start() or by the test constructor.
    std::optional<LiveEntryGateServices> services_;
    FirstSyncExit exit_;
    FirstSyncProgressPart *progress_;
    std::shared_ptr<SyncProgressFeed> feed_;
    std::shared_ptr<QObject> active_;
};

} // namespace torvel
