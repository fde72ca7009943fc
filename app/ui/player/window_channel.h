#pragma once
// The window's full-screen switch (one per container): the state the
// screens follow, applied by the host program over its channel
// "torvel/window". The state changes at once, before the window does; the
// host's answer then settles it.

#include "frame/async/screen_scope.h"
#include "frame/host_link.h"

#include <QObject>

#include <QCoroTask>

namespace torvel {

class WindowChannel : public QObject {
    Q_OBJECT
public:
    explicit WindowChannel(HostMessenger messenger = HostMessenger(), QObject *parent = nullptr);

    bool fullScreen() const { return fullScreen_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Nothing when disabled or unchanged. Otherwise the state is set at once
    // and "setFullScreen" goes to the host: a boolean answer becomes the
    // state, a null one keeps it, and any failure (an error reply, no
    // handler, a reply that cannot be read) sets it back. Each call applies
    // its own answer, in the order the answers come.
    void setFullScreen(bool fullScreen);

signals:
    void fullScreenChanged();

private:
    void assign(bool value);
    HostMessenger messenger_;
    bool fullScreen_ = false;
    bool enabled_ = true;
    ScreenScope scope_;
};

// What a reply of "setFullScreen" for `requested` makes of the state
// `current`.
bool fullScreenAfterReply(bool requested, bool current, const channel::MethodReply &reply);

} // namespace torvel
