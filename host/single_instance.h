#pragma once
// One running program per user: a lock file in the user's runtime folder
// guards it, and a later start asks the running one, over a local socket in
// the same folder, to bring its window to the front.

#include <functional>
#include <string>

namespace torvel::host {

// The user's runtime folder for the program: "torvel-player" inside
// $XDG_RUNTIME_DIR, else "/tmp/torvel-player-<uid>". Created 0700; refused
// ("") when it is a link, not a folder, or another user's.
std::string runtimeFolder();

// Holds the two presence markers (lock files other programs can test) until
// the process ends. Failures are ignored.
void holdPresenceMarkers(const std::string &folder);

class SingleInstance {
public:
    enum class Role {
        first,     // this process holds the guard and listens
        second,    // another process holds the guard
        unguarded, // no guard could be made: start anyway
    };

    SingleInstance() = default;
    ~SingleInstance();
    SingleInstance(const SingleInstance &) = delete;
    SingleInstance &operator=(const SingleInstance &) = delete;

    // Takes the guard in `folder` ("": unguarded); the first process also
    // opens its listening socket (-1 when that fails).
    Role acquire(const std::string &folder);
    int listenSocket() const { return listen_; }

    // A later start: asks the process that holds the guard to activate its
    // window. False when it cannot be reached.
    static bool signalFirst(const std::string &folder);

    // Takes every waiting connection; a peer of this user that sends
    // exactly "activate" calls `onActivate`, anything else is dropped.
    void service(const std::function<void()> &onActivate);

private:
    int guard_ = -1;
    int listen_ = -1;
};

} // namespace torvel::host
