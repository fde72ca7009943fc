#pragma once
// Media keys reach the running player through one sink: the app-wide key
// layer hands it the action of a media key, and the player controller
// installs the handler that runs it while the controller exists.

#include "frame/enum_table.h"
#include "frame/provider_container.h"

#include <functional>

namespace torvel {

// What a media key asks of the player.
enum class TransportAction { playPause, play, pause, stop, next, previous, fastForward, rewind };
TORVEL_ENUM_TABLE(TransportAction, {playPause, u"playPause"}, {play, u"play"}, {pause, u"pause"}, {stop, u"stop"},
                  {next, u"next"}, {previous, u"previous"}, {fastForward, u"fastForward"}, {rewind, u"rewind"});

class TransportActionSink {
public:
    using Handler = std::function<void(TransportAction)>;

    // Installs `handler` in place of the one held; returns a token for
    // clearHandler, so that an owner never clears a later owner's handler.
    int setHandler(Handler handler);
    // Clears the handler when `token` still names it.
    void clearHandler(int token);
    void clear();
    bool hasHandler() const { return bool(handler_); }
    // Runs the handler; false (nothing done) without one.
    bool dispatch(TransportAction action) const;

private:
    Handler handler_;
    int token_ = 0;
};

// The application's one sink, without a handler until the player controller
// installs one; its handler is cleared when the container is disposed.
const Provider<TransportActionSink> &transportActionSinkProvider();

} // namespace torvel
