#pragma once
// What a window test (one on the xcb platform) gets before Qt starts: the X
// display ctest's resource pool gave it (scripts/test starts one Xvfb server
// per slot), or $DISPLAY when ctest runs without the pool; the display to
// itself while it runs (a lock beside the display's own), so that no other
// test takes its keyboard focus; and a home of its own (HOME and the XDG
// folders in a temporary folder), so that nothing it or the programs it
// starts write meets another test's.

#include <QByteArray>
#include <QTemporaryDir>

#include <memory>

namespace torvel::test {

class WindowSession {
public:
    // Prepares the process's environment; nothing when it lists its tests
    // only (`listing`) or is no window test.
    explicit WindowSession(bool listing);
    ~WindowSession();
    WindowSession(const WindowSession &) = delete;
    WindowSession &operator=(const WindowSession &) = delete;

private:
    int lock_ = -1;
    std::unique_ptr<QTemporaryDir> home_;
};

} // namespace torvel::test
