#pragma once
// The host side of "torvel/window": full screen on and off for the main
// window, and the question whether it is on.

#include "channel/method_codec.h"

#include <cstdint>
#include <optional>

namespace torvel::host {

// Where a window is when it is not full screen.
struct WindowPlacement {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool maximized = false;
    friend bool operator==(const WindowPlacement &, const WindowPlacement &) = default;
};

// What the full-screen switch needs of a real window.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;
    // The current placement; none when the window has no screen (or is gone).
    virtual std::optional<WindowPlacement> placement() = 0;
    // Covers the whole screen the window is on, without a frame.
    virtual void enterFullScreen() = 0;
    // Back to the frame and exactly this placement.
    virtual void restore(const WindowPlacement &placement) = 0;
};

// The main window as the window channel sees it.
class HostWindow {
public:
    virtual ~HostWindow() = default;
    virtual void applyFullScreen(bool on) = 0;
    virtual bool fullScreenActive() const = 0;
};

// The full-screen switch over a surface: entering saves the placement once
// and is refused (the flag stays false) when the placement cannot be read;
// leaving restores what was saved. A request equal to the state does nothing.
class FullScreenWindow final : public HostWindow {
public:
    explicit FullScreenWindow(WindowSurface *surface = nullptr) : surface_(surface) {}
    // The surface of the window now shown (null: none). A new surface starts
    // windowed.
    void setSurface(WindowSurface *surface);
    void applyFullScreen(bool on) override;
    bool fullScreenActive() const override { return active_; }

private:
    WindowSurface *surface_ = nullptr;
    bool active_ = false;
    WindowPlacement saved_;
};

channel::MethodReply handleWindowCall(HostWindow &window, const channel::MethodCall &call);

} // namespace torvel::host
