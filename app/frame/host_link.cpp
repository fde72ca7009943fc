/*
 * Joins the Qt program to the host that started it through a table of C function pointers.
 * setHostInterface keeps the table if it fits this build, and hostInterface hands it out. Calls go
 * out through HostMessenger as encoded bytes, with replies delivered later from the event loop; in
 * the other direction, HostWindowLink gives the host callbacks that act on the window. The table
 * is not owned and must outlive each link, whose destructor still calls through it.
 */
#include "frame/host_link.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

namespace torvel {

namespace {

const TorvelHostInterface *currentHost = nullptr;

// The window's side of the host's window operations; lives as the window's
// child and takes its operations back from the host when it goes.
class HostWindowLink : public QObject {
public:
    HostWindowLink(QQuickWindow *window, const TorvelHostInterface *host)
        : QObject(window), window_(window), host_(host)
    {
        // Lambdas without captures become plain function pointers, so the object travels as the
        // context argument.
        ops_.context = this;
        ops_.placement = [](void *context, TorvelWindowPlacement *out) -> int {
            return static_cast<HostWindowLink *>(context)->placement(out) ? 1 : 0;
        };
        ops_.enterFullScreen = [](void *context) { static_cast<HostWindowLink *>(context)->enterFullScreen(); };
        ops_.restore = [](void *context, const TorvelWindowPlacement *placement) {
            static_cast<HostWindowLink *>(context)->restore(*placement);
        };
        ops_.activate = [](void *context) { static_cast<HostWindowLink *>(context)->activate(); };
        // The table goes over by address: it is filled before this call and is a member so that it
        // lives as long as the link.
        host_->setWindow(host_->host, &ops_);
        // A negative number means there is no socket to watch.
        if (host_->instanceSocket >= 0) {
            auto *notifier = new QSocketNotifier(host_->instanceSocket, QSocketNotifier::Read, this);
            connect(notifier, &QSocketNotifier::activated, this, [this] { host_->serviceInstanceSocket(host_->host); });
        }
    }
    ~HostWindowLink() override { host_->setWindow(host_->host, nullptr); }

private:
    // Leaves `out` untouched when it returns false.
    bool placement(TorvelWindowPlacement *out) const
    {
        if (!window_ || !window_->screen())
            return false;
        const QRect g = window_->geometry();
        *out = {g.x(), g.y(), g.width(), g.height(), (window_->windowStates() & Qt::WindowMaximized) ? 1 : 0};
        return true;
    }
    // The whole screen, taskbar included; the geometry is set too, since
    // without a window manager nobody else would.
    void enterFullScreen()
    {
        if (!window_ || !window_->screen())
            return;
        const QRect whole = window_->screen()->geometry();
        window_->showFullScreen();
        window_->setGeometry(whole);
    }
    // Takes a placement read before enterFullScreen(); either show call also ends the full-screen
    // state.
    void restore(const TorvelWindowPlacement &p)
    {
        if (!window_)
            return;
        if (p.maximized)
            window_->showMaximized();
        else
            window_->showNormal();
        window_->setGeometry(p.x, p.y, p.width, p.height);
    }
    void activate()
    {
        if (!window_)
            return;
        // Clears only the minimized bit, so a window that was also maximized comes back maximized.
        if (window_->windowStates() & Qt::WindowMinimized)
            window_->setWindowStates(window_->windowStates() & ~Qt::WindowMinimized);
        window_->show();
        window_->raise();
        window_->requestActivate();
        std::fprintf(stderr, "torvel: window raised by another start\n");
        std::fflush(stderr);
    }

    // Qt nulls this when the window is destroyed, so the operations test it first.
    QPointer<QQuickWindow> window_;
    const TorvelHostInterface *host_;
    TorvelWindowOps ops_{};
};

} // namespace

void setHostInterface(const TorvelHostInterface *host)
{
    // The version must match exactly, but a larger table passes, as its extra fields are not read
    // here; a smaller one would be read past its end. A refused or null table also clears the one
    // set before.
    currentHost = host && host->version == TORVEL_HOST_INTERFACE_VERSION && host->size >= sizeof(TorvelHostInterface)
                      ? host
                      : nullptr;
}

const TorvelHostInterface *hostInterface() { return currentHost; }

void HostMessenger::invoke(const std::string &channelName, const channel::MethodCall &call, Done done) const
{
    // Stays the reply when there is no host or send returns 0.
    channel::MethodReply reply = channel::MethodReply::error("no-handler", "no handler");
    if (host_) {
        const channel::Bytes bytes = channel::encodeCall(call);
        channel::Bytes answer;
        // Copies into `answer` on this stack frame, so the host must call it before send returns.
        const auto sink = [](void *context, const std::uint8_t *data, std::size_t size) {
            static_cast<channel::Bytes *>(context)->assign(data, data + size);
        };
        if (host_->send(host_->host, channelName.c_str(), bytes.data(), bytes.size(), sink, &answer)) {
            try {
                reply = channel::decodeReply(answer);
            } catch (const channel::CodecError &e) {
                reply = channel::MethodReply::error("bad-reply", e.what());
            }
        }
    }
    // Posted even when the reply is already known: `done` runs on the application's thread after
    // control returns to the event loop, not inside invoke().
    QTimer::singleShot(0, QCoreApplication::instance(),
                       [done = std::move(done), reply = std::move(reply)]() mutable { done(std::move(reply)); });
}

void attachHostWindow(QQuickWindow *window, const TorvelHostInterface *host)
{
    // The window, as parent, deletes the link.
    if (window && host)
        new HostWindowLink(window, host);
}

} // namespace torvel
