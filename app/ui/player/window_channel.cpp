/*
 * A request goes through assign() twice: first with the wanted value, then with what
 * fullScreenAfterReply() makes of the host's answer. The signal fires only when the value really
 * changes.
 */
#include "ui/player/window_channel.h"

namespace torvel {

namespace {

// Takes the messenger by value, so the coroutine holds its own copy while it waits.
QCoro::Task<channel::MethodReply> fullScreenReply(HostMessenger messenger, bool on)
{
    HostMessenger::Call call = messenger.call("torvel/window", {"setFullScreen", channel::Value(on)});
    co_return co_await call;
}

} // namespace

WindowChannel::WindowChannel(HostMessenger messenger, QObject *parent) : QObject(parent), messenger_(messenger) {}

void WindowChannel::assign(bool value)
{
    if (fullScreen_ == value)
        return;
    fullScreen_ = value;
    emit fullScreenChanged();
}

void WindowChannel::setFullScreen(bool fullScreen)
{
    if (!enabled_ || fullScreen == fullScreen_)
        return;
    assign(fullScreen);
    scope_.run(fullScreenReply(messenger_, fullScreen), [this, fullScreen](const channel::MethodReply &reply) {
        // fullScreen_ is read when the reply arrives: after true and then false are requested, a
        // null reply to the first leaves false in place.
        assign(fullScreenAfterReply(fullScreen, fullScreen_, reply));
    });
}

bool fullScreenAfterReply(bool requested, bool current, const channel::MethodReply &reply)
{
    if (reply.kind != channel::MethodReply::Kind::success)
        return !requested;
    if (const bool *answer = reply.result.get<bool>())
        return *answer;
    if (reply.result.isNull())
        return current;
    // Anything but a boolean or null cannot be read as the answer.
    return !requested;
}

} // namespace torvel
