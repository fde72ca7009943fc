#pragma once
// The installer hand-off on this system: the event is a POSIX named
// semaphore, the installer is opened without following links, hashed through
// that descriptor and started from the same descriptor (so the bytes checked
// are the bytes run) in a session of its own.

#include "update_channel.h"

#include <map>
#include <string>

namespace torvel::host {

class LinuxInstallerPlatform final : public InstallerPlatform {
public:
    // `executable`: the running program's path ("" reads /proc/self/exe).
    explicit LinuxInstallerPlatform(std::string executable = {});
    ~LinuxInstallerPlatform() override;

    // "admin" under a system prefix (/usr/, /opt/), else "user".
    std::string installMode() override;
    OsResult createEvent(const std::string &name) override;
    OsResult openFile(const std::string &path) override;
    std::string sha256(OsHandle file) override;
    // There is no signer verification on this system: always false.
    bool signerMatches(OsHandle file, const std::string &path, const std::string &signerSha256) override;
    OsResult launch(OsHandle file, const std::string &path, const std::string &parameters) override;
    bool eventSignalled(OsHandle event) override;
    bool processRunning(OsHandle process, std::uint32_t &exitCode) override;
    void closeFile(OsHandle file) override;
    void closeProcess(OsHandle process) override;
    void closeEvent(OsHandle event) override;

private:
    struct Child {
        int pid = 0;
        bool ended = false;
        std::uint32_t exitCode = 0;
    };
    struct Event {
        void *sem = nullptr;
        std::string name;
    };
    bool reap(Child &child);
    static void releaseEvent(const Event &event);

    std::string executable_;
    std::map<OsHandle, Event> events_;
    std::map<OsHandle, Child> processes_;
    OsHandle next_ = 1;
};

} // namespace torvel::host
