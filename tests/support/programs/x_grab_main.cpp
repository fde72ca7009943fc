// torvel_x_grab: what the end-to-end tests do to the X display ($DISPLAY)
// from outside the application.
//   torvel_x_grab <file.png>        saves the root window (the whole screen)
//   torvel_x_grab --close <title>   asks every top-level window of that title
//                                   to close, as a window manager's close
//                                   button would (WM_DELETE_WINDOW)
// Exits 0 on success, 1 otherwise.

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

namespace {

// Compares titles exactly, among the root's direct children only. The result tells whether a
// request was sent, not whether a window closed: no match gives 1.
int closeWindows(const char *title)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "torvel_x_grab: no display\n");
        return 1;
    }
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    int closed = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count; ++i) {
            char *name = nullptr;
            // Windows without a name are skipped. Xlib allocates the name, so it is freed whether
            // or not it matches.
            if (XFetchName(display, children[i], &name) && name) {
                if (std::strcmp(name, title) == 0) {
                    XEvent event{};
                    event.xclient.type = ClientMessage;
                    event.xclient.window = children[i];
                    event.xclient.message_type = protocols;
                    // Format 32 makes the receiver read the data as longs: the protocol asked for
                    // first, then the timestamp.
                    event.xclient.format = 32;
                    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
                    event.xclient.data.l[1] = CurrentTime;
                    // With an empty event mask the event goes to the client that created the
                    // window, whatever events it has selected.
                    XSendEvent(display, children[i], False, NoEventMask, &event);
                    ++closed;
                }
                XFree(name);
            }
        }
        // The list is null when the root has no children.
        if (children)
            XFree(children);
    }
    // Xlib buffers requests, so they are pushed out before the count is reported.
    XFlush(display);
    XCloseDisplay(display);
    std::fprintf(stdout, "asked %d window(s) to close\n", closed);
    return closed > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    // Handled before the application object is made, as closing windows needs Xlib alone.
    if (argc == 3 && std::strcmp(argv[1], "--close") == 0)
        return closeWindows(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvel_x_grab <file.png> | --close <title>\n");
        return 1;
    }
    // Must exist before the screen is looked up and a pixmap is made.
    QGuiApplication app(argc, argv);
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "torvel_x_grab: no screen\n");
        return 1;
    }
    // Window id 0 stands for the whole screen.
    const QPixmap shot = screen->grabWindow(0);
    // Naming the format keeps the output PNG whatever the file's extension.
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "torvel_x_grab: could not grab or save\n");
        return 1;
    }
    std::fprintf(stdout, "grabbed %dx%d\n", shot.width(), shot.height());
    return 0;
}
