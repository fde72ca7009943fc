#pragma once
// Waiting for a window's next frame, for work that needs the items placed
// anew (the polish runs before the frame animates).

#include <functional>

class QQuickWindow;

namespace torvel {

// Runs `call` on the next turn of the event loop after the window's next
// frame (asked for here); at once on the next turn without a window.
void afterWindowFrame(QQuickWindow *window, std::function<void()> call);

} // namespace torvel
