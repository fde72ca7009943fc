#pragma once
// The host program with its window channel over a window whose operations
// the test answers: entering full screen is refused while the window has no
// screen. Link torvel_host_core to use it.

#include "host_program.h"
#include "linux_installer_platform.h"

namespace torvel::test {

class TestWindowHost {
public:
    bool hasScreen = true;
    int enters = 0;
    int restores = 0;

    TestWindowHost()
    {
        ops_.context = this;
        ops_.placement = [](void *context, TorvelWindowPlacement *out) -> int {
            if (!static_cast<TestWindowHost *>(context)->hasScreen)
                return 0;
            *out = {10, 10, 1280, 720, 0};
            return 1;
        };
        ops_.enterFullScreen = [](void *context) { ++static_cast<TestWindowHost *>(context)->enters; };
        ops_.restore = [](void *context, const TorvelWindowPlacement *) {
            ++static_cast<TestWindowHost *>(context)->restores;
        };
        ops_.activate = [](void *) {};
        program_.setWindow(&ops_);
    }
    ~TestWindowHost() { program_.setWindow(nullptr); }
    TestWindowHost(const TestWindowHost &) = delete;
    TestWindowHost &operator=(const TestWindowHost &) = delete;

    const TorvelHostInterface *interface() const { return program_.interface(); }

private:
    host::LinuxInstallerPlatform installer_{"/home/u/torvel_player"};
    host::HostProgram program_{installer_, nullptr};
    TorvelWindowOps ops_{};
};

} // namespace torvel::test
