/*
 * Decides which start of the program is the first one for a user, and lets later starts ask it to
 * come forward. An exclusive lock on a guard file settles the role, and the kernel drops it when
 * the holder ends, even after a crash. The first start then listens on a socket in the same
 * private folder; a later one connects, sends one fixed word and leaves. The folder must be
 * obtained first, and an empty folder name means that no guarding is possible.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace torvel::host {

namespace {

constexpr char guardName[] = "TorvelPlayerSingleInstance.lock";
constexpr char socketName[] = "TorvelPlayerSingleInstance.sock";
constexpr char message[] = "activate";
constexpr int peerWaitMs = 1000;

bool socketAddress(const std::string &folder, sockaddr_un &address)
{
    const std::string path = folder + "/" + socketName;
    // The path needs room for its terminator, so a path as long as sun_path is already too long
    // and is refused rather than cut.
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

int openLockFile(const std::string &path)
{
    // O_CLOEXEC matters for the locks: a flock belongs to the open file, so a started program that
    // inherited the descriptor would keep the lock after this process ended.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

// Reads what a peer sends until it closes, at most `limit` bytes, waiting at
// most `peerWaitMs` for each piece.
std::string readPeer(int fd, std::size_t limit)
{
    std::string got;
    char buf[16];
    // Reading goes on at exactly `limit` bytes, so a longer text shows up as longer: with a limit
    // of 8, "activate!" arrives as 9 bytes and fails the caller's comparison.
    while (got.size() <= limit) {
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, peerWaitMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got.append(buf, static_cast<std::size_t>(n));
    }
    return got;
}

} // namespace

std::string runtimeFolder()
{
    const char *base = std::getenv("XDG_RUNTIME_DIR");
    const std::string folder =
        base && *base == '/' ? std::string(base) + "/torvel-player" : "/tmp/torvel-player-" + std::to_string(getuid());
    // A folder that already exists is accepted here, which is why its type, owner and mode are
    // checked next.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    // lstat looks at a link itself, so a link placed under this name fails the directory test.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return {};
    if ((st.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0)
        return {};
    return folder;
}

void holdPresenceMarkers(const std::string &folder)
{
    if (folder.empty())
        return;
    for (const char *name : {"TorvelPlayerAppMutex.lock", "Global.TorvelPlayerAppMutex.lock"}) {
        const int fd = openLockFile(folder + "/" + name);
        // The lock is shared, so several processes can hold a marker at once, while a program
        // asking for an exclusive lock is refused as long as one of them runs.
        if (fd >= 0 && flock(fd, LOCK_SH | LOCK_NB) != 0)
            close(fd);
        // Otherwise held, on purpose, until the process ends.
    }
}

// Closing the guard releases the lock. The socket file stays on disk, and the next holder of the
// guard removes it before binding.
SingleInstance::~SingleInstance()
{
    if (listen_ >= 0)
        close(listen_);
    if (guard_ >= 0)
        close(guard_);
}

SingleInstance::Role SingleInstance::acquire(const std::string &folder)
{
    if (folder.empty())
        return Role::unguarded;
    const int fd = openLockFile(folder + "/" + guardName);
    if (fd < 0)
        return Role::unguarded;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Only a lock held elsewhere makes this the second start; any other failure leaves the
        // program running unguarded. The test comes before close, which may change errno.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return held ? Role::second : Role::unguarded;
    }
    // Must stay open for as long as the role is held, as closing it would give up the lock.
    guard_ = fd;
    sockaddr_un address{};
    // The lock alone decides the role: without a working socket this is still the first start,
    // just one that can't be signalled.
    if (!socketAddress(folder, address))
        return Role::first;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (s < 0)
        return Role::first;
    // The guard is ours: a socket file left there is a dead process's.
    unlink(address.sun_path);
    if (bind(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 || listen(s, 8) != 0) {
        close(s);
        return Role::first;
    }
    listen_ = s;
    return Role::first;
}

bool SingleInstance::signalFirst(const std::string &folder)
{
    sockaddr_un address{};
    if (folder.empty() || !socketAddress(folder, address))
        return false;
    const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return false;
    // Limits sending to one second, so a first instance that has stopped responding can't hold up
    // this start.
    timeval limit{1, 0};
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    bool sent = false;
    if (connect(s, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        sent = send(s, message, std::strlen(message), MSG_NOSIGNAL) == static_cast<ssize_t>(std::strlen(message));
    // Closing also marks the end of the message for the reader, which reads until then.
    close(s);
    return sent;
}

void SingleInstance::service(const std::function<void()> &onActivate)
{
    if (listen_ < 0)
        return;
    for (;;) {
        // The listening socket is non-blocking, so this fails once the queue is empty and the loop
        // ends. Meant to be called when the socket is readable, though an early call does no harm.
        const int peer = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            return; // nothing more waiting
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        const bool sameUser =
            getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == getuid();
        // A peer of another user is closed without being read. A silent peer of the same user
        // holds the calling thread for up to peerWaitMs.
        const bool activate = sameUser && readPeer(peer, std::strlen(message)) == message;
        close(peer);
        // Runs once per valid message, so two waiting starts call it twice.
        if (activate && onActivate)
            onActivate();
    }
}

} // namespace torvel::host
