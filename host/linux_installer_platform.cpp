/*
 * Opens, hashes, starts and watches an installer, and provides the named event whose signal can be
 * polled. Events and processes are kept in maps under handles from one counter, while a file
 * handle is just its descriptor shifted by one. File and process handles can therefore share a
 * number, and each must go back to the methods of its own kind. A caller opens a file, may hash
 * it, and launches it through the same handle; launching does not close that handle.
 */
#include "linux_installer_platform.h"

#include "host_text.h"

#include <fcntl.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <climits>
#include <memory>
#include <vector>

extern char **environ;

namespace torvel::host {

namespace {

// Reported when there is no ordinary exit status to give: an unknown handle, an end by signal, or
// a failed wait. Real exit statuses here lie between 0 and 255, so the two can't be confused.
constexpr std::uint32_t unreadableExitCode = 4294967295u;

// The shift by one keeps descriptor 0 from turning into handle 0.
int fdOf(OsHandle file) { return static_cast<int>(file) - 1; }
OsHandle handleOfFd(int fd) { return static_cast<OsHandle>(fd) + 1; }

std::string selfExecutable()
{
    char buf[PATH_MAX];
    // readlink adds no terminator, so the string is built from the returned length.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Writes all of `size` bytes, retrying on interruption.
void writeAll(int fd, const void *data, std::size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

LinuxInstallerPlatform::LinuxInstallerPlatform(std::string executable)
    : executable_(executable.empty() ? selfExecutable() : std::move(executable))
{}

// Removes the names of events still open and collects installers that have ended, without waiting
// for or stopping a running one. Descriptors from openFile are not tracked, so the caller has to
// close those itself.
LinuxInstallerPlatform::~LinuxInstallerPlatform()
{
    for (const auto &[handle, event] : events_)
        releaseEvent(event);
    for (auto &[handle, child] : processes_)
        reap(child);
}

std::string LinuxInstallerPlatform::installMode()
{
    // The trailing slash matters: /opt/app matches, /optional/app does not.
    for (const char *prefix : {"/usr/", "/opt/"}) {
        if (executable_.starts_with(prefix))
            return "admin";
    }
    return "user";
}

OsResult LinuxInstallerPlatform::createEvent(const std::string &name)
{
    const std::string semName = "/" + name;
    // The count starts at 0, meaning not signalled, and mode 0600 limits a new semaphore to its
    // owner.
    sem_t *sem = sem_open(semName.c_str(), O_CREAT, 0600, 0);
    if (sem == SEM_FAILED)
        return {noHandle, static_cast<std::uint32_t>(errno)};
    // An existing semaphore of that name may have been opened: not signalled.
    while (sem_trywait(sem) == 0) {}
    const OsHandle handle = next_++;
    events_[handle] = Event{sem, semName};
    return {handle, 0};
}

OsResult LinuxInstallerPlatform::openFile(const std::string &path)
{
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open from
    // hanging on a FIFO that has no writer.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return {noHandle, static_cast<std::uint32_t>(errno)};
    struct stat st {};
    // Checked on the descriptor rather than the path, so the answer is about the very file that
    // was opened.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return {noHandle, static_cast<std::uint32_t>(EINVAL)};
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return {handleOfFd(fd), 0};
}

std::string LinuxInstallerPlatform::sha256(OsHandle file)
{
    const int fd = fdOf(file);
    // Hashing moves the shared file offset, so each run starts by rewinding; a second call gives
    // the digest of the full file again.
    if (lseek(fd, 0, SEEK_SET) != 0)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1)
        return {};
    std::vector<unsigned char> block(65536);
    for (;;) {
        const ssize_t n = read(fd, block.data(), block.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A read error discards the digest so far, because a hash of part of the file must not
        // pass for the whole.
        if (n < 0)
            return {};
        if (n == 0)
            break;
        if (EVP_DigestUpdate(ctx.get(), block.data(), static_cast<std::size_t>(n)) != 1)
            return {};
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1 || length != 32)
        return {};
    static const char hex[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 0xF]);
    }
    return text;
}

bool LinuxInstallerPlatform::signerMatches(OsHandle, const std::string &, const std::string &) { return false; }

// Returns only once the child has either replaced itself with the installer or reported why it
// could not, so a returned process handle means that the exec succeeded.
OsResult LinuxInstallerPlatform::launch(OsHandle file, const std::string &path, const std::string &parameters)
{
    const int fd = fdOf(file);
    std::vector<std::string> args = splitCommandLine(parameters);
    args.insert(args.begin(), path);
    std::vector<char *> argv;
    // These pointers lead into the strings of args, which must not change or go away before the
    // exec.
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    // The child reports a failed start through this pipe; it closes on exec.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return {noHandle, static_cast<std::uint32_t>(errno)};
    const pid_t pid = fork();
    if (pid < 0) {
        // Saved first, since close may overwrite errno.
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return {noHandle, static_cast<std::uint32_t>(error)};
    }
    if (pid == 0) {
        // A session of its own: the installer outlives the application.
        setsid();
        // The signal mask and ignored signals survive an exec, so both are reset to keep the
        // application's settings out of the installer.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        fexecve(fd, argv.data(), environ);
        const int error = errno;
        writeAll(report[1], &error, sizeof error);
        // Unlike exit, this skips the exit handlers and buffered output copied from the parent.
        _exit(127);
    }
    // The parent must drop its own write end, or the read below would never see the end of the
    // pipe after a successful exec.
    close(report[1]);
    int error = 0;
    ssize_t n;
    do {
        n = read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // A full int is the child's errno; a successful exec closes the pipe and gives 0 bytes. The
    // failed child is collected at once, as it never gets a handle.
    if (n == static_cast<ssize_t>(sizeof error)) {
        int status = 0;
        waitpid(pid, &status, 0);
        return {noHandle, static_cast<std::uint32_t>(error)};
    }
    const OsHandle handle = next_++;
    processes_[handle] = Child{pid};
    return {handle, 0};
}

bool LinuxInstallerPlatform::eventSignalled(OsHandle event)
{
    const auto it = events_.find(event);
    int value = 0;
    // Reads the count without taking from it, so a signalled event stays signalled on later polls.
    return it != events_.end() && sem_getvalue(static_cast<sem_t *>(it->second.sem), &value) == 0 && value > 0;
}

// Like the last handle of a kernel event, closing removes the name.
void LinuxInstallerPlatform::releaseEvent(const Event &event)
{
    sem_close(static_cast<sem_t *>(event.sem));
    sem_unlink(event.name.c_str());
}

bool LinuxInstallerPlatform::reap(Child &child)
{
    // Once collected, the pid may belong to another process, so it must not be waited for again.
    if (child.ended)
        return true;
    int status = 0;
    const pid_t r = waitpid(child.pid, &status, WNOHANG);
    if (r == 0)
        return false;
    child.ended = true;
    // An exit with status 3 gives 3; an end by signal or a failed wait gives unreadableExitCode.
    child.exitCode =
        r == child.pid && WIFEXITED(status) ? static_cast<std::uint32_t>(WEXITSTATUS(status)) : unreadableExitCode;
    return true;
}

bool LinuxInstallerPlatform::processRunning(OsHandle process, std::uint32_t &exitCode)
{
    const auto it = processes_.find(process);
    if (it == processes_.end()) {
        exitCode = unreadableExitCode;
        return false;
    }
    // While the installer runs, exitCode is left untouched.
    if (!reap(it->second))
        return true;
    exitCode = it->second.exitCode;
    return false;
}

void LinuxInstallerPlatform::closeFile(OsHandle file) { close(fdOf(file)); }

void LinuxInstallerPlatform::closeProcess(OsHandle process)
{
    // A running installer keeps running; an ended one is collected now.
    if (const auto it = processes_.find(process); it != processes_.end()) {
        reap(it->second);
        processes_.erase(it);
    }
}

void LinuxInstallerPlatform::closeEvent(OsHandle event)
{
    if (const auto it = events_.find(event); it != events_.end()) {
        releaseEvent(it->second);
        events_.erase(it);
    }
}

} // namespace torvel::host
