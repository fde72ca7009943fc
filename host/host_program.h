#pragma once
// The host's side of the module's entry: the channels it answers, the
// module's window, and the single-instance socket, behind the C interface of
// channel/host_interface.h.

#include "channel/host_interface.h"
#include "channel/method_codec.h"
#include "single_instance.h"
#include "update_channel.h"
#include "window_channel.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace torvel::host {

// Channel names to handlers; a handler answers before it returns.
class HostMessenger {
public:
    using Handler = std::function<channel::MethodReply(const channel::MethodCall &)>;
    void setHandler(const std::string &channel, Handler handler);
    // The encoded reply of an encoded call; none when the channel has no
    // handler. A call that cannot be decoded gets the error "bad-call".
    std::optional<channel::Bytes> send(const std::string &channel, std::span<const std::uint8_t> call) const;

private:
    std::map<std::string, Handler> handlers_;
};

// The module's window through its operations.
class ModuleWindowSurface final : public WindowSurface {
public:
    explicit ModuleWindowSurface(const TorvelWindowOps &ops) : ops_(ops) {}
    std::optional<WindowPlacement> placement() override;
    void enterFullScreen() override;
    void restore(const WindowPlacement &placement) override;
    void activate();

private:
    TorvelWindowOps ops_;
};

class HostProgram {
public:
    HostProgram(InstallerPlatform &installer, SingleInstance *instance);
    HostProgram(const HostProgram &) = delete;
    HostProgram &operator=(const HostProgram &) = delete;

    // The interface handed to the module; valid while this object lives.
    const TorvelHostInterface *interface() const { return &interface_; }
    const HostMessenger &messenger() const { return messenger_; }
    void setWindow(const TorvelWindowOps *ops);
    void serviceInstanceSocket();

private:
    HostMessenger messenger_;
    FullScreenWindow window_;
    std::unique_ptr<ModuleWindowSurface> surface_;
    UpdateChannel updates_;
    SingleInstance *instance_;
    TorvelHostInterface interface_{};
};

} // namespace torvel::host
