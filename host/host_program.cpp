/*
 * Carries encoded calls from the application module to the handler registered for their channel
 * and hands back the encoded reply, behind a table of C function pointers. The window works the
 * other way round: the module passes in its own operations, and a wrapper turns them into the
 * surface that the window channel drives. Construction registers both handlers and fills the
 * table, so the table is complete before it can be handed out.
 */
#include "host_program.h"

namespace torvel::host {

void HostMessenger::setHandler(const std::string &channel, Handler handler) { handlers_[channel] = std::move(handler); }

std::optional<channel::Bytes> HostMessenger::send(const std::string &channel, std::span<const std::uint8_t> call) const
{
    const auto it = handlers_.find(channel);
    if (it == handlers_.end() || !it->second)
        return std::nullopt;
    channel::MethodReply reply;
    try {
        // Decoding and handling share the try block, so a CodecError thrown inside a handler also
        // becomes "bad-call".
        reply = it->second(channel::decodeCall(call));
    } catch (const channel::CodecError &e) {
        reply = channel::MethodReply::error("bad-call", e.what());
    }
    return channel::encodeReply(reply);
}

std::optional<WindowPlacement> ModuleWindowSurface::placement()
{
    TorvelWindowPlacement p{};
    if (!ops_.placement || !ops_.placement(ops_.context, &p))
        return std::nullopt;
    return WindowPlacement{p.x, p.y, p.width, p.height, p.maximized != 0};
}

void ModuleWindowSurface::enterFullScreen()
{
    if (ops_.enterFullScreen)
        ops_.enterFullScreen(ops_.context);
}

void ModuleWindowSurface::restore(const WindowPlacement &placement)
{
    const TorvelWindowPlacement p{placement.x, placement.y, placement.width, placement.height,
                                  placement.maximized ? 1 : 0};
    if (ops_.restore)
        ops_.restore(ops_.context, &p);
}

void ModuleWindowSurface::activate()
{
    if (ops_.activate)
        ops_.activate(ops_.context);
}

HostProgram::HostProgram(InstallerPlatform &installer, SingleInstance *instance)
    : updates_(installer), instance_(instance)
{
    messenger_.setHandler("torvel/window",
                          [this](const channel::MethodCall &call) { return handleWindowCall(window_, call); });
    messenger_.setHandler("torvel/update",
                          [this](const channel::MethodCall &call) { return updates_.handleUpdateCall(call); });

    interface_.version = TORVEL_HOST_INTERFACE_VERSION;
    interface_.size = sizeof(TorvelHostInterface);
    interface_.host = this;
    interface_.send = [](void *host, const char *name, const std::uint8_t *data, std::size_t size, TorvelReplySink sink,
                         void *sinkContext) -> int {
        // The reply bytes die when this callback returns, so the sink must copy what it wants to
        // keep. A "not implemented" reply arrives as return value 1 with zero bytes, while an
        // unknown channel returns 0 without calling the sink.
        const auto reply = static_cast<HostProgram *>(host)->messenger_.send(name ? name : "", {data, size});
        if (!reply)
            return 0;
        if (sink)
            sink(sinkContext, reply->data(), reply->size());
        return 1;
    };
    interface_.setWindow = [](void *host, const TorvelWindowOps *ops) {
        static_cast<HostProgram *>(host)->setWindow(ops);
    };
    // Read once, here, so the instance must have acquired its role before this object is built.
    interface_.instanceSocket = instance ? instance->listenSocket() : -1;
    interface_.serviceInstanceSocket = [](void *host) { static_cast<HostProgram *>(host)->serviceInstanceSocket(); };
}

void HostProgram::setWindow(const TorvelWindowOps *ops)
{
    // Detach first: the assignment below destroys the old wrapper, and window_ must not be left
    // pointing at it.
    window_.setSurface(nullptr);
    surface_ = ops ? std::make_unique<ModuleWindowSurface>(*ops) : nullptr;
    window_.setSurface(surface_.get());
}

void HostProgram::serviceInstanceSocket()
{
    if (!instance_)
        return;
    // A start before the window exists changes nothing.
    instance_->service([this] {
        if (surface_)
            surface_->activate();
    });
}

} // namespace torvel::host
