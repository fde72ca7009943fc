/*
 * Turns window calls into full-screen switches on the current surface; the reply carries the state
 * read back after the request, so an entry without a readable placement answers success with
 * false.
 */
#include "window_channel.h"

namespace torvel::host {

void FullScreenWindow::setSurface(WindowSurface *surface)
{
    surface_ = surface;
    // Keeps a placement saved from the former surface off the new one: leaving does nothing until
    // an entry has saved afresh.
    active_ = false;
}

void FullScreenWindow::applyFullScreen(bool on)
{
    if (!surface_ || on == active_)
        return;
    if (on) {
        const auto current = surface_->placement();
        if (!current)
            return;
        saved_ = *current;
        surface_->enterFullScreen();
        active_ = true;
    } else {
        surface_->restore(saved_);
        active_ = false;
    }
}

channel::MethodReply handleWindowCall(HostWindow &window, const channel::MethodCall &call)
{
    using channel::MethodReply;
    if (call.method == "setFullScreen") {
        const bool *on = call.arguments.get<bool>();
        if (!on)
            return MethodReply::error("bad-arguments", "setFullScreen expects a bool");
        window.applyFullScreen(*on);
        return MethodReply::success(window.fullScreenActive());
    }
    if (call.method == "isFullScreen")
        return MethodReply::success(window.fullScreenActive());
    return MethodReply::notImplemented();
}

} // namespace torvel::host
