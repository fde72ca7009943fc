// torvel_player: loads the application module from the "data" folder beside
// the executable and hands it the process arguments.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

namespace {

std::string executableDir()
{
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

} // namespace

int main(int argc, char **argv)
{
    const std::string module = executableDir() + "/data/app.so";
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "torvel_player: cannot load the application module %s: %s\n", module.c_str(), dlerror());
        return 2;
    }
    using Entry = int (*)(int, char **);
    auto entry = reinterpret_cast<Entry>(dlsym(handle, "torvel_app_main"));
    if (!entry) {
        std::fprintf(stderr, "torvel_player: the application module %s has no entry point torvel_app_main\n",
                     module.c_str());
        return 2;
    }
    // The module is never unloaded: Qt keeps static state until process exit.
    return entry(argc, argv);
}
