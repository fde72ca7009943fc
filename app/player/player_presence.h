#pragma once
// Where the one player's video shows, and the services around it: the video
// slots of screens and the full-screen hosts (the player page), the screen
// wake lock, the subtitle style and picture in picture.

#include "frame/async/screen_scope.h"
#include "player/player_types.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace torvel {

class AppLocalizations;

// Preview slots of screens and the full-screen hosts. Every change notifies.
class VideoSlotRegistry : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // What a slot reports: rectangles in window coordinates.
    struct SlotEntry {
        QRectF fullRect;
        QRectF visibleRect; // clipped by the slot's ancestors; empty at the origin when nothing is left
        qreal borderRadius = 16;
        bool active = false;
        bool routeCurrent = true; // its page is the top one (true outside any page)
        quint64 sequence = 0;     // grows each time a slot becomes active
        QPointer<QObject> place;  // the item the picture moves into, if any
        bool operator==(const SlotEntry &) const = default;
    };

    // Stores the owner's report. An unchanged report does nothing; the slot
    // gets a new sequence only when it turns active (or first arrives active).
    void reportSlot(const void *owner, SlotEntry entry);
    // Marks the owner's slot active or not (creating it when missing).
    void setSlotActive(const void *owner, bool active);
    void removeSlot(const void *owner);
    bool hasActiveSlot() const;
    // The owner of the newest active slot, or none.
    const void *newestActiveSlot() const;
    const SlotEntry *slotOf(const void *owner) const;

    // The player page while it is shown; `leave` closes it.
    void addFullScreenHost(const void *owner, std::function<void()> leave);
    void removeFullScreenHost(const void *owner);
    bool hasFullScreenHost() const { return !hosts_.empty(); }
    // Runs the leave action of the newest host; nothing without one or once disposed.
    void leaveNewestFullScreenHost();

    // Runs `call` after the next frame of the window the slots are in (the
    // window's scheduler, once one is set); until then on the next turn of
    // the event loop.
    using FrameScheduler = std::function<void(std::function<void()>)>;
    void setFrameScheduler(FrameScheduler scheduler) { frames_ = std::move(scheduler); }
    void afterNextFrame(std::function<void()> call);

    // What the slot holding the picture says when playback has failed: the
    // player page's own words, which its host hands over; empty until then.
    using FailureWording = std::function<QString(const std::optional<PlayerFailure> &failure,
                                                 std::optional<int> maxConnections, const AppLocalizations &l10n)>;
    void setFailureWording(FailureWording wording);
    QString failureWording(const std::optional<PlayerFailure> &failure, std::optional<int> maxConnections,
                           const AppLocalizations &l10n) const;

    void dispose();
    bool isDisposed() const { return scope_.disposed(); }

signals:
    void changed();

private:
    FailureWording wording_;
    FrameScheduler frames_;
    std::map<const void *, SlotEntry> slots_;
    std::vector<std::pair<const void *, std::function<void()>>> hosts_; // in registration order
    quint64 sequence_ = 0;
    // Ended by dispose(): no slot or host is taken afterwards.
    ScreenScope scope_;
};

// Keeps the screen on while something plays. Calls may fail.
class ScreenWakeLock {
public:
    virtual ~ScreenWakeLock() = default;
    virtual QCoro::Task<void> switchOn() = 0;
    virtual QCoro::Task<void> switchOff() = 0;
};

// The desktop's screen saver inhibition (org.freedesktop.ScreenSaver on the
// session bus); without a session bus every call fails.
class DesktopScreenWakeLock : public ScreenWakeLock {
public:
    QCoro::Task<void> switchOn() override;
    QCoro::Task<void> switchOff() override;

private:
    struct State {
        bool wanted = false; // the last call asked for the screen to stay on
        bool asking = false; // an inhibition is under way
        std::optional<uint> cookie;
    };
    static QCoro::Task<void> release(std::shared_ptr<State> state);
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// How the subtitle layer is scaled with the video.
enum class SubtitleFit { scaleDown, contain, cover, fill };
TORVEL_ENUM_TABLE(SubtitleFit, {scaleDown, u"scaleDown"}, {contain, u"contain"}, {cover, u"cover"}, {fill, u"fill"});

// The look of text subtitles, which the player screen draws itself.
struct SubtitleStyle {
    SubtitleFit fit = SubtitleFit::contain;
    SubSize size = SubSize::medium;
    SubBackground background = SubBackground::translucent;
    bool operator==(const SubtitleStyle &) const = default;
};
inline size_t qHash(const SubtitleStyle &v, size_t seed = 0)
{
    return value::hashFields(seed, v.fit, v.size, v.background);
}

// The subtitle fit that goes with an aspect mode.
SubtitleFit subtitleFitFor(AspectMode aspect);

// The current subtitle style; notifies only on change.
class SubtitleStyleState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const SubtitleStyle &value() const { return value_; }
    void setValue(const SubtitleStyle &value);
    // How high above the bottom of the window the player's controls reach
    // while they show, 0 while they do not: the text subtitles of the full
    // window stand above them.
    qreal controlsReach() const { return controlsReach_; }
    void setControlsReach(qreal height);

signals:
    void changed();

private:
    SubtitleStyle value_;
    qreal controlsReach_ = 0;
};

// Picture in picture. This form is the inert one of every platform without
// a picture-in-picture window: nothing is sent, it is never supported and
// never active. The channel form (picture_in_picture.h) talks to a platform
// that has one.
class PictureInPictureService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isActive() const { return false; }
    virtual QCoro::Task<bool> isSupported();
    virtual QCoro::Task<bool> enter(int aspectNum, int aspectDen);
    virtual QCoro::Task<void> setAutoEnter(bool enabled, int aspectNum = 16, int aspectDen = 9);

signals:
    void activeChanged(bool active);
};

} // namespace torvel
