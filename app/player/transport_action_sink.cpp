/*
 * Holds at most one handler and runs it directly inside dispatch, so the caller waits for it. Each
 * install raises the token by one, which makes earlier tokens useless.
 */
#include "player/transport_action_sink.h"

namespace torvel {

int TransportActionSink::setHandler(Handler handler)
{
    handler_ = std::move(handler);
    return ++token_;
}

void TransportActionSink::clearHandler(int token)
{
    // After two installs the token is 2, so a late clearHandler(1) leaves the second handler in
    // place.
    if (token == token_)
        handler_ = {};
}

void TransportActionSink::clear() { handler_ = {}; }

bool TransportActionSink::dispatch(TransportAction action) const
{
    if (!handler_)
        return false;
    // A copy: the handler may replace itself while it runs.
    const Handler handler = handler_;
    handler(action);
    return true;
}

const Provider<TransportActionSink> &transportActionSinkProvider()
{
    static const Provider<TransportActionSink> p("transportActionSinkProvider", [](ProviderRef &ref) {
        auto sink = std::make_shared<TransportActionSink>();
        std::weak_ptr<TransportActionSink> weak = sink;
        // The weak pointer keeps this callback from prolonging the sink's life.
        ref.onDispose([weak] {
            if (auto s = weak.lock())
                s->clear();
        });
        return sink;
    });
    return p;
}

} // namespace torvel
