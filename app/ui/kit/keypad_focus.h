#pragma once
// The focus state of the numeric keypad: which of its twelve keys can be
// used (and so take the focus), the key that has the focus, the last digit
// or Delete key focused, a focus request waiting for its key, and the repair
// that brings the focus back after the next frame when the pad becomes
// usable again.
//
// Keys are numbered row by row: 0..8 are "1".."9", 9 Delete, 10 "0" and 11
// Cancel. Digits and Delete can be used while the pad is enabled and not
// busy; Cancel always.
//
//   KeypadFocus { enabled: pad.enabled; busy: pad.busy
//                 onFocusRequested: (index) => keys.itemAt(index).forceActiveFocus() }

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace torvel {

class KeypadFocus : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY usabilityChanged)
    Q_PROPERTY(bool busy READ busy WRITE setBusy NOTIFY usabilityChanged)
    // Digits and Delete can be used.
    Q_PROPERTY(bool usableNow READ usableNow NOTIFY usabilityChanged)
    // The key that has the focus, -1 for none.
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY changed)
    // The last focused key other than Cancel ("5" at first).
    Q_PROPERTY(int lastFocused READ lastFocused NOTIFY changed)
    // A focusKey whose key could not take the focus yet, -1 for none.
    Q_PROPERTY(int pendingIndex READ pendingIndex NOTIFY changed)
    Q_PROPERTY(bool repairScheduled READ repairScheduled NOTIFY changed)

public:
    static constexpr int kKeys = 12;
    static constexpr int kFive = 4;
    static constexpr int kDelete = 9;
    static constexpr int kZero = 10;
    static constexpr int kCancel = 11;

    explicit KeypadFocus(QObject *parent = nullptr);

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    bool usableNow() const { return enabled_ && !busy_; }
    int focusedIndex() const { return focused_; }
    int lastFocused() const { return last_; }
    int pendingIndex() const { return pending_; }
    bool repairScheduled() const { return repairScheduled_; }

    // Whether key `index` can be used and take the focus.
    Q_INVOKABLE bool usable(int index) const;
    // What a key shows: "1".."9", "0"; empty for Delete and Cancel.
    Q_INVOKABLE static QString digitOf(int index);
    // The pad's key gained or lost the active focus.
    Q_INVOKABLE void keyFocusChanged(int index, bool focused);
    // Focuses key `index` now when it can take the focus, else once it can.
    Q_INVOKABLE void focusKey(int index);
    // The pad appeared: "5" asks for the focus.
    Q_INVOKABLE void appeared() { focusKey(kFive); }

    // How the repair waits for the next frame (after the owner's next frame
    // by default; tests run the calls themselves).
    using FrameScheduler = std::function<void(std::function<void()>)>;
    void setFrameScheduler(FrameScheduler scheduler) { afterFrame_ = std::move(scheduler); }

signals:
    // Whether the digits can be used changed.
    void usabilityChanged();
    // The focused, last, pending index or the repair changed.
    void changed();
    // The pad moves the active focus to key `index`.
    void focusRequested(int index);

private:
    void takeUsability(bool wasUsable);
    void scheduleRepair();
    void repair();
    void request(int index);

    bool enabled_ = true;
    bool busy_ = false;
    int focused_ = -1;
    int last_ = kFive;
    int pending_ = -1;
    bool repairScheduled_ = false;
    FrameScheduler afterFrame_;
};

} // namespace torvel
