#pragma once
// The module's link to torvel_player: the host interface it got at its
// entry, calls on the host's method channels, and the main window handed to
// the host (full screen, activation by a later start).

#include "channel/host_interface.h"
#include "channel/method_codec.h"

#include <coroutine>
#include <functional>
#include <string>

class QQuickWindow;

namespace torvel {

// Kept for the whole process; an interface of an unknown version or size
// counts as none.
void setHostInterface(const TorvelHostInterface *host);
const TorvelHostInterface *hostInterface();

// Calls on the host's channels. The host answers at once, but the reply is
// delivered from the event loop, so callers always see it later. A channel
// without a handler (or no host at all) replies the error "no-handler".
class HostMessenger {
public:
    using Done = std::function<void(channel::MethodReply)>;
    explicit HostMessenger(const TorvelHostInterface *host = hostInterface()) : host_(host) {}
    void invoke(const std::string &channelName, const channel::MethodCall &call, Done done) const;

    // The awaitable form; keep it in a named variable while it is awaited
    // (`auto c = messenger.call(...); co_await c;`): g++ 12 destroys
    // temporaries inside a co_await expression wrongly.
    class Call {
    public:
        Call(const TorvelHostInterface *host, std::string channelName, channel::MethodCall call)
            : host_(host), channel_(std::move(channelName)), call_(std::move(call))
        {}
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiting)
        {
            HostMessenger(host_).invoke(channel_, call_, [this, waiting](channel::MethodReply reply) {
                reply_ = std::move(reply);
                waiting.resume();
            });
        }
        channel::MethodReply await_resume() { return std::move(reply_); }

    private:
        const TorvelHostInterface *host_;
        std::string channel_;
        channel::MethodCall call_;
        channel::MethodReply reply_;
    };
    Call call(std::string channelName, channel::MethodCall call) const
    {
        return {host_, std::move(channelName), std::move(call)};
    }

private:
    const TorvelHostInterface *host_;
};

// Gives the host the window's operations while it lives, and watches the
// single-instance socket: another start shows the window (restored when
// minimised), raises and activates it.
void attachHostWindow(QQuickWindow *window, const TorvelHostInterface *host = hostInterface());

} // namespace torvel
