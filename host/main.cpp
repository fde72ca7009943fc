// torvel_player: keeps one running program per user, then loads the
// application module from the "data" folder beside the executable and hands
// it the entry arguments and the host interface (channels, window, the
// single-instance socket).
#include "channel/host_interface.h"
#include "host_program.h"
#include "host_text.h"
#include "linux_installer_platform.h"
#include "single_instance.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string executablePath()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string folderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    using namespace torvel::host;
    const std::string runtime = runtimeFolder();
    holdPresenceMarkers(runtime);
    SingleInstance instance;
    if (instance.acquire(runtime) == SingleInstance::Role::second) {
        // Another start runs: bring its window forward, whether or not it
        // can be reached, and touch nothing else.
        SingleInstance::signalFirst(runtime);
        return 0;
    }

    const std::string executable = executablePath();
    const std::string module = folderOf(executable) + "/data/app.so";
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "torvel_player: cannot load the application module %s: %s\n", module.c_str(), dlerror());
        return 2;
    }
    auto entry = reinterpret_cast<TorvelAppMain>(dlsym(handle, "torvel_app_main"));
    if (!entry) {
        std::fprintf(stderr, "torvel_player: the application module %s has no entry point torvel_app_main\n",
                     module.c_str());
        return 2;
    }

    // The toolkit reads the program's name first; the application gets the
    // rest, cleaned.
    std::vector<std::string> args = entryArguments(argc, argv);
    std::string program = argc > 0 && argv[0] ? argv[0] : "torvel_player";
    std::vector<char *> moduleArgv{program.data()};
    for (std::string &arg : args)
        moduleArgv.push_back(arg.data());
    moduleArgv.push_back(nullptr);
    int moduleArgc = static_cast<int>(moduleArgv.size() - 1);

    LinuxInstallerPlatform installer(executable);
    HostProgram host(installer, &instance);
    // The module is never unloaded: Qt keeps static state until process exit.
    return entry(moduleArgc, moduleArgv.data(), host.interface());
}
