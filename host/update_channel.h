#pragma once
// The host side of "torvel/update": how the program is installed, and the
// hand-off of a downloaded installer (checked, started, then polled until it
// takes over or ends).

#include "channel/method_codec.h"

#include <cstdint>
#include <string>

namespace torvel::host {

// An operating-system object held by the update channel; 0 is none.
using OsHandle = std::uint64_t;
constexpr OsHandle noHandle = 0;

// A handle, or the system's error code when there is none.
struct OsResult {
    OsHandle handle = noHandle;
    std::uint32_t error = 0;
};

// What the update channel needs of the system.
class InstallerPlatform {
public:
    virtual ~InstallerPlatform() = default;
    // "admin" or "user".
    virtual std::string installMode() = 0;
    // Creates or opens the hand-off event of this name (the part after the
    // namespace prefix), not signalled.
    virtual OsResult createEvent(const std::string &name) = 0;
    // Opens the installer for reading; no link is followed.
    virtual OsResult openFile(const std::string &path) = 0;
    // The SHA-256 of the open file as 64 lower-case hexadecimal digits,
    // read from its start; empty when it cannot be computed.
    virtual std::string sha256(OsHandle file) = 0;
    // Whether the open file is signed by the certificate of this SHA-256.
    virtual bool signerMatches(OsHandle file, const std::string &path, const std::string &signerSha256) = 0;
    // Starts the open file with these parameters; the process or the error.
    virtual OsResult launch(OsHandle file, const std::string &path, const std::string &parameters) = 0;
    virtual bool eventSignalled(OsHandle event) = 0;
    // Whether the process still runs; when it ended, `exitCode` is its code
    // (4294967295 when it cannot be read).
    virtual bool processRunning(OsHandle process, std::uint32_t &exitCode) = 0;
    virtual void closeFile(OsHandle file) = 0;
    virtual void closeProcess(OsHandle process) = 0;
    virtual void closeEvent(OsHandle event) = 0;
};

// The event names the application may give: the prefix, then at most 39
// further UTF-16 units.
inline constexpr std::string_view eventPrefix = "Local\\TorvelPlayerUpdate-";
constexpr std::size_t maxEventUnits = 64;

class UpdateChannel {
public:
    explicit UpdateChannel(InstallerPlatform &platform) : platform_(platform) {}
    ~UpdateChannel() { closeHandles(); }
    UpdateChannel(const UpdateChannel &) = delete;
    UpdateChannel &operator=(const UpdateChannel &) = delete;

    channel::MethodReply handleUpdateCall(const channel::MethodCall &call);

private:
    std::string startInstaller(const channel::Value &arguments);
    std::string pollInstallerState();
    void closeHandles();

    InstallerPlatform &platform_;
    OsHandle event_ = noHandle;
    OsHandle process_ = noHandle;
};

} // namespace torvel::host
